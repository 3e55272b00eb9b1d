// netlist_wrapper.cpp: builds the simulation view of a netlist's top module.
#include "core/netlist_wrapper.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "core/internal_failure.h"

namespace tesvori {
namespace {

constexpr std::string_view kScopeInfoType = "$scopeinfo";

// The number 1, or '+'? then '0'* '1': a base-2 text whose value is 1.
bool counts_as_top(const AttributeVal& value) {
  if (!value.is_string) return value.number == 1;
  std::string_view text = value.text;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!text.ends_with('1')) return false;
  text.remove_suffix(1);
  return text.find_first_not_of('0') == std::string_view::npos;
}

std::optional<std::string> usable_attribute(const OrderedMap<AttributeVal>& attributes,
                                            std::string_view key) {
  const AttributeVal* value = attributes.find(key);
  if (value == nullptr) return std::nullopt;
  return attribute_string_value(*value);
}

std::vector<std::string> to_strings(const std::vector<std::string_view>& parts, size_t count) {
  return std::vector<std::string>(parts.begin(), parts.begin() + static_cast<ptrdiff_t>(count));
}

std::optional<std::string> find_top_module(const Netlist& netlist,
                                           std::optional<std::string> given) {
  if (given) {
    if (!netlist.modules.contains(*given)) return std::nullopt;
    return given;
  }
  for (const auto& [name, module] : netlist.modules) {
    const AttributeVal* top = module.attributes.find("top");
    if (top != nullptr && counts_as_top(*top)) return name.str();
  }
  return std::nullopt;
}

// Indices of `cells` ordered by first listing in `listed`; unlisted cells last, in
// netlist order. The names are looked up in the cells' own index.
std::vector<uint32_t> topological_indices(const OrderedMap<Cell>& cells, const std::vector<std::string_view>& listed) {
  std::vector<uint32_t> order;
  order.reserve(cells.size());
  std::vector<bool> placed(cells.size(), false);
  // The names hit the index all over: each is hashed, and its slot fetched, some names
  // before it is looked up.
  constexpr size_t kAhead = 8;
  uint32_t hashes[kAhead];
  for (size_t i = 0; i < std::min(kAhead, listed.size()); ++i) {
    hashes[i] = OrderedMap<Cell>::hash_of(listed[i]);
    cells.prefetch(hashes[i]);
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    std::string_view name = listed[i];
    int64_t index = cells.index_of_hashed(name, hashes[i % kAhead]);
    if (i + kAhead < listed.size()) {
      hashes[i % kAhead] = OrderedMap<Cell>::hash_of(listed[i + kAhead]);
      cells.prefetch(hashes[i % kAhead]);
    }
    if (index < 0 || placed[static_cast<size_t>(index)]) continue;
    placed[static_cast<size_t>(index)] = true;
    order.push_back(static_cast<uint32_t>(index));
  }
  for (size_t i = 0; i < cells.size(); ++i)
    if (!placed[i]) order.push_back(static_cast<uint32_t>(i));
  return order;
}

}  // namespace

Result<std::vector<NetId>, PortError> bits_to_net_ids(const BitList& bits) {
  std::vector<NetId> nets;
  nets.reserve(bits.size());
  if (auto failed = append_net_ids(bits, nets)) return err(std::move(*failed));
  return nets;
}

std::optional<PortError> append_net_ids(const BitList& bits, std::vector<NetId>& out) {
  for (const BitVal& bit : bits) {
    if (bit.is_net()) {
      out.push_back(bit.net());
      continue;
    }
    switch (bit.constant()) {
      case ConstBit::Zero: out.push_back(kConst0Net); break;
      case ConstBit::One: out.push_back(kConst1Net); break;
      case ConstBit::X: return PortError::make_direction("X");
      case ConstBit::Z: return PortError::make_direction("Z");
    }
  }
  return std::nullopt;
}

namespace {

// Scope-information cells name scopes and are no cells: their scopes go into the wrapper;
// the indices of the other cells come back, in order.
std::vector<uint32_t> take_scope_cells(const OrderedMap<Cell>& cells, const std::vector<uint32_t>& order,
                                       NetlistWrapper& w) {
  std::vector<uint32_t> regular;
  regular.reserve(order.size());
  for (uint32_t index : order) {
    const auto& [key, cell] = cells.at_index(index);
    if (cell.type != kScopeInfoType) {
      regular.push_back(index);
      continue;
    }
    if (std::optional<std::string> hdlname = usable_attribute(cell.attributes, "hdlname")) {
      std::vector<std::string_view> parts = split_name(*hdlname, " ");
      w.scopes.insert(to_strings(parts, parts.size()));
    } else {
      w.scopes.insert(std::vector<std::string>{key.str()});
    }
  }
  return regular;
}

// One scope per distinct path, shared by the names of that scope.
class ScopeTable {
 public:
  void share(NameScope& scope) {
    if (scope.empty()) return;
    auto [it, added] = known_.try_emplace(scope.parts(), scope);
    if (!added) scope = it->second;
  }

