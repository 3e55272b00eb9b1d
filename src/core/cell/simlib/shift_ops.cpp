// shift_ops.cpp: $shl and $shr: construction and evaluation.
#include "core/cell/simlib/shift_ops.h"

#include <algorithm>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/wide_value.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

// Both read A_SIGNED only; B_SIGNED is ignored.
SimCell build_shift(const CellInputs& in, CellKind kind) {
  if (in.debug) print_connections(in.connections);
  bool a_signed = optional_flag(in, "A_SIGNED");
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  return make_operator_cell(kind, in.pool, a, b, y, a_signed);
}
Result<SimCell, CellError> build_shl(const CellInputs& in) { return build_shift(in, CellKind::Shl); }
TESVORI_REGISTER_CELL_KIND(shl, build_shl, Shl)
Result<SimCell, CellError> build_shr(const CellInputs& in) { return build_shift(in, CellKind::Shr); }
TESVORI_REGISTER_CELL_KIND(shr, build_shr, Shr)

// The shift amount, saturated: any amount of 2^64 or more acts as 2^64 - 1, which is
// beyond every width a list can have.
uint64_t wide_amount(const OperatorView& v, const EvalContext& ctx, uint64_t* limbs) {
  uint32_t w = limbs_for(v.nb);
  read_bits(ctx, v.b, v.nb, v.run_b, v.checked, v.nb, limbs);
  for (uint32_t i = 1; i < w; ++i)
    if (limbs[i] != 0) return ~uint64_t{0};
  return w == 0 ? 0 : limbs[0];
}

template <bool kLeft>
TESVORI_NOINLINE void eval_shift_wide(const SimCell& c, EvalContext& ctx) {
  OperatorView v = view_operator(c, ctx.pool);
  uint64_t width = kLeft ? v.ny : std::max(v.na, v.ny);
  uint32_t w = limbs_for(width);
  size_t wb = limbs_for(v.nb);
  uint64_t* buf = scratch_limbs(static_cast<size_t>(w) + wb);
  uint64_t* a = buf;
  uint64_t* b = buf + w;
  wide_a(v, ctx, v.sign, width, w, a);
  uint64_t n = wide_amount(v, ctx, b);
  if (kLeft) {
    wide_shl(a, a, w, n);
  } else {
    wide_truncate(a, w, width);
    wide_shr(a, a, w, n);
  }
  wide_y(v, ctx, a, w);
}

template <bool kLeft>
void eval_shift(const SimCell& c, EvalContext& ctx) {
  // B, the amount, is never extended from its top bit.
  if (!eval_one_word<true>(c, ctx, false, [](uint64_t a, uint64_t n, const OneWord& w) -> uint64_t {
        if (kLeft) return n >= 64 ? 0 : a << n;
        // Extended to max(|A|, |Y|) bits only: zeros come in above that.
        a &= low_mask(std::max(w.na, w.ny));
        return n >= 64 ? 0 : a >> n;
      }))
    eval_shift_wide<kLeft>(c, ctx);
}

}  // namespace

namespace word {

void eval_shl(SimCell& c, EvalContext& ctx) { eval_shift<true>(c, ctx); }
void eval_shr(SimCell& c, EvalContext& ctx) { eval_shift<false>(c, ctx); }

}  // namespace word
}  // namespace tesvori
