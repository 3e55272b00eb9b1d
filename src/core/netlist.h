// netlist.h: the records of a Yosys JSON netlist, as read from and written to the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ordered_map.h"

namespace tesvori {

// A parameter or attribute value: an unsigned 32-bit number (N) or a text (S).
struct AttributeVal {
  bool is_string = false;
  uint32_t number = 0;
  std::string text;

  static AttributeVal make_number(uint32_t n) { return AttributeVal{false, n, {}}; }
  static AttributeVal make_string(std::string s) { return AttributeVal{true, 0, std::move(s)}; }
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

using BitList = std::vector<BitVal>;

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
  std::string type;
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
  std::string creator;
  OrderedMap<Module> modules;

  bool operator==(const Netlist&) const = default;
};

// The text of an attribute meant as text: none for numbers, empty texts and texts made
// only of 0/1/x/z (constant bit patterns); otherwise the text less one trailing space.
std::optional<std::string> attribute_string_value(const AttributeVal& value);

// The debug form 'N(5)' or 'S("abc")', the text debug-quoted.
std::string debug_attribute_val(const AttributeVal& value);

}  // namespace tesvori
