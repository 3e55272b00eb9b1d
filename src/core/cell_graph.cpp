// cell_graph.cpp: driver and user sets per net, then the edges between them.
#include "core/cell_graph.h"

#include <algorithm>
#include <unordered_map>

namespace tesvori {
namespace {

// The names that drive (or use) each net: every (net, name id) as it was added, then
// grouped by ascending net, each group in the order of addition with repeats dropped.
// Sorting and a mark per name keep this linear in the connections however many names
// share a net (a clock net reaches every flip-flop).
class NetNames {
 public:
  void add(NetId net, uint32_t name_id) { entries_.push_back({net, name_id}); }

  struct Group {
    NetId net;
    uint32_t begin, end;  // into names()
  };

  void finish(size_t name_count) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.net < b.net; });
    std::vector<uint32_t> mark(name_count, UINT32_MAX);
    names_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size();) {
      NetId net = entries_[i].net;
      Group group{net, static_cast<uint32_t>(names_.size()), 0};
      uint32_t group_index = static_cast<uint32_t>(groups_.size());
      for (; i < entries_.size() && entries_[i].net == net; ++i) {
        uint32_t id = entries_[i].name_id;
        if (mark[id] == group_index) continue;
        mark[id] = group_index;
        names_.push_back(id);
      }
      group.end = static_cast<uint32_t>(names_.size());
      groups_.push_back(group);
    }
    std::vector<Entry>().swap(entries_);
  }

  const std::vector<Group>& groups() const { return groups_; }
  const std::vector<uint32_t>& names() const { return names_; }

 private:
  struct Entry {
    NetId net;
    uint32_t name_id;
  };
  std::vector<Entry> entries_;
  std::vector<Group> groups_;
  std::vector<uint32_t> names_;
};

// The port of the last connection of `cell` whose bits hold `net`. Every bit is looked
// at, as bits_to_net_ids would, so an "x" or "z" anywhere fails.
Result<const Text*, PortError> port_holding(const Cell& cell, NetId net) {
  const Text* found = nullptr;
  for (const auto& [port, bits] : cell.connections) {
    for (const BitVal& bit : bits) {
      NetId n;
      if (bit.is_net()) {
        n = bit.net();
      } else {
        switch (bit.constant()) {
          case ConstBit::Zero: n = kConst0Net; break;
          case ConstBit::One: n = kConst1Net; break;
          case ConstBit::X: return err(PortError::make_direction("X"));
          default: return err(PortError::make_direction("Z"));
        }
      }
      if (n == net) found = &port;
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
    for (NetId net : *nets) {
      if (port.direction == PortDirection::Input) drivers.add(net, input_id);
      else users.add(net, output_id);
    }
  }

  CellGraph graph;
  graph.nodes.reserve(2 + wrapper.cell_order.size());
  std::vector<const HierName*> node_names;
  node_names.reserve(2 + wrapper.cell_order.size());
  const HierName input_name{{}, "$input"}, output_name{{}, "$output"};
  auto add_node = [&](const HierName& name) {
    node_of_name[name_id(name)] = static_cast<uint32_t>(graph.nodes.size());
    node_names.push_back(&name);
    graph.nodes.emplace_back();
  };
  add_node(input_name);
  add_node(output_name);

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
        for (NetId net : *nets) {
          if (*dir == PortDirection::Output) drivers.add(net, id);
          else users.add(net, id);
        }
      }
    }
    add_node(h);
  }
  drivers.finish(node_of_name.size());
  users.finish(node_of_name.size());

  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    CellGraphNode& node = graph.nodes[i];
    node.rtlid = format_hier_name(*node_names[i]);
    node.cell = get_cell(wrapper, *node_names[i]);
    if (node.cell != nullptr) {
      if (const AttributeVal* src = node.cell->attributes.find("src")) node.src = attribute_string_value(*src);
    }
  }

  // Each end's port is looked up once per net, in the order an edge-by-edge search would
  // take, so the first failure is the same.
  auto port_of = [&](uint32_t node, NetId net) -> Result<const Text*, PortError> {
    const Cell* cell = graph.nodes[node].cell;
    if (cell == nullptr) return static_cast<const Text*>(nullptr);
    return port_holding(*cell, net);
  };
  std::vector<const Text*> user_port;
  auto d = drivers.groups().begin();
  for (const NetNames::Group& u : users.groups()) {
    while (d != drivers.groups().end() && d->net < u.net) ++d;
    if (d == drivers.groups().end()) break;
    if (d->net != u.net) continue;
    user_port.assign(u.end - u.begin, nullptr);
    for (uint32_t di = d->begin; di < d->end; ++di) {
      uint32_t source = node_of_name[drivers.names()[di]];
      auto driver_port = port_of(source, u.net);
      if (!driver_port.ok()) return err(std::move(driver_port).error());
      for (uint32_t ui = u.begin; ui < u.end; ++ui) {
        uint32_t target = node_of_name[users.names()[ui]];
        if (di == d->begin) {
          auto port = port_of(target, u.net);
          if (!port.ok()) return err(std::move(port).error());
          user_port[ui - u.begin] = *port;
        }
        graph.edges.push_back(CellGraphEdge{source, target, u.net, *driver_port, user_port[ui - u.begin]});
      }
    }
  }
  return graph;
}

}  // namespace tesvori
