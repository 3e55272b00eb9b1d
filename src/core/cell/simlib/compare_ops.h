// compare_ops.h: $eq, $ne, $lt, $le, $gt and $ge.
//
// Record: the operator record of word_operator.h; kFlagSigned from A_SIGNED or B_SIGNED.
//
// A and B are compared at max(|A|, |B|) bits, each extended from its top bit when
// signed, else with zeros, at every width. Y[0] takes the result and every other bit of
// Y is written 0.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

void eval_eq(SimCell& c, EvalContext& ctx);
void eval_ne(SimCell& c, EvalContext& ctx);
void eval_lt(SimCell& c, EvalContext& ctx);
void eval_le(SimCell& c, EvalContext& ctx);
void eval_gt(SimCell& c, EvalContext& ctx);
void eval_ge(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