 private:
  std::unordered_map<std::vector<std::string>, NameScope, ScopeHash> known_;
};

// A key's name with its white space stripped; a view of the key when there is none, until
// view_printed_tail() points it at the printed-name map's key.
Text own_name(std::string_view key) {
  return is_plain_ascii(key) ? Text::view_of(key) : Text(strip_whitespace(key));
}

// The name is the printed name's tail (the printed name is the scope, '.', the name): a
// view of the key that the printed-name map keeps, so a name costs no bytes of its own.
void view_printed_tail(HierName& name, const Text& printed_key) {
  std::string_view printed = printed_key;
  name.name = Text::view_of(printed.substr(printed.size() - name.name.size()));
}

HierName cell_name(std::string_view key, const Cell& cell, const std::optional<std::string>& separator,
                   NetlistWrapper& w) {
  HierName name;
  if (std::optional<std::string> scopename = usable_attribute(cell.attributes, "scopename")) {
    name = make_hier_name({*scopename}, key);
  } else if (separator) {
    std::vector<std::string_view> parts = split_name(key, *separator);
    w.scopes.insert(to_strings(parts, parts.size() - 1));
    name = hier_name_from_parts(parts);
  } else {
    name.name = own_name(key);
  }
  return name;
}

// The printed name: the name itself without a scope, else made in `buffer`.
std::string_view printed_form(const HierName& name, std::string& buffer) {
  if (name.scope.empty()) return name.name;
  buffer = format_hier_name(name);
  return buffer;
}

// The key under its printed name: the old key itself when the name prints as it reads (no
// white space, no separator), else a text kept in the netlist's arena.
Text printed_key(Netlist& netlist, Text& key, std::string_view printed) {
  if (key == printed) return std::move(key);
  return netlist.keep(printed);
}

// True when `name` prints as `key` reads: then re-keying under printed names changes no
// key, and no two names can print alike.
bool prints_as(const HierName& name, std::string_view key) {
  if (name.scope.empty()) return name.name == key;
  for (const std::string& part : name.scope) {
    if (!key.starts_with(part) || key.size() == part.size() || key[part.size()] != '.') return false;
    key.remove_prefix(part.size() + 1);
  }
  return name.name == key;
}

// The cells move, in `regular`'s order, into a map keyed by printed name. A cell whose
// name prints like an earlier one's takes that entry; the earlier record moves aside.
void rekey_cells(Netlist& netlist, Module& top, const std::vector<uint32_t>& regular,
                 const std::optional<std::string>& separator, ScopeTable& scopes, NetlistWrapper& w) {
  w.cell_order.reserve(regular.size());
  bool as_keys = regular.size() == top.cells.size();
  for (uint32_t index : regular) {
    const auto& [key, cell] = top.cells.at_index(index);
    w.cell_order.push_back(cell_name(key, cell, separator, w));
    scopes.share(w.cell_order.back().scope);
    as_keys = as_keys && prints_as(w.cell_order.back(), key);
  }
  if (as_keys) {
    // Nothing to re-key: the entries only take the order's places, and the names keep
    // viewing their keys, whose bytes move with them.
    top.cells.reorder(regular);
    w.cell_positions.resize(regular.size());
    for (uint32_t i = 0; i < regular.size(); ++i) w.cell_positions[i] = i;
    return;
  }

  OrderedMap<Cell> cells;
  cells.reserve(regular.size());
  std::vector<uint32_t> order_at_entry;  // which cell_order entry each map entry holds
  order_at_entry.reserve(regular.size());
  w.cell_positions.reserve(regular.size());
  std::string buffer;
  for (uint32_t order_index = 0; order_index < regular.size(); ++order_index) {
    auto& [key, cell] = *(top.cells.begin() + static_cast<ptrdiff_t>(regular[order_index]));
    HierName& name = w.cell_order[order_index];
    std::string_view printed = printed_form(name, buffer);
    auto probe = cells.probe(printed);
    if (probe.index >= 0) {
      size_t entry = static_cast<size_t>(probe.index);
      Cell* taken = &cells.at_index(entry).second;
      w.cell_positions[order_at_entry[entry]] = kShadowedCell | static_cast<uint32_t>(w.shadowed_cells.size());
      w.shadowed_cells.push_back(std::move(*taken));
      *taken = std::move(cell);
      order_at_entry[entry] = order_index;
      w.cell_positions.push_back(static_cast<uint32_t>(entry));
      view_printed_tail(name, cells.at_index(entry).first);
    } else {
      w.cell_positions.push_back(static_cast<uint32_t>(cells.size()));
      order_at_entry.push_back(order_index);
      cells.insert_probed(printed_key(netlist, key, printed), std::move(cell), probe);
      view_printed_tail(name, cells.at_index(cells.size() - 1).first);
    }
  }
  top.cells = std::move(cells);
}

HierName netname_name(std::string_view key, const Netname& netname, const std::optional<std::string>& separator) {
  HierName name;
  if (std::optional<std::string> scopename = usable_attribute(netname.attributes, "scopename")) {
    name = make_hier_name({*scopename}, key);
  } else if (std::optional<std::string> hdlname = usable_attribute(netname.attributes, "hdlname")) {
    name = hier_name_from_parts(split_name(*hdlname, " "));
  } else if (separator) {
    name = hier_name_from_parts(split_name(key, *separator));
  } else {
    name.name = own_name(key);
  }
  return name;
}

// Positions of the hierarchical names taken so far, by name: open addressing over the
// positions, each with its name's hash. Lives while the netnames are re-keyed.
class HierNameIndex {
 public:
  explicit HierNameIndex(size_t names) {
    size_t n = 64;
    while (n < names * 2) n *= 2;
    slots_.assign(n, Slot{});
  }

