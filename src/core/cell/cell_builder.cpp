// cell_builder.cpp: netlist cell -> ConnectionMap/ParameterMap -> mapping -> constructor.
#include "core/cell/cell_builder.h"

#include <string>

#include "core/cell/cell_constructor.h"
#include "core/cell/cell_registry.h"
#include "core/internal_failure.h"

namespace tesvori {
namespace {

// Renames the connection ports through the entry's port map. Two ports renamed alike:
// the one whose old name sorts later wins, which is what inserting in key order gives.
ConnectionMap rename_ports(const ConnectionMap& connections,
                           const std::unordered_map<std::string, std::string>& port_map) {
  ConnectionMap renamed;
  for (const auto& [port, nets] : connections) {
    auto it = port_map.find(port);
    if (it == port_map.end()) missing_key(port);
    renamed.insert_or_assign(it->second, nets);
  }
  return renamed;
}

}  // namespace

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
    if (v > UINT32_MAX) return std::nullopt;  // leading zeros never get here
  }
  return static_cast<uint32_t>(v);
}

Result<SimCell, SimError> build_sim_cell(const NetlistWrapper& wrapper, size_t index,
                                         const CellMapping* mapping, CellPool& pool) {
  if (index >= wrapper.cell_positions.size())
    return err(SimError::missing_cell(format_hier_name(wrapper.cell_order.at(index))));
  const Cell& cell = cell_record(wrapper, index);

  // Connections first: an "x" or "z" ends the build before anything is printed.
  ConnectionMap connections;
  for (const auto& [port, bits] : cell.connections) {
    auto nets = bits_to_net_ids(bits);
    if (!nets.ok()) return err(SimError::port(std::move(nets).error()));
    connections.insert_or_assign(port.str(), std::move(nets).value());
  }

  ParameterMap parameters;
  for (const auto& [name, value] : cell.parameters) {
    if (auto converted = convert_parameter(value)) {
      parameters.insert_or_assign(name.str(), *converted);
    } else {
      write_stdout_line("Ignoring parameter `" + name + "=" + debug_attribute_val(value) + "`");
    }
  }

  if (debug_enabled()) write_stdout_line("Parsing cell `" + cell.type + "`");

  std::string_view registry_key = cell.type;
  const CellMapEntry* entry = nullptr;
  if (mapping != nullptr && !mapping->empty()) {
    auto it = mapping->find(cell.type.str());
    if (it != mapping->end()) entry = &it->second;
  }
  if (entry != nullptr) {
    registry_key = entry->replacement_type;
    if (entry->port_map) connections = rename_ports(connections, *entry->port_map);
  }

  CellConstructor constructor = lookup_cell_constructor(registry_key);
  if (constructor == nullptr) return err(SimError::cell({CellError::Kind::Unsupported, std::string(registry_key)}));

  CellInputs inputs{connections, parameters, &cell.parameters, pool};
  auto built = constructor(inputs);
  if (!built.ok()) return err(SimError::cell(std::move(built).error()));
  return std::move(built).value();
}

}  // namespace tesvori
