// logic_reduce_ops.cpp: the logic and reduction kinds: construction and evaluation.
#include "core/cell/simlib/logic_reduce_ops.h"

#include <algorithm>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

// Reads no parameters, so the signed flag is always false; any nonzero bit counts as true
// regardless of extension. Debug mode prints the connections before anything else is read.
Result<SimCell, CellError> build_logic_and(const CellInputs& in) {
  if (in.debug) print_connections(in.connections);
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  return make_operator_cell(CellKind::LogicAnd, in.pool, a, b, y, false);
}
TESVORI_REGISTER_CELL_KIND(logic_and, build_logic_and, LogicAnd)

Result<SimCell, CellError> build_logic_or(const CellInputs& in) {
  if (in.debug) print_connections(in.connections);
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  return make_operator_cell(CellKind::LogicOr, in.pool, a, b, y, false);
}
TESVORI_REGISTER_CELL_KIND(logic_or, build_logic_or, LogicOr)

SimCell build_one_operand(const CellInputs& in, CellKind kind) {
  if (in.debug) print_connections(in.connections);
  NetSpan a = required_net_list(in, "A");
  NetSpan y = required_net_list(in, "Y");
  // One-operand kinds get an empty B span, which the evaluators never read.
  return make_operator_cell(kind, in.pool, a, NetSpan{}, y, false);
}
Result<SimCell, CellError> build_logic_not(const CellInputs& in) {
  return build_one_operand(in, CellKind::LogicNot);
}
TESVORI_REGISTER_CELL_KIND(logic_not, build_logic_not, LogicNot)
Result<SimCell, CellError> build_reduce_and(const CellInputs& in) {
  return build_one_operand(in, CellKind::ReduceAnd);
}
TESVORI_REGISTER_CELL_KIND(reduce_and, build_reduce_and, ReduceAnd)
Result<SimCell, CellError> build_reduce_or(const CellInputs& in) {
  return build_one_operand(in, CellKind::ReduceOr);
}
TESVORI_REGISTER_CELL_KIND(reduce_or, build_reduce_or, ReduceOr)

// Whether any net of a list is 1 (`all` false) or every net is (`all` true). A checked
// cell reads every net through the range test.
bool scan(const EvalContext& ctx, const uint32_t* nets, uint32_t n, bool run, uint32_t first, bool checked,
          bool all) {
  // Reads every net in list order with no early exit. A net outside the store therefore fails at
  // the first such net, whatever the value of the earlier ones.
  if (checked) {
    bool any = false, every = true;
    for (uint32_t i = 0; i < n; ++i) {
      Bit v = ctx.store.get_net(nets[i]);
      any |= v != 0;
      every &= v != 0;
    }
    return all ? every : any;
  }
  // Reads in chunks of up to 64 nets, gathered from a contiguous run or from the list. For
  // example, n = 100 gives chunks of 64 and 36.
  for (uint32_t i = 0; i < n; i += 64) {
    uint32_t m = std::min<uint32_t>(64, n - i);
    uint64_t v = run ? gather_run64(ctx.store, first + i, m) : gather_list64(ctx.store, nets + i, m);
    // For all, a chunk that is not m ones decides false. For any, a nonzero chunk decides true.
    // Either way the remaining chunks are skipped.
    if (all ? v != low_mask(m) : v != 0) return !all;
  }
  // No chunk decided the answer. With n = 0 this gives true for all (an empty $reduce_and is 1)
  // and false for any.
  return all;
}

enum class Op { LogicAnd, LogicOr, LogicNot, ReduceAnd, ReduceOr };

template <Op op>
inline bool result_of(uint64_t a, uint64_t b, uint32_t na) {
  switch (op) {
    case Op::LogicAnd: return a != 0 && b != 0;
    case Op::LogicOr: return a != 0 || b != 0;
    case Op::LogicNot: return a == 0;
    // low_mask(na) has the low |A| bits set, so the result is 1 only when every bit of A is 1.
    case Op::ReduceAnd: return a == low_mask(na);
    case Op::ReduceOr: return a != 0;
  }
  return false;
}

// Lists wider than 64 bits, checked cells and an empty Y.
template <Op op>
TESVORI_NOINLINE void eval_logic_wide(const SimCell& c, EvalContext& ctx) {
  OperatorView v = view_operator(c, ctx.pool);
  bool r;
  // ReduceAnd needs every bit set. LogicNot, ReduceOr and both operands of the two-operand kinds
  // need only whether any bit is set.
  if (op == Op::ReduceAnd) {
    r = scan(ctx, v.a, v.na, v.run_a, v.first_a, v.checked, true);
  } else {
    bool a = scan(ctx, v.a, v.na, v.run_a, v.first_a, v.checked, false);
    if (op == Op::LogicAnd || op == Op::LogicOr) {
      bool b = scan(ctx, v.b, v.nb, v.run_b, v.first_b, v.checked, false);
      r = op == Op::LogicAnd ? (a && b) : (a || b);
    } else {
      r = op == Op::LogicNot ? !a : a;
    }
  }
  // Raised only after A and B have been read, so an out-of-range input net fails first.
  if (v.ny == 0) index_out_of_range(0, 0);
  // Checked cells write through set_net, which range-tests the net; others write directly.
  if (v.checked) {
    ctx.store.set_net(v.y[0], r);
  } else {
    ctx.store.write(v.y[0], r);
  }
}

template <Op op>
void eval_logic(const SimCell& c, EvalContext& ctx) {
  constexpr bool kTwo = op == Op::LogicAnd || op == Op::LogicOr;
  const uint8_t f = c.flags;
  // Falls back to the wide form for operands that do not fit the one-word shape, for cells that
  // need range checks, and for an empty Y, whose error must come after the reads.
  if ((f & kShapeFast) == 0 || c.needs_range_check != 0 || c.slots[kSlotY + 1] == 0) [[unlikely]]
    return eval_logic_wide<op>(c, ctx);
  // B is gathered only for LogicAnd and LogicOr; the one-operand kinds pass 0, which result_of
  // ignores.
  uint64_t a = gather_slot64(ctx.store, ctx.pool, c, kSlotA, kSlotFirstA, kShapeRunA, kShapeConstA);
  uint64_t b = kTwo ? gather_slot64(ctx.store, ctx.pool, c, kSlotB, kSlotFirstB, kShapeRunB, kShapeConstB) : 0;
  // Y[0] is the start of its run, or else the first net of its list in the pool. It is the only
  // bit written; the rest of Y is left as it was.
  NetId y = (f & kShapeRunY) ? c.slots[kSlotFirstY] : ctx.pool.words[c.slots[kSlotY]];
  // |A| is passed so ReduceAnd can compare against exactly that many low bits.
  ctx.store.write(y, result_of<op>(a, b, c.slots[kSlotA + 1]));
}

}  // namespace

namespace word {

// Public wrappers that fix the op at compile time for each cell kind.
void eval_logic_and(SimCell& c, EvalContext& ctx) { eval_logic<Op::LogicAnd>(c, ctx); }
void eval_logic_or(SimCell& c, EvalContext& ctx) { eval_logic<Op::LogicOr>(c, ctx); }
void eval_logic_not(SimCell& c, EvalContext& ctx) { eval_logic<Op::LogicNot>(c, ctx); }
void eval_reduce_and(SimCell& c, EvalContext& ctx) { eval_logic<Op::ReduceAnd>(c, ctx); }
void eval_reduce_or(SimCell& c, EvalContext& ctx) { eval_logic<Op::ReduceOr>(c, ctx); }

}  // namespace word
}  // namespace tesvori
