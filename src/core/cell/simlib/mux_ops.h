// mux_ops.h: $mux, $pmux and $bmux.
//
// Records (A, B, Y as in word_access.h; kShapeRunA/B/Y as there):
//   Mux:  slots[0..1] A, slots[2..3] B, slots[4..5] Y, slots[6] S (its first net), slots[7..9] the first
//         nets of A, B and Y where they are runs, or for A and B the positions naming
//         net 1 where they are constant lists (kShapeConstA/B, word_access.h).
//         kShapeFast: |A|, |B| and |Y| at most 64.
//   Pmux: slots[0..1] A, slots[2..3] B, slots[4..5] Y, slots[6..7] S (span), slots[8..9] the
//         first nets of B and Y where they are runs.
//   Bmux: slots[0..1] A, slots[2..3] empty, slots[4..5] Y, slots[6..7] S (span).
//         kShapeFast (both): |S| and |Y| at most 64.
//
// Every source bit is read before the first output bit is written, so an output that is
// also a source does not feed this evaluation.
//   Mux writes the first min(|source|, |Y|) bits of Y from B (S = 1) or A (S = 0).
//   Pmux selects with the highest 1 of S, at any width of S: slice k of B (bits k * |Y|
//   up) into all of Y; with S all 0, the first min(|A|, |Y|) bits of A.
//   Bmux writes slice S (bits S * |Y| up) of A, S read at any width, into all of Y.
// A slice that runs past the end of its list reads 0 there.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

inline constexpr int kSlotMuxS = 6;   // Mux: one net
inline constexpr int kSlotMuxFirst = 7;  // Mux: first nets of A, B, Y in slots[7], slots[8], slots[9]
inline constexpr int kSlotSelS = 6;   // Pmux, Bmux: span slots[6], slots[7]
inline constexpr int kSlotPmuxFirstB = 8;
inline constexpr int kSlotPmuxFirstY = 9;

void eval_mux(SimCell& c, EvalContext& ctx);
void eval_pmux(SimCell& c, EvalContext& ctx);
void eval_bmux(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
