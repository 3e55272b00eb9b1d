// topo_order.h: the topological-order file (Yosys `torder` output) as a map from module
// name to its cell names in file order.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesvori {

// Cell lists keep duplicates and names that match no cell; the wrapper sorts them out.
// The names view the text they were read from.
using TopoOrder = std::unordered_map<std::string, std::vector<std::string_view>>;

// Reads "module NAME" and "cell NAME" lines; every other line is ignored. Never fails.
// The order views `text`, which must outlive it.
TopoOrder parse_topo_order(std::string_view text);
TopoOrder parse_topo_order(std::string&& text) = delete;

}  // namespace tesvori
