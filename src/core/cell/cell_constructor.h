// cell_constructor.h: the contract every cell kind's constructor follows: its inputs,
// the required and optional lookups, and the debug dump of its connections.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell/sim_cell.h"
#include "core/netlist.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// Port name -> net list (least significant first); std::map's byte order puts a name
// that is a prefix of another first, which the debug dump relies on.
using ConnectionMap = std::map<std::string, std::vector<NetId>, std::less<>>;
// Parameter name -> value, for the parameters that converted to unsigned 32 bits.
using ParameterMap = std::map<std::string, uint32_t, std::less<>>;

// What a constructor is given. `raw_parameters` are the netlist cell's own parameter
// values (texts included), for the one kind whose reset value may be wider than 32
// bits; `pool` receives the net lists of word-level kinds.
struct CellInputs {
  const ConnectionMap& connections;
  const ParameterMap& parameters;
  const OrderedMap<AttributeVal>* raw_parameters;
  CellPool& pool;
};

using CellConstructor = Result<SimCell, CellError> (*)(const CellInputs&);

// True when TESVORI_DEBUG is set to valid UTF-8 text (the empty text included). Read
// afresh at every call.
bool debug_enabled();

// Writes one line and a line feed to standard output (file descriptor 1) and flushes;
// a failed write ends the call with InternalFailure.
void write_stdout_line(std::string_view line);

// Writes "Parsing connections: " and the multi-line dump of the map to standard output
// (file descriptor 1), flushed.
void print_connections(const ConnectionMap& connections);
// The dump's text, without the prefix and the final line feed.
std::string format_connections(const ConnectionMap& connections);

// Lookups that end the call with InternalFailure when a required entry is missing or a
// net port is empty.
uint32_t required_parameter(const CellInputs& in, std::string_view name);
uint32_t optional_parameter(const CellInputs& in, std::string_view name);  // 0 when absent
bool required_flag(const CellInputs& in, std::string_view name);            // value != 0
bool optional_flag(const CellInputs& in, std::string_view name);
const std::vector<NetId>& required_port(const CellInputs& in, std::string_view name);
NetId required_net(const CellInputs& in, std::string_view name);  // first bit of the port
// The optional output Y of single-output single-bit kinds: net 0 when absent.
NetId optional_output_net(const CellInputs& in, std::string_view name);
// Copies a port's whole net list into the pool.
NetSpan required_net_list(const CellInputs& in, std::string_view name);

}  // namespace tesvori
