// netlist_wrapper.cpp: builds the simulation view of a netlist's top module.
#include "core/netlist_wrapper.h"

#include <algorithm>
#include <cstdint>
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

size_t utf8_char_length(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Splits at every non-overlapping occurrence of `separator`, left to right; always at
// least one part. An empty separator matches before every character and at the end
// ('ab' gives '', 'a', 'b', '').
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  if (separator.empty()) {
    parts.push_back(text.substr(0, 0));
    size_t i = 0;
    while (i < text.size()) {
      size_t n = std::min(utf8_char_length(static_cast<uint8_t>(text[i])), text.size() - i);
      parts.push_back(text.substr(i, n));
      i += n;
    }
    parts.push_back(text.substr(text.size(), 0));
    return parts;
  }
  size_t start = 0;
  for (;;) {
    size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) break;
    parts.push_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string> to_strings(const std::vector<std::string_view>& parts, size_t count) {
  return std::vector<std::string>(parts.begin(), parts.begin() + static_cast<ptrdiff_t>(count));
}

// make_hier_name over all parts but the last, which is the local name.
HierName name_from_parts(const std::vector<std::string_view>& parts) {
  std::vector<std::string_view> scope(parts.begin(), parts.end() - 1);
  return make_hier_name(scope, parts.back());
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
std::vector<size_t> topological_indices(const OrderedMap<Cell>& cells, const std::vector<std::string>& listed) {
  std::vector<size_t> order;
  order.reserve(cells.size());
  std::vector<bool> placed(cells.size(), false);
  for (const std::string& name : listed) {
    int64_t index = cells.index_of(name);
    if (index < 0 || placed[static_cast<size_t>(index)]) continue;
    placed[static_cast<size_t>(index)] = true;
    order.push_back(static_cast<size_t>(index));
  }
  for (size_t i = 0; i < cells.size(); ++i)
    if (!placed[i]) order.push_back(i);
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
std::vector<size_t> take_scope_cells(const OrderedMap<Cell>& cells, const std::vector<size_t>& order,
                                     NetlistWrapper& w) {
  std::vector<size_t> regular;
  regular.reserve(order.size());
  for (size_t index : order) {
    const auto& [key, cell] = cells.at_index(index);
    if (cell.type != kScopeInfoType) {
      regular.push_back(index);
      continue;
    }
    if (std::optional<std::string> hdlname = usable_attribute(cell.attributes, "hdlname")) {
      std::vector<std::string_view> parts = split_at(*hdlname, " ");
      w.scopes.insert(to_strings(parts, parts.size()));
    } else {
      w.scopes.insert(std::vector<std::string>{key.str()});
    }
  }
  return regular;
}

HierName cell_name(std::string_view key, const Cell& cell, const std::optional<std::string>& separator,
                   NetlistWrapper& w) {
  HierName name;
  if (std::optional<std::string> scopename = usable_attribute(cell.attributes, "scopename")) {
    name = make_hier_name({*scopename}, key);
  } else if (separator) {
    std::vector<std::string_view> parts = split_at(key, *separator);
    w.scopes.insert(to_strings(parts, parts.size() - 1));
    name = name_from_parts(parts);
  } else {
    name.name = strip_whitespace(key);
  }
  return name;
}

// The key under its printed name: the old key itself when the name prints as it reads (no
// white space, no separator), else a text kept in the netlist's arena.
Text printed_key(Netlist& netlist, Text& key, std::string_view printed) {
  if (key == printed) return std::move(key);
  return netlist.keep(printed);
}

// The cells move, in `regular`'s order, into a map keyed by printed name. A cell whose
// name prints like an earlier one's takes that entry; the earlier record moves aside.
void rekey_cells(Netlist& netlist, Module& top, const std::vector<size_t>& regular,
                 const std::optional<std::string>& separator, NetlistWrapper& w) {
  OrderedMap<Cell> cells;
  cells.reserve(regular.size());
  std::vector<uint32_t> order_at_entry;  // which cell_order entry each map entry holds
  order_at_entry.reserve(regular.size());
  w.cell_order.reserve(regular.size());
  w.cell_positions.reserve(regular.size());
  for (size_t index : regular) {
    auto& [key, cell] = *(top.cells.begin() + static_cast<ptrdiff_t>(index));
    HierName name = cell_name(key, cell, separator, w);
    std::string printed = format_hier_name(name);
    uint32_t order_index = static_cast<uint32_t>(w.cell_order.size());
    if (int64_t found = cells.index_of(printed); found >= 0) {
      size_t entry = static_cast<size_t>(found);
      Cell* taken = &cells.at_index(entry).second;
      w.cell_positions[order_at_entry[entry]] = kShadowedCell | static_cast<uint32_t>(w.shadowed_cells.size());
      w.shadowed_cells.push_back(std::move(*taken));
      *taken = std::move(cell);
      order_at_entry[entry] = order_index;
      w.cell_positions.push_back(static_cast<uint32_t>(entry));
    } else {
      w.cell_positions.push_back(static_cast<uint32_t>(cells.size()));
      order_at_entry.push_back(order_index);
      cells.insert_or_assign(printed_key(netlist, key, printed), std::move(cell));
    }
    w.cell_order.push_back(std::move(name));
  }
  top.cells = std::move(cells);
}

HierName netname_name(std::string_view key, const Netname& netname, const std::optional<std::string>& separator) {
  HierName name;
  if (std::optional<std::string> scopename = usable_attribute(netname.attributes, "scopename")) {
    name = make_hier_name({*scopename}, key);
  } else if (std::optional<std::string> hdlname = usable_attribute(netname.attributes, "hdlname")) {
    name = name_from_parts(split_at(*hdlname, " "));
  } else if (separator) {
    name = name_from_parts(split_at(key, *separator));
  } else {
    name.name = strip_whitespace(key);
  }
  return name;
}

// The netnames re-keyed by printed name (names that print alike merge), and the net ids
// of each hierarchical name.
Status<SimError> rekey_netnames(Netlist& netlist, Module& top, const std::optional<std::string>& separator,
                                NetlistWrapper& w) {
  OrderedMap<Netname> netnames;
  netnames.reserve(top.netnames.size());
  w.nets_by_hier_name.reserve(top.netnames.size());
  for (auto& [key, netname] : top.netnames) {
    HierName name = netname_name(key, netname, separator);
    auto nets = bits_to_net_ids(netname.bits);
    if (!nets.ok()) return err(SimError::port(std::move(nets).error()));
    for (NetId net : *nets) w.max_net_id = std::max(w.max_net_id, net);

    netnames.insert_or_assign(printed_key(netlist, key, format_hier_name(name)), std::move(netname));
    w.nets_by_hier_name.insert_or_assign(std::move(name), std::move(nets).value());
  }
  top.netnames = std::move(netnames);
  return ok_status<SimError>();
}

// The printed-name map of the nets, keyed by views of the netnames' own keys, and the
// scopes that the nets' names hold.
void index_printed_net_names(const Module& top, NetlistWrapper& w) {
  w.nets_by_name.reserve(w.nets_by_hier_name.size());
  for (const auto& [name, nets] : w.nets_by_hier_name) {
    int64_t entry = top.netnames.index_of(format_hier_name(name));
    if (entry < 0) missing_key(format_hier_name(name));
    w.nets_by_name.insert_or_assign(std::string_view(top.netnames.at_index(static_cast<size_t>(entry)).first), nets);
    w.scopes.insert(name.scope);
  }
}

}  // namespace

Result<NetlistWrapper, SimError> build_netlist_wrapper(Netlist netlist,
                                                       std::optional<std::string> top_module,
                                                       TopoOrder topo,
                                                       std::optional<std::string> hierarchy_separator) {
  std::optional<std::string> top_name = find_top_module(netlist, std::move(top_module));
  if (!top_name) return err(SimError::top_module());
  auto listed = topo.find(*top_name);
  if (listed == topo.end()) return err(SimError::top_module());

  NetlistWrapper w;
  Module& top = *netlist.modules.find(*top_name);
  std::vector<size_t> regular = take_scope_cells(top.cells, topological_indices(top.cells, listed->second), w);
  rekey_cells(netlist, top, regular, hierarchy_separator, w);
  if (auto named = rekey_netnames(netlist, top, hierarchy_separator, w); !named.ok())
    return err(std::move(named).error());
  index_printed_net_names(top, w);

  w.netlist = std::move(netlist);
  w.top_module = std::move(*top_name);
  return w;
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

const Cell* get_cell(const NetlistWrapper& wrapper, const HierName& name) {
  return top_module_of(wrapper).cells.find(format_hier_name(name));
}

}  // namespace tesvori
