// word_operator.cpp: construction of the word-level operator records.
#include "core/cell/simlib/word_operator.h"

namespace tesvori::word {

SimCell make_operator_cell(CellKind kind, const CellPool& pool, NetSpan a, NetSpan b, NetSpan y,
                           bool is_signed) {
  SimCell c;
  c.kind = kind;
  c.set_span(kSlotA, a);
  c.set_span(kSlotB, b);
  c.set_span(kSlotY, y);
  uint8_t flags = is_signed ? kFlagSigned : 0;
  if (is_run(pool, a)) flags |= kShapeRunA;
  if (is_run(pool, b)) flags |= kShapeRunB;
  if (is_run(pool, y)) flags |= kShapeRunY;
  if (a.size <= 64 && b.size <= 64 && y.size <= 64) flags |= kShapeFast;
  if (flags & kShapeRunA) c.f[kSlotFirstA] = pool.words[a.offset];
  if (flags & kShapeRunB) c.f[kSlotFirstB] = pool.words[b.offset];
  if (flags & kShapeRunY) c.f[kSlotFirstY] = pool.words[y.offset];
  c.flags = flags;
  return c;
}

Result<SimCell, CellError> build_two_operand(const CellInputs& in, CellKind kind) {
  if (debug_enabled()) print_connections(in.connections);
  bool a_signed = optional_flag(in, "A_SIGNED");
  bool b_signed = optional_flag(in, "B_SIGNED");
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  return make_operator_cell(kind, in.pool, a, b, y, a_signed || b_signed);
}

}  // namespace tesvori::word
