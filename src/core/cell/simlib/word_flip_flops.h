// word_flip_flops.h: the word-level registers $dff, $aldff and $adffe.
//
// Records (D and Q spans as in word_access.h: D in the A slot, Q in the Y slot):
//   Dff:   slots[0..1] D, slots[4..5] Q, slots[6] CLK.
//   Aldff: slots[0..1] D, slots[2..3] AD, slots[4..5] Q, slots[6] CLK, slots[7] ALOAD.
//   Adffe: slots[0..1] D, slots[2..3] reset bits (pool offset, number of bits kept), slots[4..5] Q,
//          slots[6] CLK, slots[7] ARST, slots[8] EN, slots[9] number of Q bits a reset writes,
//          min(WIDTH, |Q|). The reset bits are packed 32 to a pool word, bit 0 first,
//          and only the first min(WIDTH, |Q|, bits given) are kept: the rest are 0.
//   flags: kFlagClkPolarity, kFlagEnPolarity, kFlagArstPolarity / kFlagAloadPolarity,
//          kShapeRunY for Q.
//   state: kStatePrevClk, kStatePrevAsync (ARST or ALOAD).
//
// The data inputs D, AD and EN are sampled as they stood when the evaluation pass began,
// so that the order of the registers within a pass cannot matter; CLK, ARST and ALOAD
// are read as they are now. Every source bit is read before the first bit of Q is
// written (a shift register's D holds its own Q bits).
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/cell/cell_kind.h"

namespace tesvori::word {

inline constexpr int kSlotD = 0;
inline constexpr int kSlotAd = 2;
inline constexpr int kSlotResetBits = 2;
inline constexpr int kSlotQ = 4;
inline constexpr int kSlotClk = 6;
inline constexpr int kSlotAsync = 7;  // ARST or ALOAD
inline constexpr int kSlotEn = 8;
inline constexpr int kSlotResetCount = 9;

// What a register does when it is evaluated, from the levels it reads and its edge
// memory: its rule acts on it, and so does the schedule that decides before a pass which
// registers act in it. EN counts only for Adffe, and only at a clock edge under an
// inactive ARST.
enum class RegisterLoad : uint8_t { None, D, Ad, ResetValue };
struct RegisterLevels {
  Bit clk = 0, async = 0, en = 0;  // CLK; ARST or ALOAD; EN as the pass began
  Bit prev_clk = 0, prev_async = 0;
};
inline RegisterLoad register_load(CellKind kind, uint8_t flags, const RegisterLevels& l) {
  const bool clock_edge = l.clk == ((flags & kFlagClkPolarity) != 0) && l.clk != l.prev_clk;
  // kFlagAloadPolarity and kFlagArstPolarity share one bit.
  const bool async_active = l.async == ((flags & kFlagArstPolarity) != 0);
  switch (kind) {
    case CellKind::Aldff:
      if (!clock_edge && !(async_active && l.async != l.prev_async)) return RegisterLoad::None;
      return async_active ? RegisterLoad::Ad : RegisterLoad::D;
    case CellKind::Adffe:
      if (async_active) return clock_edge || l.async != l.prev_async ? RegisterLoad::ResetValue : RegisterLoad::None;
      return clock_edge && l.en == ((flags & kFlagEnPolarity) != 0) ? RegisterLoad::D : RegisterLoad::None;
    default:  // Dff
      return clock_edge ? RegisterLoad::D : RegisterLoad::None;
  }
}

void eval_dff(SimCell& c, EvalContext& ctx);
void eval_aldff(SimCell& c, EvalContext& ctx);
void eval_adffe(SimCell& c, EvalContext& ctx);

// The edge memory after the design's reset: every clock, load and reset input taken as
// inactive.
void reset_flip_flop_memory(SimCell& c);

}  // namespace tesvori::word