  // The position of `name` among `taken`, else `fresh`, which the caller then appends.
  uint32_t find_or_add(const HierName& name, const std::vector<NetlistWrapper::NamedNets>& taken, uint32_t fresh) {
    uint32_t hash = static_cast<uint32_t>(HierNameHash{}(name));
    size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.position == kEmpty) {
        slot = Slot{fresh, hash};
        return fresh;
      }
      if (slot.hash == hash && taken[slot.position].name == name) return slot.position;
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t position = kEmpty;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
};

// The netnames re-keyed by printed name (names that print alike merge), and the net ids
// of each hierarchical name.
Status<SimError> rekey_netnames(Netlist& netlist, Module& top, const std::optional<std::string>& separator,
                                ScopeTable& scopes, NetlistWrapper& w) {
  std::vector<HierName> names;
  names.reserve(top.netnames.size());
  bool as_keys = true;
  size_t bits = 0;
  for (const auto& [key, netname] : top.netnames) {
    names.push_back(netname_name(key, netname, separator));
    scopes.share(names.back().scope);
    as_keys = as_keys && prints_as(names.back(), key);
    bits += netname.bits.size();
  }
  if (bits > UINT32_MAX) throw std::bad_alloc();
  w.named_nets.reserve(bits);
  w.nets_by_hier_name.reserve(top.netnames.size());
  w.netname_nets.reserve(top.netnames.size());

  // When every name prints as its key, the map stays as it is and every name is new.
  OrderedMap<Netname> netnames;
  std::optional<HierNameIndex> hier_index;
  if (!as_keys) {
    netnames.reserve(top.netnames.size());
    hier_index.emplace(top.netnames.size());
  }
  std::string buffer;
  bool top_scope_seen = false;
  for (size_t i = 0; i < names.size(); ++i) {
    auto& [key, netname] = top.netnames.at_index(i);
    HierName& name = names[i];
    uint32_t begin = static_cast<uint32_t>(w.named_nets.size());
    if (auto failed = append_net_ids(netname.bits, w.named_nets)) return err(SimError::port(std::move(*failed)));
    uint32_t size = static_cast<uint32_t>(w.named_nets.size()) - begin;
    for (uint32_t n = begin; n < begin + size; ++n) w.max_net_id = std::max(w.max_net_id, w.named_nets[n]);
    if (!name.scope.empty() || !top_scope_seen) w.scopes.insert(name.scope.parts());
    top_scope_seen |= name.scope.empty();

    if (as_keys) {
      view_printed_tail(name, key);
      w.netname_nets.push_back(static_cast<uint32_t>(i));
      w.nets_by_hier_name.push_back(NetlistWrapper::NamedNets{std::move(name), begin, size});
      continue;
    }
    std::string_view printed = printed_form(name, buffer);
    auto probe = netnames.probe(printed);
    int64_t entry = probe.index;
    if (entry < 0) {
      entry = static_cast<int64_t>(netnames.size());
      netnames.insert_probed(printed_key(netlist, key, printed), std::move(netname), probe);
      w.netname_nets.push_back(0);
    } else {
      netnames.at_index(static_cast<size_t>(entry)).second = std::move(netname);
    }
    view_printed_tail(name, netnames.at_index(static_cast<size_t>(entry)).first);
    uint32_t fresh = static_cast<uint32_t>(w.nets_by_hier_name.size());
    uint32_t position = hier_index->find_or_add(name, w.nets_by_hier_name, fresh);
    if (position == fresh) {
      w.nets_by_hier_name.push_back(NetlistWrapper::NamedNets{std::move(name), begin, size});
    } else {
      // The name's earlier nets stay behind in named_nets, unread: names given twice are rare.
      w.nets_by_hier_name[position].begin = begin;
      w.nets_by_hier_name[position].size = size;
    }
    w.netname_nets[static_cast<size_t>(entry)] = position;
  }
  if (!as_keys) top.netnames = std::move(netnames);
  return ok_status<SimError>();
}

}  // namespace

