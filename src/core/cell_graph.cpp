// cell_graph.cpp: driver and user sets per net, then the edges between them.
#include "core/cell_graph.h"

#include <map>
#include <unordered_map>

namespace tesvori {
namespace {

// Names of drivers or users of each net, in ascending net order; each name at most once.
using NetNames = std::map<NetId, std::vector<uint32_t>>;

void add_name(NetNames& sets, NetId net, uint32_t name_id) {
  std::vector<uint32_t>& names = sets[net];
  for (uint32_t n : names)
    if (n == name_id) return;
  names.push_back(name_id);
}

// The port of the last connection of `cell` whose bits hold `net`.
Result<const std::string*, PortError> port_holding(const Cell& cell, NetId net) {
  const std::string* found = nullptr;
  for (const auto& [port, bits] : cell.connections) {
    auto nets = bits_to_net_ids(bits);
    if (!nets.ok()) return err(std::move(nets).error());
    for (NetId n : *nets)
      if (n == net) {
        found = &port;
        break;
      }
  }
  return found;
}

}  // namespace

Result<CellGraph, PortError> build_cell_graph(const NetlistWrapper& wrapper) {
  const Module& top = top_module_of(wrapper);
  // Equal names share one id; a name registered again takes the newer node index, so of
  // two cells that print alike only the later one has edges.
  std::unordered_map<HierName, uint32_t, HierNameHash> name_ids;
  std::vector<uint32_t> node_of_name;
  auto name_id = [&](const HierName& name) {
    auto [it, added] = name_ids.try_emplace(name, static_cast<uint32_t>(node_of_name.size()));
    if (added) node_of_name.push_back(0);
    return it->second;
  };

  NetNames drivers, users;
  const uint32_t input_id = name_id(HierName{{}, "$input"});
  const uint32_t output_id = name_id(HierName{{}, "$output"});
  for (const auto& [name, port] : top.ports) {
    if (port.direction == PortDirection::InOut) continue;
    auto nets = bits_to_net_ids(port.bits);
    if (!nets.ok()) return err(std::move(nets).error());
    for (NetId net : *nets) add_name(port.direction == PortDirection::Input ? drivers : users, net,
                                     port.direction == PortDirection::Input ? input_id : output_id);
  }

  CellGraph graph;
  graph.nodes.reserve(2 + wrapper.cell_order.size());
  std::vector<HierName> node_names;
  auto add_node = [&](const HierName& name) {
    node_of_name[name_id(name)] = static_cast<uint32_t>(graph.nodes.size());
    node_names.push_back(name);
    graph.nodes.emplace_back();
  };
  add_node(HierName{{}, "$input"});
  add_node(HierName{{}, "$output"});

  for (const HierName& h : wrapper.cell_order) {
    const Cell* cell = get_cell(wrapper, h);
    uint32_t id = name_id(h);
    if (cell != nullptr) {
      for (const auto& [port, bits] : cell->connections) {
        const PortDirection* dir = cell->port_directions.find(port);
        if (dir == nullptr) continue;
        if (*dir == PortDirection::InOut) return err(PortError::make_direction("inout"));
        auto nets = bits_to_net_ids(bits);
        if (!nets.ok()) return err(std::move(nets).error());
        for (NetId net : *nets) add_name(*dir == PortDirection::Output ? drivers : users, net, id);
      }
    }
    add_node(h);
  }

  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    CellGraphNode& node = graph.nodes[i];
    node.rtlid = format_hier_name(node_names[i]);
    node.cell = get_cell(wrapper, node_names[i]);
    if (node.cell != nullptr) {
      if (const AttributeVal* src = node.cell->attributes.find("src")) node.src = attribute_string_value(*src);
    }
  }

  for (const auto& [net, user_ids] : users) {
    auto d = drivers.find(net);
    if (d == drivers.end()) continue;
    for (uint32_t driver : d->second) {
      for (uint32_t user : user_ids) {
        CellGraphEdge edge{node_of_name[driver], node_of_name[user], net, nullptr, nullptr};
        if (const Cell* c = graph.nodes[edge.source].cell) {
          auto port = port_holding(*c, net);
          if (!port.ok()) return err(std::move(port).error());
          edge.driver_port = *port;
        }
        if (const Cell* c = graph.nodes[edge.target].cell) {
          auto port = port_holding(*c, net);
          if (!port.ok()) return err(std::move(port).error());
          edge.user_port = *port;
        }
        graph.edges.push_back(edge);
      }
    }
  }
  return graph;
}

}  // namespace tesvori
