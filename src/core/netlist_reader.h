// netlist_reader.h: parse_netlist, the reader of Yosys JSON netlists.
#pragma once

#include <string>
#include <string_view>

#include "core/netlist.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// Reads a whole netlist file. The first fault ends the reading with one ReadError: its
// message and the position of the fault (line from 1, column in bytes); no partial
// netlist is returned. Never reads outside `bytes`, whatever they hold.
Result<Netlist, ReadError> parse_netlist(std::string_view bytes);

// parse_netlist(bytes), giving the input's memory back to the OS as the reading moves past
// it (for inputs of 64 MiB and more); `bytes` is left empty and freed, whatever the outcome.
Result<Netlist, ReadError> parse_netlist_releasing(std::string& bytes);

}  // namespace tesvori
