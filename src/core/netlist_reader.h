// netlist_reader.h: parse_netlist, the reader of Yosys JSON netlists.
#pragma once

#include <string_view>

#include "core/netlist.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// Reads a whole netlist file. The first fault ends the reading with one ReadError: its
// message and the position of the fault (line from 1, column in bytes); no partial
// netlist is returned. Never reads outside `bytes`, whatever they hold.
Result<Netlist, ReadError> parse_netlist(std::string_view bytes);

}  // namespace tesvori
