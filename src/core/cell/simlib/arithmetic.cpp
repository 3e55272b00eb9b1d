// arithmetic.cpp: $add, $sub, $mul, $div, $mod and $neg: construction and evaluation.
#include "core/cell/simlib/arithmetic.h"

#include <algorithm>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/wide_value.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

Result<SimCell, CellError> build_add(const CellInputs& in) { return build_two_operand(in, CellKind::Add); }
TESVORI_REGISTER_CELL_KIND(add, build_add, Add)
Result<SimCell, CellError> build_sub(const CellInputs& in) { return build_two_operand(in, CellKind::Sub); }
TESVORI_REGISTER_CELL_KIND(sub, build_sub, Sub)
Result<SimCell, CellError> build_mul(const CellInputs& in) { return build_two_operand(in, CellKind::Mul); }
TESVORI_REGISTER_CELL_KIND(mul, build_mul, Mul)
Result<SimCell, CellError> build_div(const CellInputs& in) { return build_two_operand(in, CellKind::Div); }
TESVORI_REGISTER_CELL_KIND(div, build_div, Div)
Result<SimCell, CellError> build_mod(const CellInputs& in) { return build_two_operand(in, CellKind::Mod); }
TESVORI_REGISTER_CELL_KIND(mod, build_mod, Mod)

Result<SimCell, CellError> build_neg(const CellInputs& in) {
  if (in.debug) print_connections(in.connections);
  bool a_signed = optional_flag(in, "A_SIGNED");
  NetSpan a = required_net_list(in, "A");
  NetSpan y = required_net_list(in, "Y");
  return make_operator_cell(CellKind::Neg, in.pool, a, NetSpan{}, y, a_signed);
}
TESVORI_REGISTER_CELL_KIND(neg, build_neg, Neg)

enum class Op { Add, Sub, Mul, Neg };

// Computes at the limbs of |Y|: the low |Y| bits of a sum, difference or product depend
// only on the low |Y| bits of the operands.
TESVORI_NOINLINE void wide_ring_op(const SimCell& c, EvalContext& ctx, Op op) {
  OperatorView v = view_operator(c, ctx.pool);
  uint64_t width = v.ny;
  uint32_t w = limbs_for(width);
  uint64_t* buf = scratch_limbs(3 * static_cast<size_t>(w));
  uint64_t* a = buf;
  uint64_t* b = buf + w;
  uint64_t* r = buf + 2 * static_cast<size_t>(w);
  wide_a(v, ctx, v.sign, width, w, a);
  if (op != Op::Neg) wide_b(v, ctx, v.sign, width, w, b);
  switch (op) {
    case Op::Add: wide_add(r, a, b, w); break;
    case Op::Sub: wide_sub(r, a, b, w); break;
    case Op::Mul: wide_mul(r, a, b, w); break;
    case Op::Neg: wide_neg(r, a, w); break;
  }
  wide_y(v, ctx, r, w);
}

// Truncating division of magnitudes; the signs are applied afterwards, so no machine
// division ever sees a zero divisor or the most negative value over -1.
struct QuotRem {
  uint64_t q, r;
};
inline QuotRem divide64(uint64_t a, uint64_t b, bool sign) {
  // All ones for a negative signed operand, else 0: (x ^ m) - m negates where m is set,
  // without a branch on the data.
  uint64_t sign_mask = sign ? ~uint64_t{0} : 0;
  uint64_t ma_mask = (0 - (a >> 63)) & sign_mask;
  uint64_t mb_mask = (0 - (b >> 63)) & sign_mask;
  uint64_t ma = (a ^ ma_mask) - ma_mask;
  uint64_t mb = (b ^ mb_mask) - mb_mask;
  uint64_t q = ~uint64_t{0};
  uint64_t r = ma;
  if (mb != 0) {
    q = ma / mb;
    r = ma % mb;
  }
  uint64_t q_mask = ma_mask ^ mb_mask;
  return {(q ^ q_mask) - q_mask, (r ^ ma_mask) - ma_mask};
}

TESVORI_NOINLINE void eval_divmod_wide(const SimCell& c, EvalContext& ctx, bool want_quotient) {
  OperatorView v = view_operator(c, ctx.pool);
  uint64_t width = std::max({v.na, v.nb, v.ny});
  uint32_t w = limbs_for(width);
  size_t sw = w;
  uint64_t* buf = scratch_limbs(6 * sw + 2);
  uint64_t* a = buf;
  uint64_t* b = buf + sw;
  uint64_t* q = buf + 2 * sw;
  uint64_t* r = buf + 3 * sw;
  uint64_t* tmp = buf + 4 * sw;
  wide_a(v, ctx, v.sign, width, w, a);
  wide_b(v, ctx, v.sign, width, w, b);
  // The operands are extended through their last limb, so its top bit is the sign.
  bool neg_a = v.sign && w > 0 && (a[w - 1] >> 63) != 0;
  bool neg_b = v.sign && w > 0 && (b[w - 1] >> 63) != 0;
  if (neg_a) wide_neg(a, a, w);
  if (neg_b) wide_neg(b, b, w);
  wide_divmod_unsigned(q, r, a, b, w, tmp);
  if (want_quotient) {
    if (neg_a != neg_b) wide_neg(q, q, w);
    wide_y(v, ctx, q, w);
  } else {
    if (neg_a) wide_neg(r, r, w);
    wide_y(v, ctx, r, w);
  }
}

void eval_divmod(const SimCell& c, EvalContext& ctx, bool want_quotient) {
  // Both operands extended to 64 bits stand for the same integers as at the cell's own
  // computation width, which is at most 64 in the one-word form.
  if (!eval_one_word<true>(c, ctx, true, [want_quotient](uint64_t a, uint64_t b, const OneWord& w) {
        QuotRem qr = divide64(a, b, w.sign);
        return want_quotient ? qr.q : qr.r;
      }))
    eval_divmod_wide(c, ctx, want_quotient);
}

}  // namespace

namespace word {

void eval_add(SimCell& c, EvalContext& ctx) {
  if (!eval_one_word<true>(c, ctx, true, [](uint64_t a, uint64_t b, const OneWord&) { return a + b; }))
    wide_ring_op(c, ctx, Op::Add);
}

void eval_sub(SimCell& c, EvalContext& ctx) {
  if (!eval_one_word<true>(c, ctx, true, [](uint64_t a, uint64_t b, const OneWord&) { return a - b; }))
    wide_ring_op(c, ctx, Op::Sub);
}

void eval_mul(SimCell& c, EvalContext& ctx) {
  if (!eval_one_word<true>(c, ctx, true, [](uint64_t a, uint64_t b, const OneWord&) { return a * b; }))
    wide_ring_op(c, ctx, Op::Mul);
}

void eval_neg(SimCell& c, EvalContext& ctx) {
  if (!eval_one_word<false>(c, ctx, false, [](uint64_t a, uint64_t, const OneWord&) { return 0 - a; }))
    wide_ring_op(c, ctx, Op::Neg);
}

void eval_div(SimCell& c, EvalContext& ctx) { eval_divmod(c, ctx, true); }
void eval_mod(SimCell& c, EvalContext& ctx) { eval_divmod(c, ctx, false); }

}  // namespace word
}  // namespace tesvori

