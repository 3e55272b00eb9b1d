// hardware_design.cpp: the design object: its assembly, port lookups, and the settle and
// reset under its schedule.
#include "sim/hardware_design.h"

#include "core/large_pages.h"

namespace tesvori {

HardwareDesign::HardwareDesign(NetlistWrapper netlist, std::vector<SimCell> cells, CellPool pool, NetStore store,
                               PortTable ports)
    : ports_(std::move(ports)),
      cells_(std::move(cells)),
      pool_(std::move(pool)),
      store_(std::move(store)),
      netlist_(std::move(netlist)) {
  // Marking comes before either schedule is built, and the waveform schedule is built after the
  // event schedule because it takes that schedule as an input.
  mark_checked_cells(cells_, pool_, store_.num_nets());
  event_schedule_ = EventSchedule::build(cells_, pool_, store_);
  waveform_schedule_ = WaveformSchedule::build(cells_, pool_, event_schedule_, store_);
  use_large_pages(cells_);
  use_large_pages(pool_.words);
}

// FullPass never consults the schedules' marks. Each of its passes runs every cell and adds
// cells_.size() to the counter, so 1,000 cells settling in 3 passes count 3,000 evaluations.
Status<SimError> HardwareDesign::settle(const SettleHooks& hooks) {
  EvalContext ctx{store_, pool_};
  if (schedule_ == Schedule::FullPass) {
    return settle_loop(cells_.size(), store_, hooks, [&] {
      eval_cells(cells_, ctx);
      cell_evaluations_ += cells_.size();
    });
  }
  // When the waveform schedule does not apply, Waveform falls through to the event-driven settle
  // below instead of failing.
  if (schedule_ == Schedule::Waveform && waveform_schedule_.applies())
    return waveform_schedule_.settle(cells_, ctx, event_schedule_, hooks, cell_evaluations_);
  return event_schedule_.settle(cells_, ctx, hooks, cell_evaluations_);
}

void HardwareDesign::reset_state() {
  // Marking every cell before the nets are cleared lets the next event-driven settle start from
  // every cell rather than only from changed inputs.
  event_schedule_.mark_all(cells_);
  reset_edge_memory(cells_);
  store_.clear_nets();
}

void HardwareDesign::set_schedule(Schedule schedule) {
  schedule_ = schedule;
  // The full pass keeps no marks, and reads every edge memory from the cells.
  event_schedule_.mark_all(cells_);
}

const PortInfo* HardwareDesign::find_port(std::string_view name) const {
  // The table is keyed by std::string, so each lookup builds a temporary key from the view.
  auto it = ports_.find(std::string(name));
  return it == ports_.end() ? nullptr : &it->second;
}

std::optional<std::span<const NetId>> HardwareDesign::port_nets(std::string_view name) const {
  // The netlist must know the name even when the port table has it. A port whose bits include "x"
  // or "z" has no nets of its own and takes the netlist's nets instead.
  auto named = netlist_.nets_by_name(name);
  if (!named) return std::nullopt;
  const PortInfo* port = find_port(name);
  if (port != nullptr && port->nets) return std::span<const NetId>(*port->nets);
  return named;
}

Result<ShapePair, SimError> HardwareDesign::port_shape(std::string_view name) const {
  const PortInfo* port = find_port(name);
  if (port == nullptr) return err(SimError::missing_port(std::string(name)));
  return port->shape;
}

Status<SimError> HardwareDesign::set_port_shape(std::string_view name, ShapePair shape) {
  auto it = ports_.find(std::string(name));
  if (it == ports_.end()) return err(SimError::missing_port(std::string(name)));
  ShapePair& current = it->second.shape;
  // Only the element count must agree: [1, 8] may become [2, 4] and back.
  if (static_cast<uint64_t>(shape[0]) * shape[1] != static_cast<uint64_t>(current[0]) * current[1])
    return err(SimError::port(PortError::make_shape(shape, current)));
  current = shape;
  return ok_status<SimError>();
}

Result<PortDirection, SimError> HardwareDesign::port_direction(std::string_view name) const {
  const PortInfo* port = find_port(name);
  if (port == nullptr) return err(SimError::missing_port(std::string(name)));
  return port->direction;
}

Result<PortBits, SimError> HardwareDesign::read_port(std::string_view name) const {
  const PortInfo* port = find_port(name);
  auto net_list = port_nets(name);
  // Either lookup failing is reported as a missing port. The bits follow the net list's order and
  // the shape comes from the port table.
  if (port == nullptr || !net_list) return err(SimError::missing_port(std::string(name)));
  PortBits out;
  out.shape = port->shape;
  out.bits.reserve(net_list->size());
  for (NetId net : *net_list) out.bits.push_back(store_.get_net(net));
  return out;
}

}  // namespace tesvori
