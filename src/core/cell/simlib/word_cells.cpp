// word_cells.cpp: the word-level kinds' entry points: evaluation dispatch and the reset
// of the registers' edge memory.
#include "core/cell/simlib/word_cells.h"

#include <string>

#include "core/cell/cell_nets.h"
#include "core/cell/simlib/arithmetic.h"
#include "core/cell/simlib/bool_ops.h"
#include "core/cell/simlib/compare_ops.h"
#include "core/cell/simlib/logic_reduce_ops.h"
#include "core/cell/simlib/mux_ops.h"
#include "core/cell/simlib/shift_ops.h"
#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/word_flip_flops.h"

namespace tesvori {

using namespace word;

// Each entry of TESVORI_WORD_CELL_KINDS becomes a case that calls that kind's eval function and
// returns. Any kind outside the list ends in internal_failure, which names the kind.
void eval_word_cell(SimCell& cell, EvalContext& ctx) {
  switch (cell.kind) {
// Of the entry's fields, only kind and eval are used.
#define TESVORI_WORD_EVAL_CASE(X, kind, form, eval, ...) \
  case CellKind::kind: return eval(cell, ctx);
    TESVORI_WORD_CELL_KINDS(TESVORI_WORD_EVAL_CASE, _)
#undef TESVORI_WORD_EVAL_CASE
    default: internal_failure(std::string("not a word-level cell kind: ") + kCellKindName[static_cast<int>(cell.kind)]);
  }
}

// This expands the same list as eval_word_cell, so the pointer it returns is the function
// eval_word_cell would call for that kind.
WordRule word_rule(CellKind kind) {
  switch (kind) {
#define TESVORI_WORD_RULE_CASE(X, kind, form, eval, ...) \
  case CellKind::kind: return &eval;
    TESVORI_WORD_CELL_KINDS(TESVORI_WORD_RULE_CASE, _)
#undef TESVORI_WORD_RULE_CASE
    default: internal_failure(std::string("not a word-level cell kind: ") + kCellKindName[static_cast<int>(kind)]);
  }
}

void reset_word_edge_memory(SimCell& cell) {
  // Both tests must pass. The family is read by using the kind as an index into kCellFamily.
  if (kCellFamily[static_cast<size_t>(cell.kind)] == CellFamily::Word && is_flip_flop(cell.kind))
    reset_flip_flop_memory(cell);
}

}  // namespace tesvori
