// sim_error.cpp: the message texts of the core's error values, each built in one place.
#include "core/sim_error.h"

#include <string>

#include "core/utf8.h"

namespace tesvori {
namespace {

// Puts the payload between backticks, inside the fixed texts: ("Cell ", "x", " not found in
// netlist") gives "Cell `x` not found in netlist".
std::string backticked(const char* before, const std::string& payload, const char* after) {
  std::string s(before);
  s += '`';
  s += payload;
  s += '`';
  s += after;
  return s;
}

// Writes a [rows, cols] pair as, for {3, 4}, "[3, 4]".
std::string pair_text(const ShapePair& p) {
  std::string s(1, '[');
  s += std::to_string(p[0]);
  s += ", ";
  s += std::to_string(p[1]);
  s += ']';
  return s;
}


}  // namespace

std::string cell_error_message(const CellError& e) {
  switch (e.kind) {
    case CellError::Kind::Unsupported: return backticked("Unsupported cell ", e.payload, "");
    case CellError::Kind::NotFound: return backticked("Cell ", e.payload, " not found in netlist");
    case CellError::Kind::Direction: return backticked("Direction ", e.payload, " not supported");
  }
  // The switch names every Kind, so this empty text comes only from a value outside the declared
  // enumerators.
  return {};
}

std::string port_error_message(const PortError& e) {
  switch (e.kind) {
    case PortError::Kind::Direction: return backticked("Direction ", e.direction, " not supported");
    case PortError::Kind::Conversion: return "couldn't convert port to type";
    case PortError::Kind::Shape:
      return "incompatible shapes: requested=" + pair_text(e.requested) + ", actual=" + pair_text(e.actual);
  }
  return {};
}

std::string bit_error_message(const BitError& e) {
  return backticked("Couldn't convert ", e.payload, " to a Bit, must be 0 or 1");
}

std::string read_error_message(const ReadError& e) {
  if (e.line == 0) return e.message;
  return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
}

// Cell, Port and Netlist hand off to their inner error's text; the factories for those kinds
// always store the matching inner error, so the dereferences below find one.
std::string sim_error_message(const SimError& e) {
  using K = SimError::Kind;
  switch (e.kind()) {
    case K::TopModule: return "Missing top module";
    case K::MissingCell: return backticked("Cell ", e.name(), " doesn't exist");
    case K::MissingModule: return "No modules given";
    case K::TopoOrder: return backticked("Module ", e.name(), " missing from topological order");
    case K::Cell: return cell_error_message(*e.cell_error());
    case K::Port: return port_error_message(*e.port_error());
    case K::MissingReset: return "No reset configured";
    case K::MissingClock: return "No clock configured";
    case K::MissingSignal: return backticked("Signal ", e.name(), " doesn't exist");
    case K::MissingNet: return backticked("Net ", std::to_string(e.number()), " doesn't exist");
    case K::MissingPort: return backticked("Port ", e.name(), " doesn't exist");
    case K::Netlist: return read_error_message(*e.read_error());
    case K::DoubleAssign: return "Signal cannot be configured as both a reset and clock";
    // A limit of 1000 passes reads "Design did not settle within 1000 passes".
    case K::NotSettled: return "Design did not settle within " + std::to_string(e.number()) + " passes";
    case K::Interrupted: return "Interrupted";
  }
  return {};
}

std::string debug_form(const CellError& e) {
  // Indexed by the enumerator's value, so these names must stay in CellError::Kind's declared
  // order.
  static const char* const names[] = {"Unsupported", "NotFound", "Direction"};
  return std::string(names[static_cast<int>(e.kind)]) + "(\"" + e.payload + "\")";
}

std::string debug_form(const PortError& e) {
  switch (e.kind) {
    case PortError::Kind::Direction: return "Direction(\"" + e.direction + "\")";
    case PortError::Kind::Conversion: return "Conversion";
    case PortError::Kind::Shape:
      return "Shape { requested: " + pair_text(e.requested) + ", actual: " + pair_text(e.actual) + " }";
  }
  return {};
}

std::string debug_form(const BitError& e) {
  return std::string(e.kind == BitError::Kind::Int ? "Int" : "Char") + "(\"" + e.payload + "\")";
}

std::string debug_form(const SimError& e) {
  // One name per Kind, all 15, in declared order; a new kind needs its name added here at the same
  // position.
  static const char* const names[] = {"TopModule",    "MissingCell", "MissingModule", "TopoOrder",
                                      "Cell",         "Port",        "MissingReset",  "MissingClock",
                                      "MissingSignal", "MissingNet", "MissingPort",   "Netlist",
                                      "DoubleAssign", "NotSettled",  "Interrupted"};
  std::string s = names[static_cast<int>(e.kind())];
  // Payloads are tried in turn: an inner error first, then a non-empty name, then a number. A
  // name-carrying kind built with an empty name prints bare, such as "MissingCell".
  if (auto* c = e.cell_error()) return s + "(" + debug_form(*c) + ")";
  if (auto* p = e.port_error()) return s + "(" + debug_form(*p) + ")";
  if (auto* r = e.read_error()) return s + "(\"" + read_error_message(*r) + "\")";
  if (!e.name().empty()) return s + "(\"" + e.name() + "\")";
  // Only these two kinds set number_; the others leave it 0, which would print as noise.
  if (e.kind() == SimError::Kind::MissingNet || e.kind() == SimError::Kind::NotSettled)
    return s + "(" + std::to_string(e.number()) + ")";
  return s;
}

// The payload is the decimal text: 2 gives "Couldn't convert `2` to a Bit, must be 0 or 1".
BitError bit_error_int(uint64_t value) { return BitError{BitError::Kind::Int, std::to_string(value)}; }

// The character is stored as UTF-8, so `c` must be a valid scalar value for append_utf8.
BitError bit_error_char(char32_t c) {
  BitError e{BitError::Kind::Char, {}};
  append_utf8(e.payload, c);
  return e;
}

}  // namespace tesvori
