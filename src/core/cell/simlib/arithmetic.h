// arithmetic.h: $add, $sub, $mul, $div, $mod and $neg.
//
// Record: the operator record of word_operator.h (Neg leaves B empty); kFlagSigned from
// A_SIGNED or B_SIGNED ($neg: A_SIGNED alone).
//
// Widths as Yosys defines the cells: $add, $sub, $mul and $neg compute modulo 2^|Y| on
// operands extended (from their top bit when signed) or cut to |Y| bits. $div and $mod
// compute on operands extended to max(|A|, |B|, |Y|) bits, truncating toward zero, and
// Y takes the low |Y| bits. A zero divisor is data, not a fault, with the values a gate
// divider gives: a / 0 is all ones unsigned, and signed 1 for a negative a, else -1;
// a % 0 is a. The most negative value % -1 is 0, / -1 the most negative value.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

void eval_add(SimCell& c, EvalContext& ctx);
void eval_sub(SimCell& c, EvalContext& ctx);
void eval_mul(SimCell& c, EvalContext& ctx);
void eval_neg(SimCell& c, EvalContext& ctx);
void eval_div(SimCell& c, EvalContext& ctx);
void eval_mod(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
