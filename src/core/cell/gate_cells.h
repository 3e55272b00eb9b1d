// gate_cells.h: the logic functions of the Yosys gate kinds ($_AND_ ... $_SDFF_PP0_),
// one per kind and named after it, for the evaluation pass.
#pragma once

#include "core/cell/single_bit_cell.h"
#include "core/net_id.h"

namespace tesvori::logic {

// Written for B = Bit and B = Lanes alike, as the standard cells' functions are.

template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateBuf(B a) { return a; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateNot(B a) { return a ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateAnd(B a, B b) { return a & b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateAndnot(B a, B b) { return a & (b ^ 1); }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateNand(B a, B b) { return (a & b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateNor(B a, B b) { return (a | b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateOr(B a, B b) { return a | b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateOrnot(B a, B b) { return a | (b ^ 1); }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateXnor(B a, B b) { return (a ^ b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateXor(B a, B b) { return a ^ b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateAoi3(B a, B b, B c) { return ((a & b) | c) ^ 1; }
// Select without a branch: a mispredicted select costs more than the whole cell.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateMux(B a, B b, B s) { return (a & (s ^ 1)) | (b & s); }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateNmux(B a, B b, B s) { return GateMux(a, b, s) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateOai3(B a, B b, B c) { return ((a | b) & c) ^ 1; }

// The flip-flops' next states at a rising clock edge. The synchronous reset is active at
// 1 and loads 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateDffP(B d) { return d; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B GateSdffPp0(B r, B d) { return d & (r ^ 1); }

}  // namespace tesvori::logic
