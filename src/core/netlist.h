// netlist.h: the records of a Yosys JSON netlist, as read from and written to the file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "core/text.h"

namespace tesvori {

// A parameter or attribute value: an unsigned 32-bit number (N) or a text (S).
struct AttributeVal {
  Text text;
  uint32_t number = 0;
  bool is_string = false;

  static AttributeVal make_number(uint32_t n) { return AttributeVal{{}, n, false}; }
  static AttributeVal make_string(Text s) { return AttributeVal{std::move(s), 0, true}; }
  bool operator==(const AttributeVal&) const = default;
};

// Declared order (and JSON names) Zero "0", One "1", X "x", Z "z".
enum class ConstBit : uint8_t { Zero, One, X, Z };

// One element of a bit list: a net number or a constant bit.
class BitVal {
 public:
  BitVal() = default;
  static BitVal make_net(uint32_t net) { return BitVal(net, kNetTag); }
  static BitVal make_const(ConstBit c) { return BitVal(0, static_cast<uint8_t>(c)); }

  bool is_net() const { return tag_ == kNetTag; }
  uint32_t net() const { return net_; }
  ConstBit constant() const { return static_cast<ConstBit>(tag_); }

  bool operator==(const BitVal&) const = default;

 private:
  static constexpr uint8_t kNetTag = 0xFF;
  BitVal(uint32_t net, uint8_t tag) : net_(net), tag_(tag) {}
  uint32_t net_ = 0;
  uint8_t tag_ = kNetTag;
};

// A bit list, one word wide. Most are one bit long (gate pins, single-bit nets): that bit
// is held in place; longer lists live in a block on the heap, which holds their length.
class BitList {
 public:
  BitList() = default;
  BitList(std::initializer_list<BitVal> bits) { assign(bits.begin(), bits.end()); }
  BitList(const BitList& other) { assign(other.begin(), other.end()); }
  BitList(BitList&& other) noexcept : word_(std::exchange(other.word_, Word{})) {}
  BitList& operator=(const BitList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  BitList& operator=(BitList&& other) noexcept {
    if (this != &other) {
      release();
      word_ = std::exchange(other.word_, Word{});
    }
    return *this;
  }
  ~BitList() { release(); }

  template <class It>
  void assign(It first, It last) {
    size_t n = static_cast<size_t>(last - first);
    if (n > UINT32_MAX) throw std::bad_alloc();
    Block* block = n > 1 ? Block::make(static_cast<uint32_t>(n)) : nullptr;
    release();
    if (n == 1) {
      set_inline(*first);
      return;
    }
    if (block == nullptr) return;
    for (size_t i = 0; i < n; ++i) block->bits()[i] = first[i];
    block->size = static_cast<uint32_t>(n);
    word_.block = block;
  }

  void push_back(BitVal bit) {
    if (empty()) {
      set_inline(bit);
      return;
    }
    if (is_inline()) {
      Block* block = Block::make(4);
      block->bits()[0] = word_.bit;
      block->bits()[1] = bit;
      block->size = 2;
      word_.block = block;
      return;
    }
    Block* block = word_.block;
    if (block->size == block->capacity) {
      if (block->capacity > UINT32_MAX / 2) throw std::bad_alloc();
      Block* bigger = Block::make(block->capacity * 2);
      for (uint32_t i = 0; i < block->size; ++i) bigger->bits()[i] = block->bits()[i];
      bigger->size = block->size;
      ::operator delete(block);
      word_.block = block = bigger;
    }
    block->bits()[block->size++] = bit;
  }

  size_t size() const { return is_inline() ? 1 : word_.block != nullptr ? word_.block->size : 0; }
  bool empty() const { return !is_inline() && word_.block == nullptr; }
  const BitVal* begin() const { return is_inline() ? &word_.bit : word_.block != nullptr ? word_.block->bits() : nullptr; }
  const BitVal* end() const { return begin() + size(); }
  const BitVal& operator[](size_t i) const { return begin()[i]; }

  bool operator==(const BitList& other) const {
    if (size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i)
      if (!(begin()[i] == other.begin()[i])) return false;
    return true;
  }

 private:
  // The heap form: the length and room, then the bits.
  struct Block {
    uint32_t size = 0;
    uint32_t capacity = 0;
    BitVal* bits() { return reinterpret_cast<BitVal*>(this + 1); }
    static Block* make(uint32_t capacity) {
      static_assert(sizeof(Block) % alignof(BitVal) == 0);
      void* memory = ::operator new(sizeof(Block) + size_t{capacity} * sizeof(BitVal));
      Block* block = new (memory) Block;
      block->capacity = capacity;
      for (uint32_t i = 0; i < capacity; ++i) new (block->bits() + i) BitVal;
      return block;
    }
  };
  // The bit in place carries kInlineMark in its last byte, which a BitVal leaves unused;
  // a heap pointer never has it (that byte is a little-endian pointer's top one, and the
  // top bit of a user-space address is zero). All zero is the empty list.
  static constexpr unsigned char kInlineMark = 0x80;
  static_assert(sizeof(BitVal) == 8 && sizeof(Block*) == 8 && std::endian::native == std::endian::little);
  union Word {
    Word() : block(nullptr) {}
    BitVal bit;
    Block* block;
  };

  // The whole word read at once: g++ 12 folds that for a list it knows, where a read of
  // its last byte alone left it warning of a delete of the inline bit (-Wfree-nonheap-object).
  bool is_inline() const {
    uint64_t word;
    std::memcpy(&word, &word_, sizeof word);
    return word >> 56 == kInlineMark;
  }
  void set_inline(BitVal bit) {
    word_.block = nullptr;  // zero padding before the mark goes in
    new (&word_.bit) BitVal(bit);
    std::memcpy(reinterpret_cast<unsigned char*>(&word_) + 7, &kInlineMark, 1);
  }
  void release() {
    if (!is_inline() && word_.block != nullptr) ::operator delete(word_.block);
    word_ = Word{};
  }

  Word word_;
};

static_assert(sizeof(BitList) == 8);

// Declared order (and JSON names) Input "input", Output "output", InOut "inout".
enum class PortDirection : uint8_t { Input, Output, InOut };

struct Port {
  PortDirection direction = PortDirection::Input;
  BitList bits;
  int64_t offset = 0;
  uint32_t upto = 0;
  uint32_t is_signed = 0;  // the file's "signed"

