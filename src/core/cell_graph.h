// cell_graph.h: the top module's connectivity: one node per cell plus "$input" and
// "$output", an edge from every driver of a net to every user of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/hier_name.h"
#include "core/netlist.h"
#include "core/netlist_wrapper.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

struct CellGraphNode {
  std::string rtlid;             // the printed name
  const Cell* cell = nullptr;    // the netlist cell printed so, if any
  std::optional<std::string> src;  // the cell's "src" attribute text, if any
};

struct CellGraphEdge {
  uint32_t source = 0;
  uint32_t target = 0;
  NetId net = 0;
  // The last connection, in the cell's connection order, whose bits hold the net; null
  // where the node is no cell.
  const Text* driver_port = nullptr;
  const Text* user_port = nullptr;
};

struct CellGraph {
  std::vector<CellGraphNode> nodes;  // 0 "$input", 1 "$output", then the cell order
  std::vector<CellGraphEdge> edges;  // nets ascending; per net drivers x users
};

// Fails with Direction "X"/"Z" for such bits in the top module's ports or in the cells'
// directed connections (and in any connection of a cell at either end of an edge), and
// with Direction "inout" for an inout cell connection.
// The graph points into the wrapper, which must outlive it.
Result<CellGraph, PortError> build_cell_graph(const NetlistWrapper& wrapper);
Result<CellGraph, PortError> build_cell_graph(const NetlistWrapper&& wrapper) = delete;

}  // namespace tesvori
