// bool_ops.h: $and, $or, $xor, $not and $pos.
//
// Record: the operator record of word_operator.h (Not and Pos leave B empty);
// kFlagSigned from A_SIGNED or B_SIGNED ($not and $pos: A_SIGNED, which they require).
//
// The operands are extended (from their top bit when signed) or cut to |Y| bits and
// combined bit by bit.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

void eval_and(SimCell& c, EvalContext& ctx);
void eval_or(SimCell& c, EvalContext& ctx);
void eval_xor(SimCell& c, EvalContext& ctx);
void eval_not(SimCell& c, EvalContext& ctx);
void eval_pos(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
