// hardware_design.h: HardwareDesign, everything one simulated design consists of, and
// its port table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/cell/sim_cell.h"
#include "core/net_store.h"
#include "core/netlist.h"
#include "core/netlist_wrapper.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

struct PortInfo {
  ShapePair shape{};  // [rows, cols]: rows elements of cols bits
  PortDirection direction = PortDirection::Input;
  // The nets of the port's own bits; absent when a bit is "x" or "z".
  std::optional<std::vector<NetId>> nets;
};

struct ControlSignal {
  NetId net = 0;
  Bit polarity = 0;  // the active level
};

// A port's value as bits, least significant first.
struct PortBits {
  std::vector<Bit> bits;
  ShapePair shape{};
};

class HardwareDesign {
 public:
  std::unordered_map<std::string, PortInfo> ports;
  std::vector<SimCell> cells;  // in evaluation order
  CellPool pool;               // net lists of the word-level cells
  std::optional<ControlSignal> clock;
  std::optional<ControlSignal> reset;
  NetStore nets;
  NetlistWrapper netlist;

  // The nets of a port, or null when no netname is printed as `name`. A port uses its
  // own bits, since a flattened net may print like it (`u1.s` beside the net s of u1).
  const std::vector<NetId>* port_nets(std::string_view name) const;
  Result<ShapePair, SimError> port_shape(std::string_view name) const;
  Status<SimError> set_port_shape(std::string_view name, ShapePair shape);
  Result<PortDirection, SimError> port_direction(std::string_view name) const;
  Result<PortBits, SimError> read_port(std::string_view name) const;

 private:
  const PortInfo* find_port(std::string_view name) const;
};

}  // namespace tesvori
