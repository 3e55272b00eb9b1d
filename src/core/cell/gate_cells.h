// gate_cells.h: the logic functions of the Yosys gate kinds ($_AND_ ... $_SDFF_PP0_),
// one per kind and named after it, for the evaluation pass.
#pragma once

#include "core/cell/single_bit_cell.h"
#include "core/net_id.h"

namespace tesvori::logic {

TESVORI_ALWAYS_INLINE constexpr Bit GateBuf(Bit a) { return a; }
TESVORI_ALWAYS_INLINE constexpr Bit GateNot(Bit a) { return a ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit GateAnd(Bit a, Bit b) { return a & b; }
TESVORI_ALWAYS_INLINE constexpr Bit GateAndnot(Bit a, Bit b) { return a & (b ^ 1); }
TESVORI_ALWAYS_INLINE constexpr Bit GateNand(Bit a, Bit b) { return (a & b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit GateNor(Bit a, Bit b) { return (a | b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit GateOr(Bit a, Bit b) { return a | b; }
TESVORI_ALWAYS_INLINE constexpr Bit GateOrnot(Bit a, Bit b) { return a | (b ^ 1); }
TESVORI_ALWAYS_INLINE constexpr Bit GateXnor(Bit a, Bit b) { return (a ^ b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit GateXor(Bit a, Bit b) { return a ^ b; }
TESVORI_ALWAYS_INLINE constexpr Bit GateAoi3(Bit a, Bit b, Bit c) { return ((a & b) | c) ^ 1; }
// Select without a branch: a mispredicted select costs more than the whole cell.
TESVORI_ALWAYS_INLINE constexpr Bit GateMux(Bit a, Bit b, Bit s) { return (a & (s ^ 1)) | (b & s); }
TESVORI_ALWAYS_INLINE constexpr Bit GateNmux(Bit a, Bit b, Bit s) { return GateMux(a, b, s) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit GateOai3(Bit a, Bit b, Bit c) { return ((a | b) & c) ^ 1; }

// The flip-flops' next states at a rising clock edge. The synchronous reset is active at
// 1 and loads 0.
TESVORI_ALWAYS_INLINE constexpr Bit GateDffP(Bit d) { return d; }
TESVORI_ALWAYS_INLINE constexpr Bit GateSdffPp0(Bit r, Bit d) { return d & (r ^ 1); }

}  // namespace tesvori::logic
