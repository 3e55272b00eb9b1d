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

// The fields of each record, in declared order: the members' order, the writer's, and
// that of a record written as an array. X(type, member, key, required, form): `key` is
// the JSON name; a record without a required field is refused; `form` is how the reader
// takes the value (its field_<form>). Every field defaults to its type's zero.
#define TESVORI_PORT_FIELDS(X)                              \
  X(PortDirection, direction, "direction", true, direction) \
  X(BitList, bits, "bits", true, bits)                      \
  X(int64_t, offset, "offset", false, i64)                  \
  X(uint32_t, upto, "upto", false, u32)                     \
  X(uint32_t, is_signed, "signed", false, u32)

// The cell's type is interned (types repeat); its parameter and direction maps are
// pooled (equal ones share a block); its connections are read in the order of its
// directions.
#define TESVORI_CELL_FIELDS(X)                                                        \
  X(uint32_t, hide_name, "hide_name", false, u32)                                     \
  X(Text, type, "type", true, interned_text)                                          \
  X(OrderedMap<AttributeVal>, parameters, "parameters", false, pooled_attributes)     \
  X(OrderedMap<AttributeVal>, attributes, "attributes", false, attributes)            \
  X(OrderedMap<PortDirection>, port_directions, "port_directions", false, directions) \
  X(OrderedMap<BitList>, connections, "connections", true, connections)

#define TESVORI_MEMORY_FIELDS(X)                                           \
  X(uint32_t, hide_name, "hide_name", false, u32)                          \
  X(OrderedMap<AttributeVal>, attributes, "attributes", false, attributes) \
  X(uint32_t, width, "width", true, u32)                                   \
  X(uint32_t, size, "size", true, u32)                                     \
  X(uint32_t, start_offset, "start_offset", false, u32)

#define TESVORI_NETNAME_FIELDS(X)                 \
  X(uint32_t, hide_name, "hide_name", false, u32) \
  X(BitList, bits, "bits", true, bits)            \
  X(int64_t, offset, "offset", false, i64)        \
  X(uint32_t, upto, "upto", false, u32)           \
  X(uint32_t, is_signed, "signed", false, u32)    \
  X(OrderedMap<AttributeVal>, attributes, "attributes", false, attributes)

#define TESVORI_MODULE_FIELDS(X)                                                                       \
  X(OrderedMap<AttributeVal>, attributes, "attributes", false, attributes)                             \
  X(OrderedMap<AttributeVal>, parameter_default_values, "parameter_default_values", false, attributes) \
  X(OrderedMap<Port>, ports, "ports", false, records)                                                  \
  X(OrderedMap<Cell>, cells, "cells", false, records)                                                  \
  X(OrderedMap<Memory>, memories, "memories", false, records)                                          \
  X(OrderedMap<Netname>, netnames, "netnames", false, records)

#define TESVORI_NETLIST_FIELDS(X)          \
  X(Text, creator, "creator", false, text) \
  X(OrderedMap<Module>, modules, "modules", false, records)

// Every record and its field list, the file's outermost first.
#define TESVORI_NETLIST_RECORDS(R)   \
  R(Netlist, TESVORI_NETLIST_FIELDS) \
  R(Module, TESVORI_MODULE_FIELDS)   \
  R(Port, TESVORI_PORT_FIELDS)       \
  R(Cell, TESVORI_CELL_FIELDS)       \
  R(Memory, TESVORI_MEMORY_FIELDS)   \
  R(Netname, TESVORI_NETNAME_FIELDS)

#define TESVORI_RECORD_MEMBER(type, member, key, required, form) type member{};

struct Port {
  TESVORI_PORT_FIELDS(TESVORI_RECORD_MEMBER)

  bool operator==(const Port&) const = default;
};

struct Cell {
  TESVORI_CELL_FIELDS(TESVORI_RECORD_MEMBER)

  bool operator==(const Cell&) const = default;
};

struct Memory {
  TESVORI_MEMORY_FIELDS(TESVORI_RECORD_MEMBER)

  bool operator==(const Memory&) const = default;
};

struct Netname {
  TESVORI_NETNAME_FIELDS(TESVORI_RECORD_MEMBER)

  bool operator==(const Netname&) const = default;
};

struct Module {
  TESVORI_MODULE_FIELDS(TESVORI_RECORD_MEMBER)

  bool operator==(const Module&) const = default;
};

// Growing a map of records moves them rather than copying.
static_assert(std::is_nothrow_move_constructible_v<Cell> && std::is_nothrow_move_constructible_v<Netname> &&
              std::is_nothrow_move_constructible_v<Module>);

struct Netlist {
  TESVORI_NETLIST_FIELDS(TESVORI_RECORD_MEMBER)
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

#undef TESVORI_RECORD_MEMBER

// The text of an attribute meant as text: none for numbers, empty texts and texts made
// only of 0/1/x/z (constant bit patterns); otherwise the text less one trailing space.
std::optional<std::string> attribute_string_value(const AttributeVal& value);

// The debug form 'N(5)' or 'S("abc")', the text debug-quoted.
std::string debug_attribute_val(const AttributeVal& value);

}  // namespace tesvori
