// word_operator.cpp: construction of the word-level operator records.
#include "core/cell/simlib/word_operator.h"

namespace tesvori::word {

// Walks A, B and Y in that order, so index i picks the matching flag and slot run_starts + i. A
// list that is a run never gets the constant test, and Y never does. Without a run_starts slot,
// only the kShapeRun flags are set.
uint8_t set_operands(SimCell& c, const CellPool& pool, NetSpan a, NetSpan b, NetSpan y, int run_starts) {
  c.set_span(kSlotA, a);
  c.set_span(kSlotB, b);
  c.set_span(kSlotY, y);
  uint8_t flags = 0;
  const NetSpan lists[] = {a, b, y};
  const uint8_t runs[] = {kShapeRunA, kShapeRunB, kShapeRunY};
  const uint8_t constants[] = {kShapeConstA, kShapeConstB};
  for (int i = 0; i < 3; ++i) {
    if (is_run(pool, lists[i])) {
      flags |= runs[i];
      // A run's first net is the pool word at the span's offset.
      if (run_starts != kNoRunStarts) c.slots[run_starts + i] = pool.words[lists[i].offset];
    } else if (i < 2 && run_starts != kNoRunStarts && is_constant_list(pool, lists[i])) {
      flags |= constants[i];
      c.slots[run_starts + i] = constant_ones(pool, lists[i]);
    }
  }
  return flags;
}

SimCell make_operator_cell(CellKind kind, const CellPool& pool, NetSpan a, NetSpan b, NetSpan y,
                           bool is_signed) {
  SimCell c;
  c.kind = kind;
  // Passes kSlotFirstA as the run-start slot, so slots[6..8] are filled.
  uint8_t flags = set_operands(c, pool, a, b, y, kSlotFirstA);
  if (is_signed) flags |= kFlagSigned;
  // kShapeFast needs all three widths to be at most 64. Widths 32, 32 and 64 qualify; a 65-bit Y
  // does not.
  if (a.size <= 64 && b.size <= 64 && y.size <= 64) flags |= kShapeFast;
  c.flags = flags;
  return c;
}

Result<SimCell, CellError> build_two_operand(const CellInputs& in, CellKind kind) {
  if (in.debug) print_connections(in.connections);
  bool a_signed = optional_flag(in, "A_SIGNED");
  bool b_signed = optional_flag(in, "B_SIGNED");
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  // Either flag alone makes the whole cell signed.
  return make_operator_cell(kind, in.pool, a, b, y, a_signed || b_signed);
}

}  // namespace tesvori::word
