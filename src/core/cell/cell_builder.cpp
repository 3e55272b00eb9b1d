// cell_builder.cpp: netlist cell -> flat connections and parameters -> mapping -> constructor.
#include "core/cell/cell_builder.h"

#include <string>

#include "core/cell/cell_constructor.h"
#include "core/cell/cell_registry.h"
#include "core/internal_failure.h"

namespace tesvori {
namespace {

// Renames the connection ports through the entry's port map.
void rename_ports(CellConnections& connections, const std::unordered_map<std::string, std::string>& port_map) {
  // Each port must appear in the entry's port map; a port that does not is handed to missing_key
  // rather than kept under its own name.
  connections.rename([&](std::string_view port) -> std::string_view {
    auto it = port_map.find(std::string(port));
    if (it == port_map.end()) missing_key(std::string(port));
    return it->second;
  });
}

}  // namespace

// Numbers pass through unchanged; strings are read as binary digits after an optional leading '+'.
// For example, "+101" gives 5, "" gives 0, and "-1", "2" or a lone sign give nullopt.
std::optional<uint32_t> convert_parameter(const AttributeVal& value) {
  if (!value.is_string) return value.number;
  std::string_view text = value.text;
  if (text.empty()) return 0u;
  if (text == "+" || text == "-") return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  uint64_t v = 0;
  for (char c : text) {
    if (c != '0' && c != '1') return std::nullopt;
    v = (v << 1) | static_cast<uint64_t>(c - '0');
    // The check runs after every digit, so v never exceeds 33 bits and the shift cannot overflow;
    // the 33rd significant one makes the value too large.
    if (v > UINT32_MAX) return std::nullopt;  // leading zeros never get here
  }
  return static_cast<uint32_t>(v);
}

Result<SimCell, SimError> build_sim_cell(const NetlistWrapper& wrapper, size_t index,
                                         const CellMapping* mapping, CellPool& pool,
                                         CellBuildScratch& scratch) {
  if (index >= wrapper.cell_positions.size())
    return err(SimError::missing_cell(format_hier_name(wrapper.cell_order.at(index))));
  const Cell& cell = cell_record(wrapper, index);

  // Connections first: an "x" or "z" ends the build before anything is printed.
  CellConnections& connections = scratch.connections;
  connections.clear();
  // scratch is reused from cell to cell, so both maps are cleared first; otherwise a previous
  // cell's ports and parameters would leak into this one.
  for (const auto& [port, bits] : cell.connections) {
    scratch.port_nets.clear();
    if (auto failed = append_net_ids(bits, scratch.port_nets)) return err(SimError::port(std::move(*failed)));
    connections.insert_or_assign(port, scratch.port_nets);
  }

  CellParameters& parameters = scratch.parameters;
  parameters.clear();
  // A parameter that does not convert is reported and dropped, and the build goes on without it.
  for (const auto& [name, value] : cell.parameters) {
    if (auto converted = convert_parameter(value)) {
      parameters.insert_or_assign(name, *converted);
    } else {
      write_stdout_line("Ignoring parameter `" + name + "=" + debug_attribute_val(value) + "`");
    }
  }

  if (scratch.debug) write_stdout_line("Parsing cell `" + cell.type + "`");

  // A type seen last time needs neither the mapping nor the registry again.
  if (mapping != scratch.last_mapping || cell.type != scratch.last_type || scratch.last_constructor == nullptr) {
    const CellMapEntry* entry = nullptr;
    if (mapping != nullptr && !mapping->empty()) {
      auto it = mapping->find(cell.type.str());
      if (it != mapping->end()) entry = &it->second;
    }
    scratch.last_type.assign(cell.type.view());
    scratch.last_mapping = mapping;
    scratch.last_entry = entry;
    scratch.last_constructor =
        lookup_cell_constructor(entry != nullptr ? std::string_view(entry->replacement_type) : cell.type);
  }
  const CellMapEntry* entry = scratch.last_entry;
  // Renaming happens on every build, cached or not, because the connections are rebuilt each time.
  if (entry != nullptr && entry->port_map) rename_ports(connections, *entry->port_map);

  // The unsupported type is reported under the replacement name when a mapping entry applies.
  if (scratch.last_constructor == nullptr) {
    std::string registry_key = entry != nullptr ? entry->replacement_type : cell.type.str();
    return err(SimError::cell({CellError::Kind::Unsupported, std::move(registry_key)}));
  }

  // The raw netlist parameters go along as well, including any that were dropped above.
  CellInputs inputs{connections, parameters, &cell.parameters, pool, scratch.debug};
  auto built = scratch.last_constructor(inputs);
  if (!built.ok()) return err(SimError::cell(std::move(built).error()));
  return std::move(built).value();
}

}  // namespace tesvori
