// net_id.h: net indices and logic values shared by every layer of the simulator.
#pragma once

#include <cstdint>

namespace tesvori {

// Index of a net of the top module. Nets 0 and 1 are the constant nets; netlist
// bit numbers 2 and up are used unchanged.
using NetId = uint32_t;

inline constexpr NetId kConst0Net = 0;
inline constexpr NetId kConst1Net = 1;

// One two-valued logic level, always 0 or 1, kept in one byte.
using Bit = uint8_t;

}  // namespace tesvori
