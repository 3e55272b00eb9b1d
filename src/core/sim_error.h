// sim_error.h: the core's error values (SimError and its inner CellError and PortError,
// BitError, the netlist reading error) and their message texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "core/net_id.h"

namespace tesvori {

struct CellError {
  enum class Kind : uint8_t { Unsupported, NotFound, Direction };
  Kind kind;
  std::string payload;  // cell type, cell name or direction text

  bool operator==(const CellError&) const = default;
};

using ShapePair = std::array<uint32_t, 2>;  // [rows, cols]

struct PortError {
  enum class Kind : uint8_t { Direction, Conversion, Shape };
  Kind kind;
  std::string direction;  // Direction only
  ShapePair requested{};  // Shape only
  ShapePair actual{};     // Shape only

  static PortError make_direction(std::string text) { return {Kind::Direction, std::move(text), {}, {}}; }
  static PortError make_conversion() { return {Kind::Conversion, {}, {}, {}}; }
  static PortError make_shape(ShapePair requested, ShapePair actual) {
    return {Kind::Shape, {}, requested, actual};
  }
  bool operator==(const PortError&) const = default;
};

struct BitError {
  enum class Kind : uint8_t { Int, Char };
  Kind kind;
  std::string payload;  // decimal text of the integer, or the character as UTF-8

  bool operator==(const BitError&) const = default;
};

// A netlist reading error: a message with the position of the fault. line 0 means
// "no position" (only ever for errors made outside the reader).
struct ReadError {
  std::string message;
  uint32_t line = 0;
  uint32_t column = 0;

  bool operator==(const ReadError&) const = default;
};

class SimError {
 public:
  // Declared order is part of the contract; NotSettled and Interrupted are the kernel's
  // own additions for oscillating designs and user interrupts.
  enum class Kind : uint8_t {
    TopModule,
    MissingCell,
    MissingModule,
    TopoOrder,
    Cell,
    Port,
    MissingReset,
    MissingClock,
    MissingSignal,
    MissingNet,
    MissingPort,
    Netlist,
    DoubleAssign,
    NotSettled,
    Interrupted,
  };

  static SimError top_module() { return SimError(Kind::TopModule); }
  static SimError missing_cell(std::string name) { return SimError(Kind::MissingCell, std::move(name)); }
  static SimError missing_module() { return SimError(Kind::MissingModule); }
  static SimError topo_order(std::string module) { return SimError(Kind::TopoOrder, std::move(module)); }
  static SimError cell(CellError e) { SimError s(Kind::Cell); s.inner_ = std::move(e); return s; }
  static SimError port(PortError e) { SimError s(Kind::Port); s.inner_ = std::move(e); return s; }
  static SimError missing_reset() { return SimError(Kind::MissingReset); }
  static SimError missing_clock() { return SimError(Kind::MissingClock); }
  static SimError missing_signal(std::string name) { return SimError(Kind::MissingSignal, std::move(name)); }
  static SimError missing_net(NetId net) { SimError s(Kind::MissingNet); s.number_ = net; return s; }
  static SimError missing_port(std::string name) { return SimError(Kind::MissingPort, std::move(name)); }
  static SimError netlist(ReadError e) { SimError s(Kind::Netlist); s.inner_ = std::move(e); return s; }
  static SimError double_assign() { return SimError(Kind::DoubleAssign); }
  static SimError not_settled(uint64_t passes) { SimError s(Kind::NotSettled); s.number_ = passes; return s; }
  // The interrupt callback asked to stop; the Python shell already holds the exception.
  static SimError interrupted() { return SimError(Kind::Interrupted); }

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  uint64_t number() const { return number_; }
  const CellError* cell_error() const { return std::get_if<CellError>(&inner_); }
  const PortError* port_error() const { return std::get_if<PortError>(&inner_); }
  const ReadError* read_error() const { return std::get_if<ReadError>(&inner_); }

  bool operator==(const SimError&) const = default;

 private:
  explicit SimError(Kind kind, std::string name = {}) : kind_(kind), name_(std::move(name)) {}

  Kind kind_;
  std::string name_;
  uint64_t number_ = 0;
  std::variant<std::monostate, CellError, PortError, ReadError> inner_;
};

std::string cell_error_message(const CellError& e);
std::string port_error_message(const PortError& e);
std::string bit_error_message(const BitError& e);
std::string read_error_message(const ReadError& e);
std::string sim_error_message(const SimError& e);

// Developer-facing debug forms ("MissingNet(12)", "Shape { requested: .., actual: .. }").
std::string debug_form(const CellError& e);
std::string debug_form(const PortError& e);
std::string debug_form(const BitError& e);
std::string debug_form(const SimError& e);

BitError bit_error_int(uint64_t value);
BitError bit_error_char(char32_t c);

}  // namespace tesvori
