// logic_reduce_ops.h: $logic_and, $logic_or, $logic_not, $reduce_and and
// $reduce_or/$reduce_bool.
//
// Record: the operator record of word_operator.h (the one-operand kinds leave B empty);
// no parameter is read, so kFlagSigned is never set. Lists of any width.
//
// Only Y[0] is written; the other bits of Y keep their values. An empty Y is an index
// out of range, raised after A (and B) have been read.
#pragma once

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori::word {

void eval_logic_and(SimCell& c, EvalContext& ctx);
void eval_logic_or(SimCell& c, EvalContext& ctx);
void eval_logic_not(SimCell& c, EvalContext& ctx);
void eval_reduce_and(SimCell& c, EvalContext& ctx);
void eval_reduce_or(SimCell& c, EvalContext& ctx);

}  // namespace tesvori::word
