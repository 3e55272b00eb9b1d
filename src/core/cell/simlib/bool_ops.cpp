// bool_ops.cpp: $and, $or, $xor, $not and $pos: construction and evaluation.
#include "core/cell/simlib/bool_ops.h"

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

// The three two-operand kinds share build_two_operand and differ only in the kind they record.
Result<SimCell, CellError> build_and(const CellInputs& in) { return build_two_operand(in, CellKind::And); }
TESVORI_REGISTER_CELL_KIND(word_and, build_and, And)
Result<SimCell, CellError> build_or(const CellInputs& in) { return build_two_operand(in, CellKind::Or); }
TESVORI_REGISTER_CELL_KIND(word_or, build_or, Or)
Result<SimCell, CellError> build_xor(const CellInputs& in) { return build_two_operand(in, CellKind::Xor); }
TESVORI_REGISTER_CELL_KIND(word_xor, build_xor, Xor)

// $not and $pos print no dump and require A_SIGNED.
SimCell build_unary(const CellInputs& in, CellKind kind) {
  // Missing A_SIGNED is an error here, unlike the two-operand kinds. It decides whether A is
  // sign-extended when it is widened to |Y|.
  bool a_signed = required_flag(in, "A_SIGNED");
  NetSpan a = required_net_list(in, "A");
  NetSpan y = required_net_list(in, "Y");
  // B is left as an empty span, so the evaluators never read a B list for Not and Pos.
  return make_operator_cell(kind, in.pool, a, NetSpan{}, y, a_signed);
}
Result<SimCell, CellError> build_not(const CellInputs& in) { return build_unary(in, CellKind::Not); }
TESVORI_REGISTER_CELL_KIND(word_not, build_not, Not)
Result<SimCell, CellError> build_pos(const CellInputs& in) { return build_unary(in, CellKind::Pos); }
TESVORI_REGISTER_CELL_KIND(word_pos, build_pos, Pos)

enum class Op { And, Or, Xor, Not, Pos };

// Because op is a template argument, each instantiation keeps only its own case. Not and Pos
// ignore b, which lets the wide path pass 0 for it.
template <Op op>
inline uint64_t apply(uint64_t a, uint64_t b) {
  switch (op) {
    case Op::And: return a & b;
    case Op::Or: return a | b;
    case Op::Xor: return a ^ b;
    case Op::Not: return ~a;
    case Op::Pos: return a;
  }
  // Reached only by a value outside the five enumerators.
  return 0;
}

// Selects both the one-word template argument and whether the wide path reads B at all.
constexpr bool two_operands(Op op) { return op == Op::And || op == Op::Or || op == Op::Xor; }

// Works at |Y| bits: A and B are extended or cut to that width into limbs, combined limb by limb
// in place into a, and a is written to Y. The result needs no more width than |Y| because each bit
// depends only on the same bit of the operands.
template <Op op>
TESVORI_NOINLINE void eval_bitwise_wide(const SimCell& c, EvalContext& ctx) {
  constexpr bool kTwoOperands = two_operands(op);
  OperatorView v = view_operator(c, ctx.pool);
  uint64_t width = v.ny;
  uint32_t w = limbs_for(width);
  uint64_t* buf = scratch_limbs(2 * static_cast<size_t>(w));
  uint64_t* a = buf;
  uint64_t* b = buf + w;
  wide_a(v, ctx, v.sign, width, w, a);
  if (kTwoOperands) wide_b(v, ctx, v.sign, width, w, b);
  // For the unary ops the b limbs are never filled, so 0 is passed in their place instead of
  // reading them.
  for (uint32_t i = 0; i < w; ++i) a[i] = apply<op>(a[i], kTwoOperands ? b[i] : 0);
  wide_y(v, ctx, a, w);
}

template <Op op>
void eval_bitwise(const SimCell& c, EvalContext& ctx) {
  // The one-word path returns false when the cell does not fit its form; only then does the wide
  // path run.
  if (!eval_one_word<two_operands(op)>(c, ctx, true,
                                       [](uint64_t a, uint64_t b, const OneWord&) { return apply<op>(a, b); }))
    eval_bitwise_wide<op>(c, ctx);
}

}  // namespace

namespace word {

// The entry points are thin wrappers that fix the op at compile time.
void eval_and(SimCell& c, EvalContext& ctx) { eval_bitwise<Op::And>(c, ctx); }
void eval_or(SimCell& c, EvalContext& ctx) { eval_bitwise<Op::Or>(c, ctx); }
void eval_xor(SimCell& c, EvalContext& ctx) { eval_bitwise<Op::Xor>(c, ctx); }
void eval_not(SimCell& c, EvalContext& ctx) { eval_bitwise<Op::Not>(c, ctx); }
void eval_pos(SimCell& c, EvalContext& ctx) { eval_bitwise<Op::Pos>(c, ctx); }

}  // namespace word
}  // namespace tesvori
