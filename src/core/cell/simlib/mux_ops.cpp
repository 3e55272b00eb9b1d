// mux_ops.cpp: $mux, $pmux and $bmux: construction and evaluation.
#include "core/cell/simlib/mux_ops.h"

#include <algorithm>
#include <bit>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/word_operator.h"

namespace tesvori {
namespace {

using namespace word;

// The three multiplexers print no dump.
Result<SimCell, CellError> build_mux(const CellInputs& in) {
  NetId s = required_net(in, "S");
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  SimCell c;
  c.kind = CellKind::Mux;
  c.flags = set_operands(c, in.pool, a, b, y, kSlotMuxFirst);
  c.slots[kSlotMuxS] = s;
  if (a.size <= 64 && b.size <= 64 && y.size <= 64) c.flags |= kShapeFast;
  return c;
}
TESVORI_REGISTER_CELL_KIND(mux, build_mux, Mux)

Result<SimCell, CellError> build_pmux(const CellInputs& in) {
  NetSpan s = required_net_list(in, "S");
  NetSpan a = required_net_list(in, "A");
  NetSpan b = required_net_list(in, "B");
  NetSpan y = required_net_list(in, "Y");
  SimCell c;
  c.kind = CellKind::Pmux;
  c.flags = set_operands(c, in.pool, a, b, y);
  c.set_span(kSlotSelS, s);
  if (c.flags & kShapeRunB) c.slots[kSlotPmuxFirstB] = in.pool.words[b.offset];
  if (c.flags & kShapeRunY) c.slots[kSlotPmuxFirstY] = in.pool.words[y.offset];
  if (s.size <= 64 && y.size <= 64) c.flags |= kShapeFast;
  return c;
}
TESVORI_REGISTER_CELL_KIND(pmux, build_pmux, Pmux)

Result<SimCell, CellError> build_bmux(const CellInputs& in) {
  NetSpan s = required_net_list(in, "S");
  NetSpan a = required_net_list(in, "A");
  NetSpan y = required_net_list(in, "Y");
  SimCell c;
  c.kind = CellKind::Bmux;
  c.flags = set_operands(c, in.pool, a, NetSpan{}, y);
  c.set_span(kSlotSelS, s);
  if (s.size <= 64 && y.size <= 64) c.flags |= kShapeFast;
  return c;
}
TESVORI_REGISTER_CELL_KIND(bmux, build_bmux, Bmux)

struct List {
  const uint32_t* nets;
  uint32_t size;
  bool run;
};

List list_of(const SimCell& c, const CellPool& pool, int slot, uint8_t run_flag) {
  NetSpan s = c.span(slot);
  return List{span_nets(pool, s), s.size, (c.flags & run_flag) != 0};
}

// Bits [start, start + n) of a list (n at most 64), 0 past its end. Unchecked only.
uint64_t slice64(const NetStore& store, const List& l, uint64_t start, uint32_t n) {
  if (start >= l.size) return 0;
  uint32_t avail = static_cast<uint32_t>(std::min<uint64_t>(n, l.size - start));
  return gather64(store, l.nets + start, avail, l.run);
}

// Bits [start, start + n) of a list into limbs, 0 past its end. A checked cell reads
// every net of the list through the range test.
void read_slice(const EvalContext& ctx, const List& l, bool checked, uint64_t start, uint32_t n,
                uint64_t* out) {
  uint32_t words = limbs_for(n);
  std::fill(out, out + words, 0);
  if (checked) {
    for (uint32_t i = 0; i < l.size; ++i) {
      Bit v = ctx.store.get_net(l.nets[i]);
      if (i >= start && i - start < n) out[(i - start) / 64] |= static_cast<uint64_t>(v) << ((i - start) % 64);
    }
    return;
  }
  if (start >= l.size) return;
  uint32_t avail = static_cast<uint32_t>(std::min<uint64_t>(n, l.size - start));
  read_bits(ctx, l.nets + start, avail, l.run, false, avail, out);
}

// Where slice `index` of width n starts; an index too large for any list saturates.
inline uint64_t slice_start(uint64_t index, uint32_t n) {
  return index >= (uint64_t{1} << 32) ? ~uint64_t{0} : index * n;
}

// The select word of a checked or wide select list: its value saturated (Bmux) or the
// position of its highest 1, or -1 (Pmux).
struct Select {
  uint64_t value;    // saturated at 2^32
  int64_t highest;   // -1 when all bits are 0
};
Select read_select(const EvalContext& ctx, const List& s, bool checked) {
  uint32_t words = limbs_for(s.size);
  uint64_t* limbs = scratch_limbs(words);
  read_bits(ctx, s.nets, s.size, s.run, checked, s.size, limbs);
  Select r{0, -1};
  for (uint32_t k = words; k-- > 0;) {
    if (limbs[k] != 0) {
      r.highest = static_cast<int64_t>(k) * 64 + 63 - std::countl_zero(limbs[k]);
      break;
    }
  }
  bool high = false;
  for (uint32_t k = 1; k < words; ++k) high |= limbs[k] != 0;
  r.value = words == 0 ? 0 : (high ? uint64_t{1} << 32 : limbs[0]);
  return r;
}

// Writes the first n bits of Y from limbs (wide or checked form).
void write_y(EvalContext& ctx, const List& y, bool checked, uint32_t n, const uint64_t* limbs) {
  write_bits(ctx, y.nets, n, y.run, checked, limbs, limbs_for(n), false);
}

// The checked and wide forms of the three multiplexers.
TESVORI_NOINLINE void eval_mux_wide(const SimCell& c, EvalContext& ctx) {
  bool checked = c.needs_range_check != 0;
  Bit s = read_net(ctx.store, c.slots[kSlotMuxS], checked);
  List src = s ? list_of(c, ctx.pool, kSlotB, kShapeRunB) : list_of(c, ctx.pool, kSlotA, kShapeRunA);
  List y = list_of(c, ctx.pool, kSlotY, kShapeRunY);
  uint32_t n = std::min(src.size, y.size);
  uint64_t* limbs = scratch_limbs(limbs_for(n));
  read_bits(ctx, src.nets, n, src.run, checked, n, limbs);
  write_y(ctx, y, checked, n, limbs);
}

TESVORI_NOINLINE void eval_pmux_wide(const SimCell& c, EvalContext& ctx) {
  bool checked = c.needs_range_check != 0;
  List s = list_of(c, ctx.pool, kSlotSelS, 0);
  List y = list_of(c, ctx.pool, kSlotY, kShapeRunY);
  List a = list_of(c, ctx.pool, kSlotA, kShapeRunA);
  List b = list_of(c, ctx.pool, kSlotB, kShapeRunB);
  uint32_t w = y.size;
  Select sel = read_select(ctx, s, checked);
  uint64_t* limbs = scratch_limbs(limbs_for(w));
  if (sel.highest < 0) {
    uint32_t n = std::min(a.size, w);
    read_slice(ctx, a, checked, 0, n, limbs);
    write_y(ctx, y, checked, n, limbs);
  } else {
    read_slice(ctx, b, checked, slice_start(static_cast<uint64_t>(sel.highest), w), w, limbs);
    write_y(ctx, y, checked, w, limbs);
  }
}

TESVORI_NOINLINE void eval_bmux_wide(const SimCell& c, EvalContext& ctx) {
  bool checked = c.needs_range_check != 0;
  List s = list_of(c, ctx.pool, kSlotSelS, 0);
  List y = list_of(c, ctx.pool, kSlotY, kShapeRunY);
  List a = list_of(c, ctx.pool, kSlotA, kShapeRunA);
  uint32_t w = y.size;
  Select sel = read_select(ctx, s, checked);
  uint64_t* limbs = scratch_limbs(limbs_for(w));
  read_slice(ctx, a, checked, slice_start(sel.value, w), w, limbs);
  write_y(ctx, y, checked, w, limbs);
}

}  // namespace

namespace word {

void eval_mux(SimCell& c, EvalContext& ctx) {
  const uint8_t f = c.flags;
  if (c.needs_range_check != 0 || (f & kShapeFast) == 0) [[unlikely]]
    return eval_mux_wide(c, ctx);
  NetStore& store = ctx.store;
  // Sources that are runs or constants are both gathered before S is known: the loads of
  // S, of the sources and of Y then overlap instead of waiting on each other. The cell was
  // range-checked, so reading the source it does not pick changes nothing. A listed
  // source costs a load per net and is read only when picked.
  const Bit s = store.value(c.slots[kSlotMuxS]);
  const uint32_t ny = c.slots[kSlotY + 1];
  auto source = [&](Bit b) {
    return b ? gather_slot64(store, ctx.pool, c, kSlotB, kSlotMuxFirst + 1, kShapeRunB, kShapeConstB)
             : gather_slot64(store, ctx.pool, c, kSlotA, kSlotMuxFirst, kShapeRunA, kShapeConstA);
  };
  uint64_t v;
  if ((f & (kShapeRunA | kShapeConstA)) != 0 && (f & (kShapeRunB | kShapeConstB)) != 0) {
    const uint64_t a = source(0), b = source(1);
    v = s ? b : a;
  } else {
    v = source(s);
  }
  const uint32_t n = std::min(c.slots[(s ? kSlotB : kSlotA) + 1], ny);
  scatter_slot64(store, ctx.pool, c, kSlotY, kSlotMuxFirst + 2, kShapeRunY, n, v);
}

void eval_pmux(SimCell& c, EvalContext& ctx) {
  const uint8_t f = c.flags;
  if (c.needs_range_check != 0 || (f & kShapeFast) == 0) [[unlikely]]
    return eval_pmux_wide(c, ctx);
  NetStore& store = ctx.store;
  const uint32_t w = c.slots[kSlotY + 1];
  const uint64_t sel = gather_list64(store, span_nets(ctx.pool, c.span(kSlotSelS)), c.slots[kSlotSelS + 1]);
  uint64_t v = 0;
  uint32_t n = w;
  if (sel == 0) {
    n = std::min(c.slots[kSlotA + 1], w);
    v = gather64(store, span_nets(ctx.pool, c.span(kSlotA)), n, (f & kShapeRunA) != 0);
  } else {
    const uint32_t start = static_cast<uint32_t>(63 - std::countl_zero(sel)) * w;
    const uint32_t nb = c.slots[kSlotB + 1];
    if (start < nb) {
      const uint32_t avail = std::min(w, nb - start);
      v = (f & kShapeRunB) ? gather_run64(store, c.slots[kSlotPmuxFirstB] + start, avail)
                           : gather_list64(store, span_nets(ctx.pool, c.span(kSlotB)) + start, avail);
    }
  }
  scatter_slot64(store, ctx.pool, c, kSlotY, kSlotPmuxFirstY, kShapeRunY, n, v);
}

void eval_bmux(SimCell& c, EvalContext& ctx) {
  if (c.needs_range_check != 0 || (c.flags & kShapeFast) == 0) [[unlikely]]
    return eval_bmux_wide(c, ctx);
  List s = list_of(c, ctx.pool, kSlotSelS, 0);
  List y = list_of(c, ctx.pool, kSlotY, kShapeRunY);
  List a = list_of(c, ctx.pool, kSlotA, kShapeRunA);
  uint32_t w = y.size;
  uint64_t sel = gather_list64(ctx.store, s.nets, s.size);
  scatter64(ctx.store, y.nets, w, y.run, slice64(ctx.store, a, slice_start(sel, w), w));
}

}  // namespace word
}  // namespace tesvori
