// netlist_writer.h: writes netlist records back as compact Yosys-style JSON.
#pragma once

#include <string>

#include "core/netlist.h"

namespace tesvori {

// One line, no whitespace, every field in declared order with defaults included;
// parse_netlist of the text gives equal records.
std::string netlist_to_json(const Netlist& netlist);

}  // namespace tesvori
