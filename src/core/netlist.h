// netlist.h: the records of a Yosys JSON netlist, as read from and written to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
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

// A bit list. Most are one bit long (gate pins, single-bit nets), so one is held in place
// and only longer lists take heap memory.
class BitList {
 public:
  BitList() = default;
  BitList(std::initializer_list<BitVal> bits) { assign(bits.begin(), bits.end()); }
  BitList(const BitList& other) { assign(other.begin(), other.end()); }
  BitList(BitList&& other) noexcept { take(other); }
  BitList& operator=(const BitList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  BitList& operator=(BitList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~BitList() { release(); }

  template <class It>
  void assign(It first, It last) {
    release();
    size_t n = static_cast<size_t>(last - first);
    if (n > UINT32_MAX) throw std::bad_alloc();
    if (n > kInline) {
      storage_.heap = new BitVal[n];
      capacity_ = static_cast<uint32_t>(n);
    }
    BitVal* out = data();
    for (size_t i = 0; i < n; ++i) out[i] = first[i];
    size_ = static_cast<uint32_t>(n);
  }

  void push_back(BitVal bit) {
    if (size_ == capacity()) grow();
    data()[size_++] = bit;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const BitVal* begin() const { return data(); }
  const BitVal* end() const { return data() + size_; }
  const BitVal& operator[](size_t i) const { return data()[i]; }

  bool operator==(const BitList& other) const {
    if (size_ != other.size_) return false;
    for (uint32_t i = 0; i < size_; ++i)
      if (!(data()[i] == other.data()[i])) return false;
    return true;
  }

 private:
  static constexpr uint32_t kInline = 1;

  bool on_heap() const { return capacity_ > kInline; }
  uint32_t capacity() const { return on_heap() ? capacity_ : kInline; }
  BitVal* data() { return on_heap() ? storage_.heap : &storage_.bit; }
  const BitVal* data() const { return on_heap() ? storage_.heap : &storage_.bit; }

  void grow() {
    if (capacity() > UINT32_MAX / 2) throw std::bad_alloc();
    uint32_t n = capacity() * 2;
    BitVal* bigger = new BitVal[n];
    for (uint32_t i = 0; i < size_; ++i) bigger[i] = data()[i];
    uint32_t size = size_;
    release();
    storage_.heap = bigger;
    capacity_ = n;
    size_ = size;
  }
  void release() {
    if (on_heap()) delete[] storage_.heap;
    capacity_ = kInline;
    size_ = 0;
  }
  void take(BitList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.on_heap()) {
      storage_.heap = other.storage_.heap;
    } else {
      storage_.bit = other.storage_.bit;
    }
    other.capacity_ = kInline;
    other.size_ = 0;
  }

  union Storage {
    Storage() : heap(nullptr) {}
    BitVal bit;
    BitVal* heap;
  } storage_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;  // above kInline: the bits are on the heap
};

static_assert(sizeof(BitList) == 16);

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
