// shift_ops.h: $shl and $shr.
//
// Record: the operator record of word_operator.h; kFlagSigned from A_SIGNED alone (B,
// the shift amount, is always unsigned, at any width).
//
// Yosys's definitions: $shl extends (from its top bit when signed) or cuts A to |Y|
// bits and shifts zeros in. $shr extends A to max(|A|, |Y|) bits the same way and then
// shifts zeros in from the top: it is a logical shift even with A_SIGNED set, which only
// decides how A is extended. Amounts at or beyond the width give 0.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

void eval_shl(SimCell& c, EvalContext& ctx);
void eval_shr(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
