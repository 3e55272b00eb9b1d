// word_cells.h: the entry points of the word-level cell kinds ($add ... $shr, $dff,
// $aldff, $adffe) for the evaluation pass and the design's reset.
#pragma once

#include <cstddef>

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"

namespace tesvori {

// Evaluates one cell of the Word family (its kind selects the rule). Cells marked
// `needs_range_check` fail with InternalFailure at the first out-of-range net they reach.
void eval_word_cell(SimCell& cell, EvalContext& ctx);

// The rule that eval_word_cell applies to a cell of `kind` (a kind of the Word family),
// for a schedule that selects it once instead of at every evaluation.
using WordRule = void (*)(SimCell& cell, EvalContext& ctx);
WordRule word_rule(CellKind kind);

// Sets the edge memory of a word-level flip-flop as the design's reset does; other
// word-level kinds are left alone.
void reset_word_edge_memory(SimCell& cell);

}  // namespace tesvori
