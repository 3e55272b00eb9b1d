// design_builder.cpp: construction of a design from files, in a fixed order: netlist read
// and parsed, then the order file, wrapper, cells (walked from the end of the order), net
// store, port table.
#include "sim/design_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/internal_failure.h"
#include "core/netlist_reader.h"
#include "core/topo_order.h"
#include "core/utf8.h"
#include "sim/eval_pass.h"

namespace tesvori {

Result<HardwareDesign, CoreError> build_hardware_design(const std::string& netlist_path,
                                                        const std::string& torder_path,
                                                        std::optional<std::string> hierarchy_separator,
                                                        std::optional<std::string> top_module,
                                                        const CellMapping* cell_mapping,
                                                        const FileReadHooks& file_hooks) {
  // The netlist is read and parsed before the order file is opened, so its errors win.
  auto netlist_bytes = read_whole_file(netlist_path, file_hooks);
  if (!netlist_bytes.ok()) return err(CoreError(std::move(netlist_bytes).error()));
  // The file's pages go back as the reading moves past them: at its peak, construction
  // holds the records and not the file as well.
  auto netlist = parse_netlist_releasing(*netlist_bytes);
  if (!netlist.ok()) return err(CoreError(std::move(netlist).error()));

  auto torder_text = read_whole_file(torder_path, file_hooks);
  if (!torder_text.ok()) return err(CoreError(std::move(torder_text).error()));
  if (!is_valid_utf8(*torder_text)) return err(CoreError(FileError{"stream did not contain valid UTF-8", 0}));
  auto order = order_top_cells(*netlist, std::move(top_module), parse_topo_order(*torder_text));
  std::string().swap(torder_text.value());
  if (!order.ok()) return err(CoreError(std::move(order).error()));

  auto wrapper =
      build_netlist_wrapper(std::move(netlist).value(), std::move(order).value(), std::move(hierarchy_separator));
  if (!wrapper.ok()) return err(CoreError(std::move(wrapper).error()));

  NetlistWrapper w = std::move(wrapper).value();

  // Stored, and so evaluated, from the end of the cell order: with an order file that
  // lists drivers before users, a pass visits each flip-flop before the one that feeds
  // it, so a clock edge moves a value through one register only. Cells that the file
  // leaves out come first.
  std::vector<SimCell> cells;
  CellPool pool;
  CellBuildScratch scratch;
  cells.reserve(w.cell_order.size());
  constexpr size_t kAhead = 8;
  for (size_t i = w.cell_order.size(); i-- > 0;) {
    // A record's connections lie wherever the reader put them: fetched some cells ahead.
    if (i >= kAhead) __builtin_prefetch(cell_record(w, i - kAhead).connections.begin());
    auto cell = build_sim_cell(w, i, cell_mapping, pool, scratch);
    if (!cell.ok()) return err(CoreError(std::move(cell).error()));
    cells.push_back(cell.value());
  }

  const Module* top = w.netlist.modules.find(w.top_module);
  if (top == nullptr) return err(CoreError(SimError::missing_module()));
  // Sized from the netnames and the top module's ports (whose reads and writes use their
  // own bits), in 32-bit arithmetic: net 4294967295 wraps to an empty store, which
  // cannot hold the constant nets.
  NetId max_net = w.max_net_id;
  for (const auto& entry : top->ports)
    if (auto nets = bits_to_net_ids(entry.second.bits); nets.ok())
      for (NetId net : *nets) max_net = std::max(max_net, net);
  auto store = NetStore::create(static_cast<NetId>(max_net + 1u));
  if (!store) throw std::bad_alloc();
  HardwareDesign::PortTable ports;
  for (const auto& [name, port] : top->ports) {
    if (port.direction == PortDirection::InOut) return err(CoreError(SimError::port(PortError::make_direction("inout"))));
    uint32_t width = static_cast<uint32_t>(port.bits.size());
    auto nets = bits_to_net_ids(port.bits);
    ports.insert_or_assign(name.str(), PortInfo{{1, width}, port.direction,
                                          nets.ok() ? std::optional(std::move(nets).value()) : std::nullopt});
  }
  return HardwareDesign(std::move(w), std::move(cells), std::move(pool), std::move(*store), std::move(ports));
}

Result<uint32_t, PortConfigError> apply_port_config(HardwareDesign& design, std::string_view name,
                                                    const PortConfigValues& config) {
  auto fault = [](ConfigFault::Kind kind, std::string text) {
    return err(PortConfigError(ConfigFault{kind, std::move(text)}));
  };
  auto core = [](CoreError e) { return err(PortConfigError(std::move(e))); };

  if (config.clock || config.reset) {
    if (!config.polarity) return fault(ConfigFault::Kind::NoPolarity, "No polarity given");
    if (*config.polarity > 1) return core(CoreError(bit_error_int(*config.polarity)));
    Bit level = *config.polarity;
    auto nets = design.port_nets(name);
    if (!nets) return fault(ConfigFault::Kind::NoNet, "No net `" + std::string(name) + "`");
    if (nets->size() != 1) return fault(ConfigFault::Kind::MultiBit, ">1 clock or reset bits");
    NetId net = (*nets)[0];
    // The reset is bound first, so a port that is both fails at the clock check.
    if (config.reset) {
      if (!design.store().in_range(net)) return core(CoreError(SimError::missing_net(net)));
      if (design.clock() && design.clock()->net == net) return core(CoreError(SimError::double_assign()));
      design.bind_reset(ControlSignal{net, level});
    }
    if (config.clock) {
      if (!design.store().in_range(net)) return core(CoreError(SimError::missing_net(net)));
      if (design.reset() && design.reset()->net == net) return core(CoreError(SimError::double_assign()));
      design.bind_clock(ControlSignal{net, level});
    }
  }

  if (config.shape[0] != 1) {
    return fault(ConfigFault::Kind::OnlyOneD, "Only 1D shapes supported: [" + std::to_string(config.shape[0]) + ", " +
                                                  std::to_string(config.shape[1]) + "]");
  }
  auto shape = design.port_shape(name);
  if (!shape.ok()) return core(CoreError(std::move(shape).error()));
  uint32_t n = config.shape[1];
  if (n == 0) internal_failure("attempt to divide by zero");
  uint32_t cols = (*shape)[1];
  auto reshaped = design.set_port_shape(name, ShapePair{n, cols / n});
  if (!reshaped.ok()) return core(CoreError(std::move(reshaped).error()));
  return n;
}

}  // namespace tesvori
