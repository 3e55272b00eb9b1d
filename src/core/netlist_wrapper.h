// netlist_wrapper.h: the simulation view of a netlist: top module, cells in topological
// order, hierarchical names of cells and nets, net ids of every named net.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/hier_name.h"
#include "core/net_id.h"
#include "core/netlist.h"
#include "core/result.h"
#include "core/sim_error.h"
#include "core/topo_order.h"

namespace tesvori {

// Move-only: name maps view the names that the netlist holds.
struct NetlistWrapper {
  NetlistWrapper() = default;
  NetlistWrapper(NetlistWrapper&&) = default;
  NetlistWrapper& operator=(NetlistWrapper&&) = default;
  NetlistWrapper(const NetlistWrapper&) = delete;
  NetlistWrapper& operator=(const NetlistWrapper&) = delete;

  std::unordered_set<std::vector<std::string>, ScopeHash> scopes;
  // Every hierarchical name of a net, once, in the order of its first netname, with the
  // nets of its last one (in named_nets). Flat: a million nets cost no node or vector each.
  struct NamedNets {
    HierName name;
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  std::vector<NamedNets> nets_by_hier_name;
  std::vector<NetId> named_nets;
  // Per entry of the top module's netnames (keyed by printed name): the nets_by_hier_name
  // entry whose nets the printed name has. Of names that print alike, the last netname in
  // file order.
  std::vector<uint32_t> netname_nets;

  std::span<const NetId> nets_of(const NamedNets& named) const {
    return std::span<const NetId>(named_nets).subspan(named.begin, named.size);
  }
  // The nets of the netname printed `name`, or none.
  std::optional<std::span<const NetId>> nets_by_name(std::string_view name) const;

  // The top module's cells and netnames are re-keyed under printed names (no
  // "$scopeinfo" cells). Export writes it; cells are built from its records.
  Netlist netlist;
  std::string top_module;
  std::vector<HierName> cell_order;
  // Where the netlist cell of cell_order[i] is: its entry in the top module's cells, or,
  // with kShadowedCell set, in shadowed_cells, when a later cell that prints alike took
  // that entry over. Cells are built from here, not from the printed-name map, so two
  // cells whose names print alike stay two cells; each record is held once.
  std::vector<uint32_t> cell_positions;
  std::vector<Cell> shadowed_cells;
  // Highest NetId in any netname's bits (0 when none), taken before colliding names
  // merge, so that a net store sized from it covers every named net.
  NetId max_net_id = 0;
};

// The top module and the positions of its cells in the order file's order (first listing
// wins; unlisted cells last, in netlist order). Fails with TopModule when no top module
// is found (no "top" attribute that counts as 1, a given name that is no module, no order
// entry). Taken before the wrapper is built, so the order file can be let go first.
struct TopCellOrder {
  std::string top_module;
  std::vector<uint32_t> cells;
};
Result<TopCellOrder, SimError> order_top_cells(const Netlist& netlist, std::optional<std::string> top_module,
                                               const TopoOrder& topo);

// Takes the netlist over. Fails with a Port error for an "x"/"z" bit in a netname.
Result<NetlistWrapper, SimError> build_netlist_wrapper(Netlist netlist, TopCellOrder order,
                                                       std::optional<std::string> hierarchy_separator);

// Both steps at once.
Result<NetlistWrapper, SimError> build_netlist_wrapper(Netlist netlist,
                                                       std::optional<std::string> top_module,
                                                       const TopoOrder& topo,
                                                       std::optional<std::string> hierarchy_separator);

const Module& top_module_of(const NetlistWrapper& wrapper);

constexpr uint32_t kShadowedCell = uint32_t{1} << 31;

// The netlist cell of cell_order[i], i below cell_positions.size().
const Cell& cell_record(const NetlistWrapper& wrapper, size_t i);

// The top module's cell printed as `name`, or null.
const Cell* get_cell(const NetlistWrapper& wrapper, const HierName& name);

// Net numbers stay, "0"/"1" become nets 0/1; the first "x" or "z" fails with Direction
// "X" or "Z".
Result<std::vector<NetId>, PortError> bits_to_net_ids(const BitList& bits);
// The same, appended to `out`; what a failure leaves there is unspecified.
std::optional<PortError> append_net_ids(const BitList& bits, std::vector<NetId>& out);

}  // namespace tesvori