  bool operator==(const Port&) const = default;
};

struct Cell {
  uint32_t hide_name = 0;
  Text type;
  OrderedMap<AttributeVal> parameters;
  OrderedMap<AttributeVal> attributes;
  OrderedMap<PortDirection> port_directions;
  OrderedMap<BitList> connections;

  bool operator==(const Cell&) const = default;
};

struct Memory {
  uint32_t hide_name = 0;
  OrderedMap<AttributeVal> attributes;
  uint32_t width = 0;
  uint32_t size = 0;
  uint32_t start_offset = 0;

  bool operator==(const Memory&) const = default;
};

struct Netname {
  uint32_t hide_name = 0;
  BitList bits;
  int64_t offset = 0;
  uint32_t upto = 0;
  uint32_t is_signed = 0;  // the file's "signed"
  OrderedMap<AttributeVal> attributes;

  bool operator==(const Netname&) const = default;
};

struct Module {
  OrderedMap<AttributeVal> attributes;
  OrderedMap<AttributeVal> parameter_default_values;
  OrderedMap<Port> ports;
  OrderedMap<Cell> cells;
  OrderedMap<Memory> memories;
  OrderedMap<Netname> netnames;

  bool operator==(const Module&) const = default;
};

// Growing a map of records moves them rather than copying.
static_assert(std::is_nothrow_move_constructible_v<Cell> && std::is_nothrow_move_constructible_v<Netname> &&
              std::is_nothrow_move_constructible_v<Module>);

struct Netlist {
  Text creator;
  OrderedMap<Module> modules;
  // The bytes of the records' texts, shared by copies of the netlist. Added to, never
  // changed.
  std::shared_ptr<TextArena> texts;

  // A text kept as long as the netlist (and its copies) lives.
  Text keep(std::string_view s) {
    if (!texts) texts = std::make_shared<TextArena>();
    return texts->keep(s);
  }

  bool operator==(const Netlist& other) const { return creator == other.creator && modules == other.modules; }
};

// The text of an attribute meant as text: none for numbers, empty texts and texts made
// only of 0/1/x/z (constant bit patterns); otherwise the text less one trailing space.
std::optional<std::string> attribute_string_value(const AttributeVal& value);

// The debug form 'N(5)' or 'S("abc")', the text debug-quoted.
std::string debug_attribute_val(const AttributeVal& value);

}  // namespace tesvori
