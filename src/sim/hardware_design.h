// hardware_design.h: HardwareDesign, everything one simulated design consists of, its
// port table, and the one gate through which its nets change.
#pragma once

#include <optional>
#include <span>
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
#include "sim/eval_pass.h"
#include "sim/event_schedule.h"
#include "sim/waveform_schedule.h"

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

// How a settle is computed. All give the same results. Waveform: the waveform schedule
// where it applies (waveform_schedule.cpp says where), else the event-driven one;
// EventDriven: only the cells whose inputs changed, pass by pass; FullPass, every cell in
// every pass, is the reference for tests and measurements.
enum class Schedule : uint8_t { Waveform, EventDriven, FullPass };

// The design's state changes only through its own operations, so that every change of a
// net reaches the store's change log and the schedule sees it: the store, cells and
// bindings are read through const accessors.
class HardwareDesign {
 public:
  using PortTable = std::unordered_map<std::string, PortInfo>;

  HardwareDesign() = default;
  // Takes the parts that construction made (design_builder.h), marks the cells
  // that name a net outside the store and builds the event schedule. Clock and reset
  // start unbound. Throws std::bad_alloc when memory runs out.
  HardwareDesign(NetlistWrapper netlist, std::vector<SimCell> cells, CellPool pool, NetStore store, PortTable ports);

  const PortTable& ports() const { return ports_; }
  // In evaluation order. The schedule may hold some flip-flops' edge memory itself; it
  // stores it into the cells first, which changes nothing they mean.
  std::span<const SimCell> cells() const {
    event_schedule_.materialize(cells_);
    return cells_;
  }
  const CellPool& pool() const { return pool_; }            // net lists of the word-level cells
  const std::optional<ControlSignal>& clock() const { return clock_; }
  const std::optional<ControlSignal>& reset() const { return reset_; }
  const NetStore& store() const { return store_; }
  const NetlistWrapper& netlist() const { return netlist_; }

  // The nets of a port, or null when no netname is printed as `name`. A port uses its
  // own bits, since a flattened net may print like it (`u1.s` beside the net s of u1).
  std::optional<std::span<const NetId>> port_nets(std::string_view name) const;
  Result<ShapePair, SimError> port_shape(std::string_view name) const;
  Status<SimError> set_port_shape(std::string_view name, ShapePair shape);
  Result<PortDirection, SimError> port_direction(std::string_view name) const;
  Result<PortBits, SimError> read_port(std::string_view name) const;

  // The clock and reset bindings, made by the port configuration.
  void bind_clock(ControlSignal clock) { clock_ = clock; }
  void bind_reset(ControlSignal reset) { reset_ = reset; }

  // A write from outside (a port, the clock, the reset) through the store's write rule;
  // a net outside the store ends the call with InternalFailure.
  void set_net(NetId net, Bit value) { store_.set_net(net, value); }
  // Sticking and unsticking (the net range-checked as set_net does).
  void stick_net(NetId net, Bit value) { store_.stick_net(net, value); }
  void unstick_net(NetId net) { store_.unstick_net(net); }

  // Passes until one changes no net, under the design's schedule.
  Status<SimError> settle(const SettleHooks& hooks);
  // Every flip-flop's edge memory to "inactive", then every net, stuck flag and counter
  // cleared. No evaluation.
  void reset_state();

  Schedule schedule() const { return schedule_; }
  // Whether Schedule::Waveform settles this design by waveforms (else event-driven).
  bool waveform_applies() const { return waveform_schedule_.applies(); }
  // How the waveform schedule chooses its way of computing (for tests and measurements).
  void set_waveform_policy(WaveformPolicy policy) { waveform_schedule_.set_policy(policy); }
  void set_schedule(Schedule schedule);
  // Cell evaluations made so far by every settle (a full pass counts every cell).
  uint64_t cell_evaluations() const { return cell_evaluations_; }

 private:
  const PortInfo* find_port(std::string_view name) const;

  PortTable ports_;
  mutable std::vector<SimCell> cells_;
  CellPool pool_;
  std::optional<ControlSignal> clock_;
  std::optional<ControlSignal> reset_;
  NetStore store_;
  NetlistWrapper netlist_;
  mutable EventSchedule event_schedule_;
  WaveformSchedule waveform_schedule_;
  Schedule schedule_ = Schedule::Waveform;
  uint64_t cell_evaluations_ = 0;
};

}  // namespace tesvori
