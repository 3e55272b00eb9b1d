// word_cells.cpp: the word-level kinds' entry points: evaluation dispatch, the reset of
// the registers' edge memory and the range test of every net a cell can touch.
#include "core/cell/simlib/word_cells.h"

#include <string>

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

void eval_word_cell(SimCell& cell, EvalContext& ctx) {
  switch (cell.kind) {
    case CellKind::Add: return eval_add(cell, ctx);
    case CellKind::Sub: return eval_sub(cell, ctx);
    case CellKind::Mul: return eval_mul(cell, ctx);
    case CellKind::Div: return eval_div(cell, ctx);
    case CellKind::Mod: return eval_mod(cell, ctx);
    case CellKind::Neg: return eval_neg(cell, ctx);
    case CellKind::Eq: return eval_eq(cell, ctx);
    case CellKind::Ne: return eval_ne(cell, ctx);
    case CellKind::Lt: return eval_lt(cell, ctx);
    case CellKind::Le: return eval_le(cell, ctx);
    case CellKind::Gt: return eval_gt(cell, ctx);
    case CellKind::Ge: return eval_ge(cell, ctx);
    case CellKind::And: return eval_and(cell, ctx);
    case CellKind::Or: return eval_or(cell, ctx);
    case CellKind::Xor: return eval_xor(cell, ctx);
    case CellKind::Not: return eval_not(cell, ctx);
    case CellKind::Pos: return eval_pos(cell, ctx);
    case CellKind::Shl: return eval_shl(cell, ctx);
    case CellKind::Shr: return eval_shr(cell, ctx);
    case CellKind::LogicAnd: return eval_logic_and(cell, ctx);
    case CellKind::LogicOr: return eval_logic_or(cell, ctx);
    case CellKind::LogicNot: return eval_logic_not(cell, ctx);
    case CellKind::ReduceAnd: return eval_reduce_and(cell, ctx);
    case CellKind::ReduceOr: return eval_reduce_or(cell, ctx);
    case CellKind::Mux: return eval_mux(cell, ctx);
    case CellKind::Pmux: return eval_pmux(cell, ctx);
    case CellKind::Bmux: return eval_bmux(cell, ctx);
    case CellKind::Dff: return eval_dff(cell, ctx);
    case CellKind::Aldff: return eval_aldff(cell, ctx);
    case CellKind::Adffe: return eval_adffe(cell, ctx);
    default: internal_failure(std::string("not a word-level cell kind: ") + kCellKindName[static_cast<int>(cell.kind)]);
  }
}

void reset_word_edge_memory(SimCell& cell) {
  switch (cell.kind) {
    case CellKind::Dff:
    case CellKind::Aldff:
    case CellKind::Adffe: reset_flip_flop_memory(cell); return;
    default: return;
  }
}

bool word_cell_nets_in_range(const SimCell& cell, const CellPool& pool, size_t num_nets) {
  auto span_ok = [&](int slot) { return span_in_range(pool, cell.span(slot), num_nets); };
  auto net_ok = [&](int slot) { return cell.f[slot] < num_nets; };
  switch (cell.kind) {
    case CellKind::Mux: return span_ok(kSlotA) && span_ok(kSlotB) && span_ok(kSlotY) && net_ok(kSlotMuxS);
    case CellKind::Pmux:
    case CellKind::Bmux: return span_ok(kSlotA) && span_ok(kSlotB) && span_ok(kSlotY) && span_ok(kSlotSelS);
    case CellKind::Dff: return span_ok(kSlotD) && span_ok(kSlotQ) && net_ok(kSlotClk);
    case CellKind::Aldff:
      return span_ok(kSlotD) && span_ok(kSlotAd) && span_ok(kSlotQ) && net_ok(kSlotClk) && net_ok(kSlotAsync);
    case CellKind::Adffe:
      return span_ok(kSlotD) && span_ok(kSlotQ) && net_ok(kSlotClk) && net_ok(kSlotAsync) && net_ok(kSlotEn);
    default:
      // The operator record: A, B (possibly empty) and Y.
      return span_ok(kSlotA) && span_ok(kSlotB) && span_ok(kSlotY);
  }
}

}  // namespace tesvori
