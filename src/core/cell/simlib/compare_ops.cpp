// compare_ops.cpp: $eq, $ne, $lt, $le, $gt and $ge: construction and evaluation.
#include "core/cell/simlib/compare_ops.h"

#include <algorithm>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/wide_value.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

Result<SimCell, CellError> build_eq(const CellInputs& in) { return build_two_operand(in, CellKind::Eq); }
TESVORI_REGISTER_CELL_KIND(eq, build_eq, Eq)
Result<SimCell, CellError> build_ne(const CellInputs& in) { return build_two_operand(in, CellKind::Ne); }
TESVORI_REGISTER_CELL_KIND(ne, build_ne, Ne)
Result<SimCell, CellError> build_lt(const CellInputs& in) { return build_two_operand(in, CellKind::Lt); }
TESVORI_REGISTER_CELL_KIND(lt, build_lt, Lt)
Result<SimCell, CellError> build_le(const CellInputs& in) { return build_two_operand(in, CellKind::Le); }
TESVORI_REGISTER_CELL_KIND(le, build_le, Le)
Result<SimCell, CellError> build_gt(const CellInputs& in) { return build_two_operand(in, CellKind::Gt); }
TESVORI_REGISTER_CELL_KIND(gt, build_gt, Gt)
Result<SimCell, CellError> build_ge(const CellInputs& in) { return build_two_operand(in, CellKind::Ge); }
TESVORI_REGISTER_CELL_KIND(ge, build_ge, Ge)

enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge };

// One-word comparison of values extended to 64 bits: flipping both sign bits turns the
// signed order into the unsigned one, so there is no branch on the data.
template <Cmp op>
inline bool compare64(uint64_t a, uint64_t b, bool sign) {
  uint64_t flip = static_cast<uint64_t>(sign) << 63;
  a ^= flip;
  b ^= flip;
  switch (op) {
    case Cmp::Eq: return a == b;
    case Cmp::Ne: return a != b;
    case Cmp::Lt: return a < b;
    case Cmp::Le: return a <= b;
    case Cmp::Gt: return a > b;
    case Cmp::Ge: return a >= b;
  }
  return false;
}

inline bool holds(Cmp op, int order) {
  switch (op) {
    case Cmp::Eq: return order == 0;
    case Cmp::Ne: return order != 0;
    case Cmp::Lt: return order < 0;
    case Cmp::Le: return order <= 0;
    case Cmp::Gt: return order > 0;
    case Cmp::Ge: return order >= 0;
  }
  return false;
}

template <Cmp op>
TESVORI_NOINLINE void eval_compare_wide(const SimCell& c, EvalContext& ctx) {
  OperatorView v = view_operator(c, ctx.pool);
  uint64_t width = std::max(v.na, v.nb);
  uint32_t w = limbs_for(width);
  uint64_t* buf = scratch_limbs(2 * static_cast<size_t>(w));
  uint64_t* a = buf;
  uint64_t* b = buf + w;
  wide_a(v, ctx, v.sign, width, w, a);
  wide_b(v, ctx, v.sign, width, w, b);
  // Both operands are extended through their last limb, whose top bit is the sign.
  int order = v.sign ? wide_cmp_signed(a, b, w) : wide_cmp_unsigned(a, b, w);
  uint64_t r = holds(op, order) ? 1 : 0;
  wide_y(v, ctx, &r, 1);
}

template <Cmp op>
void eval_compare(const SimCell& c, EvalContext& ctx) {
  // Extension to 64 bits keeps the order of values of at most 64 bits.
  if (!eval_one_word<true>(c, ctx, true, [](uint64_t a, uint64_t b, const OneWord& w) -> uint64_t {
        return compare64<op>(a, b, w.sign);
      }))
    eval_compare_wide<op>(c, ctx);
}

}  // namespace

namespace word {

void eval_eq(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Eq>(c, ctx); }
void eval_ne(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Ne>(c, ctx); }
void eval_lt(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Lt>(c, ctx); }
void eval_le(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Le>(c, ctx); }
void eval_gt(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Gt>(c, ctx); }
void eval_ge(SimCell& c, EvalContext& ctx) { eval_compare<Cmp::Ge>(c, ctx); }

}  // namespace word
}  // namespace tesvori
