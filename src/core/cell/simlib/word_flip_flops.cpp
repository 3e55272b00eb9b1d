// word_flip_flops.cpp: $dff, $aldff and $adffe: construction and evaluation.
#include "core/cell/simlib/word_flip_flops.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/word_access.h"

namespace tesvori {
namespace {

using namespace word;

uint8_t q_shape(const CellPool& pool, NetSpan q) { return is_run(pool, q) ? kShapeRunY : 0; }

// The three registers print no dump.
Result<SimCell, CellError> build_dff(const CellInputs& in) {
  bool clk_polarity = required_flag(in, "CLK_POLARITY");
  NetId clk = required_net(in, "CLK");
  NetSpan d = required_net_list(in, "D");
  NetSpan q = required_net_list(in, "Q");
  SimCell c;
  c.kind = CellKind::Dff;
  c.set_span(kSlotD, d);
  c.set_span(kSlotQ, q);
  c.slots[kSlotClk] = clk;
  c.flags = (clk_polarity ? kFlagClkPolarity : 0) | q_shape(in.pool, q);
  return c;
}
TESVORI_REGISTER_CELL_KIND(dff, build_dff, Dff)

Result<SimCell, CellError> build_aldff(const CellInputs& in) {
  bool clk_polarity = required_flag(in, "CLK_POLARITY");
  bool aload_polarity = required_flag(in, "ALOAD_POLARITY");
  NetId clk = required_net(in, "CLK");
  NetId aload = required_net(in, "ALOAD");
  NetSpan ad = required_net_list(in, "AD");
  NetSpan d = required_net_list(in, "D");
  NetSpan q = required_net_list(in, "Q");
  SimCell c;
  c.kind = CellKind::Aldff;
  c.set_span(kSlotD, d);
  c.set_span(kSlotAd, ad);
  c.set_span(kSlotQ, q);
  c.slots[kSlotClk] = clk;
  c.slots[kSlotAsync] = aload;
  c.flags = (clk_polarity ? kFlagClkPolarity : 0) | (aload_polarity ? kFlagAloadPolarity : 0) |
            q_shape(in.pool, q);
  return c;
}
TESVORI_REGISTER_CELL_KIND(aldff, build_aldff, Aldff)

// ARST_VALUE as the netlist wrote it. Yosys writes a constant wider than 32 bits, or one
// with x or z bits, as a text of binary digits, which the 32-bit parameter conversion
// drops; the reset value is read from that text so that registers of any width reset
// right. Digits x and z reset to 0.
struct ResetValue {
  std::string_view digits;  // most significant first, when `text`
  uint32_t number = 0;
  bool text = false;

  uint64_t bit_count() const { return text ? digits.size() : 32; }
  bool bit(uint64_t k) const {
    return text ? digits[digits.size() - 1 - k] == '1' : ((number >> k) & 1) != 0;
  }
};

bool is_bit_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch == '0' || ch == '1' || ch == 'x' || ch == 'z'; });
}

ResetValue reset_value(const CellInputs& in) {
  if (in.raw_parameters != nullptr) {
    if (const AttributeVal* raw = in.raw_parameters->find("ARST_VALUE")) {
      if (!raw->is_string) return ResetValue{{}, raw->number, false};
      if (is_bit_text(raw->text)) return ResetValue{raw->text, 0, true};
    }
  }
  // Any other text counts only if the 32-bit conversion took it; else this fails.
  return ResetValue{{}, required_parameter(in, "ARST_VALUE"), false};
}

Result<SimCell, CellError> build_adffe(const CellInputs& in) {
  ResetValue value = reset_value(in);
  uint32_t width = required_parameter(in, "WIDTH");
  bool clk_polarity = required_flag(in, "CLK_POLARITY");
  bool en_polarity = required_flag(in, "EN_POLARITY");
  bool arst_polarity = required_flag(in, "ARST_POLARITY");
  NetId clk = required_net(in, "CLK");
  NetId arst = required_net(in, "ARST");
  NetId en = required_net(in, "EN");
  NetSpan d = required_net_list(in, "D");
  NetSpan q = required_net_list(in, "Q");

  // A reset writes min(WIDTH, |Q|) bits; only those the value gives are kept.
  uint32_t written = std::min(width, q.size);
  uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(written, value.bit_count()));
  std::vector<uint32_t> packed((kept + 31) / 32, 0);
  for (uint32_t k = 0; k < kept; ++k)
    if (value.bit(k)) packed[k / 32] |= uint32_t{1} << (k % 32);
  NetSpan bits = in.pool.add(packed);

  SimCell c;
  c.kind = CellKind::Adffe;
  c.set_span(kSlotD, d);
  c.set_span(kSlotResetBits, NetSpan{bits.offset, kept});
  c.set_span(kSlotQ, q);
  c.slots[kSlotClk] = clk;
  c.slots[kSlotAsync] = arst;
  c.slots[kSlotEn] = en;
  c.slots[kSlotResetCount] = written;
  c.flags = (clk_polarity ? kFlagClkPolarity : 0) | (en_polarity ? kFlagEnPolarity : 0) |
            (arst_polarity ? kFlagArstPolarity : 0) | q_shape(in.pool, q);
  return c;
}
TESVORI_REGISTER_CELL_KIND(adffe, build_adffe, Adffe)

// The first n bits of a list as they stood when the pass began, into limbs.
void sample(const NetStore& store, const uint32_t* nets, uint32_t n, bool checked, uint64_t* out) {
  std::fill(out, out + limbs_for(n), 0);
  for (uint32_t i = 0; i < n; ++i) {
    NetId net = nets[i];
    if (checked && !store.in_range(net)) index_out_of_range(net, store.num_nets());
    out[i / 64] |= static_cast<uint64_t>(store.value_at_pass_start(net)) << (i % 64);
  }
}