Result<TopCellOrder, SimError> order_top_cells(const Netlist& netlist, std::optional<std::string> top_module,
                                               const TopoOrder& topo) {
  std::optional<std::string> top_name = find_top_module(netlist, std::move(top_module));
  if (!top_name) return err(SimError::top_module());
  auto listed = topo.find(*top_name);
  if (listed == topo.end()) return err(SimError::top_module());
  std::vector<uint32_t> cells = topological_indices(netlist.modules.find(*top_name)->cells, listed->second);
  return TopCellOrder{std::move(*top_name), std::move(cells)};
}

Result<NetlistWrapper, SimError> build_netlist_wrapper(Netlist netlist, TopCellOrder order,
                                                       std::optional<std::string> hierarchy_separator) {
  NetlistWrapper w;
  Module* top = netlist.modules.find(order.top_module);
  if (top == nullptr) missing_key(order.top_module);
  std::vector<uint32_t> regular = take_scope_cells(top->cells, order.cells, w);
  std::vector<uint32_t>().swap(order.cells);
  ScopeTable scopes;
  rekey_cells(netlist, *top, regular, hierarchy_separator, scopes, w);
  if (auto named = rekey_netnames(netlist, *top, hierarchy_separator, scopes, w); !named.ok())
    return err(std::move(named).error());

  w.netlist = std::move(netlist);
  w.top_module = std::move(order.top_module);
  return w;
}

Result<NetlistWrapper, SimError> build_netlist_wrapper(Netlist netlist,
                                                       std::optional<std::string> top_module,
                                                       const TopoOrder& topo,
                                                       std::optional<std::string> hierarchy_separator) {
  auto order = order_top_cells(netlist, std::move(top_module), topo);
  if (!order.ok()) return err(std::move(order).error());
  return build_netlist_wrapper(std::move(netlist), std::move(order).value(), std::move(hierarchy_separator));
}

const Module& top_module_of(const NetlistWrapper& wrapper) {
  const Module* top = wrapper.netlist.modules.find(wrapper.top_module);
  if (top == nullptr) missing_key(wrapper.top_module);
  return *top;
}

const Cell& cell_record(const NetlistWrapper& wrapper, size_t i) {
  uint32_t position = wrapper.cell_positions[i];
  if (position & kShadowedCell) return wrapper.shadowed_cells[position & ~kShadowedCell];
  return top_module_of(wrapper).cells.at_index(position).second;
}

std::optional<std::span<const NetId>> NetlistWrapper::nets_by_name(std::string_view name) const {
  const Module* top = netlist.modules.find(top_module);
  if (top == nullptr) return std::nullopt;
  int64_t entry = top->netnames.index_of(name);
  if (entry < 0) return std::nullopt;
  return nets_of(nets_by_hier_name[netname_nets[static_cast<size_t>(entry)]]);
}

const Cell* get_cell(const NetlistWrapper& wrapper, const HierName& name) {
  return top_module_of(wrapper).cells.find(format_hier_name(name));
}

}  // namespace tesvori
