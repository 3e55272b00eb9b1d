// word_access.cpp: the multi-word reads and writes of word-level cells and their scratch.
#include "core/cell/simlib/word_access.h"

#include <algorithm>
#include <vector>

#include "core/cell/simlib/wide_value.h"

namespace tesvori::word {

// An empty span is not a run. The nets[i] < nets[0] test rejects a run whose nets[0] + i wraps
// past 2^32.
bool is_run(const CellPool& pool, NetSpan s) {
  if (s.size == 0) return false;
  const uint32_t* nets = span_nets(pool, s);
  for (uint32_t i = 1; i < s.size; ++i)
    if (nets[i] != nets[0] + i || nets[i] < nets[0]) return false;
  return true;
}

// Capped at 32 nets, since constant_ones packs the positions into a 32-bit mask.
bool is_constant_list(const CellPool& pool, NetSpan s) {
  if (s.size == 0 || s.size > 32) return false;
  const uint32_t* nets = span_nets(pool, s);
  for (uint32_t i = 0; i < s.size; ++i)
    if (nets[i] != kConst0Net && nets[i] != kConst1Net) return false;
  return true;
}

// Bit i is set where position i names kConst1Net. For example, (kConst1Net, kConst0Net,
// kConst1Net) gives 0b101. Positions from 32 on are ignored.
uint32_t constant_ones(const CellPool& pool, NetSpan s) {
  const uint32_t* nets = span_nets(pool, s);
  uint32_t ones = 0;
  for (uint32_t i = 0; i < s.size && i < 32; ++i)
    if (nets[i] == kConst1Net) ones |= uint32_t{1} << i;
  return ones;
}

// An empty span passes.
bool span_in_range(const CellPool& pool, NetSpan s, size_t num_nets) {
  const uint32_t* nets = span_nets(pool, s);
  for (uint32_t i = 0; i < s.size; ++i)
    if (nets[i] >= num_nets) return false;
  return true;
}

uint64_t* scratch_limbs(size_t count) {
  thread_local std::vector<uint64_t> buffer;
  // The buffer grows to at least double its size, so a run of slightly larger requests reallocates
  // only a few times.
  if (buffer.size() < count) buffer.resize(std::max(count, buffer.size() * 2));
  return buffer.data();
}

void read_bits(const EvalContext& ctx, const uint32_t* nets, uint32_t size, bool run, bool checked,
               uint32_t take, uint64_t* out) {
  take = std::min(take, size);
  uint32_t words = limbs_for(take);
  if (checked) {
    // The words are cleared first because the bits are OR-ed in.
    std::fill(out, out + words, 0);
    for (uint32_t i = 0; i < size; ++i) {
      Bit v = ctx.store.get_net(nets[i]);
      if (i < take) out[i / 64] |= static_cast<uint64_t>(v) << (i % 64);
    }
    return;
  }
  for (uint32_t k = 0; k < words; ++k) {
    // The last group takes only the remainder. For example, take = 100 gathers 64 nets, then 36.
    uint32_t n = std::min<uint32_t>(64, take - 64 * k);
    out[k] = gather64(ctx.store, nets + 64 * k, n, run);
  }
}

// For example, from = 70 with words = 2: limb 1 keeps its low 6 bits and gets the pattern above
// them. A from at or past words * 64 changes nothing.
void fill_above(uint64_t* limbs, uint32_t words, uint64_t from, bool fill) {
  uint64_t pattern = fill ? ~uint64_t{0} : 0;
  uint32_t k = static_cast<uint32_t>(from / 64);
  if (k >= words) return;
  unsigned s = static_cast<unsigned>(from % 64);
  uint64_t keep = s == 0 ? 0 : (~uint64_t{0} >> (64 - s));
  limbs[k] = (limbs[k] & keep) | (pattern & ~keep);
  for (uint32_t i = k + 1; i < words; ++i) limbs[i] = pattern;
}

void read_operand(const EvalContext& ctx, const uint32_t* nets, uint32_t size, bool run, bool checked,
                  bool sign, uint64_t width, uint32_t words, uint64_t* out) {
  uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(size, width));
  read_bits(ctx, nets, size, run, checked, take, out);
  uint32_t have = limbs_for(take);
  // Clears the limbs above the bits read. The sign fill applies only when the whole list was read
  // and its last bit is 1. For example, a signed 4-bit 1010 at width 8 in one word becomes
  // 0xFFFFFFFFFFFFFFFA.
  std::fill(out + have, out + words, 0);
  bool fill = sign && take == size && size > 0 && wide_bit(out, size - 1);
  fill_above(out, words, take, fill);
}

void write_bits(EvalContext& ctx, const uint32_t* nets, uint32_t n, bool run, bool checked,
                const uint64_t* limbs, uint32_t have, bool fill) {
  uint64_t pattern = fill ? ~uint64_t{0} : 0;
  if (checked) {
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t k = i / 64;
      uint64_t w = k < have ? limbs[k] : pattern;
      ctx.store.set_net(nets[i], static_cast<Bit>((w >> (i % 64)) & 1));
    }
    return;
  }
  // Each 64-net group goes through scatter64. Groups past `have` write the fill pattern whole. For
  // example, n = 130 with have = 1 writes limb 0, then two fill groups of 64 and 2 nets.
  uint32_t words = limbs_for(n);
  for (uint32_t k = 0; k < words; ++k) {
    uint32_t m = std::min<uint32_t>(64, n - 64 * k);
    scatter64(ctx.store, nets + 64 * k, m, run, k < have ? limbs[k] : pattern);
  }
}

}  // namespace tesvori::word