// Q := the source list (D or AD), pair by pair up to the shorter list, all source bits
// read first.
void load(const SimCell& c, EvalContext& ctx, int source_slot) {
  NetSpan src = c.span(source_slot);
  NetSpan q = c.span(kSlotQ);
  uint32_t n = std::min(src.size, q.size);
  bool checked = c.needs_range_check != 0;
  bool run_q = (c.flags & kShapeRunY) != 0;
  if (n <= 64 && !checked) {
    const uint32_t* nets = span_nets(ctx.pool, src);
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(ctx.store.value_at_pass_start(nets[i])) << i;
    scatter64(ctx.store, span_nets(ctx.pool, q), n, run_q, v);
    return;
  }
  uint64_t one;
  uint64_t* limbs = n <= 64 ? &one : scratch_limbs(limbs_for(n));
  sample(ctx.store, span_nets(ctx.pool, src), n, checked, limbs);
  write_bits(ctx, span_nets(ctx.pool, q), n, run_q, checked, limbs, limbs_for(n), false);
}

// Q := the reset bits, min(WIDTH, |Q|) of them, 0 beyond the ones kept.
void load_reset_value(const SimCell& c, EvalContext& ctx) {
  uint32_t n = c.slots[kSlotResetCount];
  NetSpan kept = c.span(kSlotResetBits);
  const uint32_t* packed = ctx.pool.words.data() + kept.offset;
  uint32_t packed_words = (kept.size + 31) / 32;
  uint64_t one;
  uint32_t words = limbs_for(n);
  uint64_t* limbs = n <= 64 ? &one : scratch_limbs(words);
  for (uint32_t k = 0; k < words; ++k) {
    uint64_t lo = 2 * k < packed_words ? packed[2 * k] : 0;
    uint64_t hi = 2 * k + 1 < packed_words ? packed[2 * k + 1] : 0;
    limbs[k] = lo | (hi << 32);
  }
  NetSpan q = c.span(kSlotQ);
  write_bits(ctx, span_nets(ctx.pool, q), n, (c.flags & kShapeRunY) != 0, c.needs_range_check != 0, limbs, words, false);
}

inline uint8_t with_state(uint8_t state, uint8_t bit, Bit level) {
  return static_cast<uint8_t>((state & ~bit) | (level ? bit : 0));
}

}  // namespace

namespace word {

namespace {

Bit prev_clk(const SimCell& c) { return (c.state & kStatePrevClk) != 0; }
Bit prev_async(const SimCell& c) { return (c.state & kStatePrevAsync) != 0; }

}  // namespace

void eval_dff(SimCell& c, EvalContext& ctx) {
  Bit clk = read_net(ctx.store, c.slots[kSlotClk], c.needs_range_check != 0);
  if (register_load(CellKind::Dff, c.flags, {.clk = clk, .prev_clk = prev_clk(c)}) == RegisterLoad::D)
    load(c, ctx, kSlotD);
  c.state = with_state(c.state, kStatePrevClk, clk);
}

void eval_aldff(SimCell& c, EvalContext& ctx) {
  bool checked = c.needs_range_check != 0;
  Bit clk = read_net(ctx.store, c.slots[kSlotClk], checked);
  Bit aload = read_net(ctx.store, c.slots[kSlotAsync], checked);
  const RegisterLoad what =
      register_load(CellKind::Aldff, c.flags, {.clk = clk, .async = aload, .prev_clk = prev_clk(c), .prev_async = prev_async(c)});
  if (what != RegisterLoad::None) load(c, ctx, what == RegisterLoad::Ad ? kSlotAd : kSlotD);
  c.state = with_state(with_state(c.state, kStatePrevAsync, aload), kStatePrevClk, clk);
}

void eval_adffe(SimCell& c, EvalContext& ctx) {
  bool checked = c.needs_range_check != 0;
  if (checked) {
    (void)ctx.store.get_net(c.slots[kSlotClk]);
    (void)ctx.store.get_net(c.slots[kSlotAsync]);
    (void)ctx.store.get_net(c.slots[kSlotEn]);
  }
  Bit clk = ctx.store.value(c.slots[kSlotClk]);
  Bit arst = ctx.store.value(c.slots[kSlotAsync]);
  Bit en = ctx.store.value_at_pass_start(c.slots[kSlotEn]);
  const RegisterLoad what = register_load(
      CellKind::Adffe, c.flags, {.clk = clk, .async = arst, .en = en, .prev_clk = prev_clk(c), .prev_async = prev_async(c)});
  if (what == RegisterLoad::ResetValue) load_reset_value(c, ctx);
  else if (what == RegisterLoad::D) load(c, ctx, kSlotD);
  c.state = with_state(with_state(c.state, kStatePrevAsync, arst), kStatePrevClk, clk);
}

void reset_flip_flop_memory(SimCell& c) {
  Bit clk_polarity = (c.flags & kFlagClkPolarity) != 0;
  uint8_t state = with_state(c.state, kStatePrevClk, !clk_polarity);
  if (has_async_input(c.kind)) {
    // kFlagAloadPolarity and kFlagArstPolarity share one bit.
    Bit async_polarity = (c.flags & kFlagArstPolarity) != 0;
    state = with_state(state, kStatePrevAsync, !async_polarity);
  }
  c.state = state;
}

}  // namespace word
}  // namespace tesvori
