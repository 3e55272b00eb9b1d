// cell_builder.h: turns the top module's netlist cells into simulation cells, through
// the user's cell mapping and the cell-kind registry.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cell/cell_constructor.h"
#include "core/cell/sim_cell.h"
#include "core/netlist.h"
#include "core/netlist_wrapper.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// What a netlist cell type is built as instead: a registered type and, optionally, new
// names for the cell's connection ports (netlist port -> registered port).
struct CellMapEntry {
  std::string replacement_type;
  std::optional<std::unordered_map<std::string, std::string>> port_map;
};

using CellMapping = std::unordered_map<std::string, CellMapEntry>;

// Converts a parameter value to 32 bits: numbers as they are, texts as binary numbers
// (empty is 0, one leading "+" allowed). Gives nothing for every other text.
std::optional<uint32_t> convert_parameter(const AttributeVal& value);

// What build_sim_cell keeps from one cell to the next of a build: the room of the flat
// inputs, TESVORI_DEBUG as read when the build began, and what the last cell type was
// built with (cell types repeat).
struct CellBuildScratch {
  bool debug = debug_enabled();
  CellConnections connections;
  CellParameters parameters;
  std::vector<NetId> port_nets;
  std::string last_type;
  const CellMapping* last_mapping = nullptr;
  const CellMapEntry* last_entry = nullptr;
  CellConstructor last_constructor = nullptr;
};

// Builds entry `index` of the wrapper's cell order from its own netlist record. Prints
// "Ignoring parameter" lines and, under TESVORI_DEBUG, "Parsing cell" lines to standard
// output. Word-level kinds put their net lists into `pool`. Once `scratch` has room,
// allocates nothing of its own for a cell that prints nothing and whose ports the
// mapping does not rename.
Result<SimCell, SimError> build_sim_cell(const NetlistWrapper& wrapper, size_t index,
                                         const CellMapping* mapping, CellPool& pool,
                                         CellBuildScratch& scratch);

}  // namespace tesvori
