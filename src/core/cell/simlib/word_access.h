// word_access.h: moving the bits of a word-level cell's net lists between the net store
// and machine words, and the record layout that the word-level families share.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/attributes.h"
#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/internal_failure.h"
#include "core/net_store.h"

namespace tesvori::word {

// Slots of SimCell::slots shared by every word-level kind: the three main net lists (family
// headers say what they hold and what the remaining slots 6 to 9 hold).
inline constexpr int kSlotA = 0;  // spans slots[0], slots[1]
inline constexpr int kSlotB = 2;  // spans slots[2], slots[3]
inline constexpr int kSlotY = 4;  // spans slots[4], slots[5]

// The first nets of the three lists when they are runs (or, for A and B, the positions
// of a constant list that name net 1), so that the one-word forms gather them without
// reading the pool (kinds that need slots 6 to 9 otherwise say so).
inline constexpr int kSlotFirstA = 6;
inline constexpr int kSlotFirstB = 7;
inline constexpr int kSlotFirstY = 8;

// Shape flags, decided at construction, in SimCell::flags beside the parameter flags. A
// run is a list of consecutive nets (net k at position k of the list), whose bits are
// gathered from the store 16 at a time; a run also never names a net twice, which lets
// an output run be written by difference. The fast form holds when the lists that
// the family header names have at most 64 nets: the cell is computed in one machine
// word. Gathered words keep every bit above their list's length 0.
enum : uint8_t {
  // Operator and multiplexer records only (the flip-flops keep parameters in these
  // bits): the list names only the constant nets 0 and 1, at most 32 of them, as Yosys
  // writes a constant operand. Its first-net slot holds the positions that name net 1,
  // so that the value comes from the two constant nets' bytes without the list.
  kShapeConstA = 0x02,
  kShapeConstB = 0x04,
  kShapeFast = 0x10,
  kShapeRunA = 0x20,
  kShapeRunB = 0x40,
  kShapeRunY = 0x80,  // the output list (Y, or Q of the flip-flops)
};

inline const uint32_t* span_nets(const CellPool& pool, NetSpan s) { return pool.words.data() + s.offset; }

// True when the span holds at least one net and its nets are consecutive.
bool is_run(const CellPool& pool, NetSpan s);

// True when the span holds 1 to 32 nets, each of them net 0 or net 1.
bool is_constant_list(const CellPool& pool, NetSpan s);
// The positions of such a list that name net 1.
uint32_t constant_ones(const CellPool& pool, NetSpan s);

// Every net of the span below num_nets.
bool span_in_range(const CellPool& pool, NetSpan s, size_t num_nets);

// Low n bits set, n in [0, 64].
inline uint64_t low_mask(uint32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Extends an n-bit value (bits above n zero) to 64 bits: from bit n - 1 when `sign`,
// else with zeros. An empty value stays 0.
inline uint64_t extend64(uint64_t v, uint32_t n, bool sign) {
  if (!sign || n == 0 || n >= 64) return v;
  unsigned s = 64 - n;
  return static_cast<uint64_t>(static_cast<int64_t>(v << s) >> s);
}

// ---- Gathering: the store keeps one byte per net with the value in bit 0. ----

inline uint64_t load_le64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
inline uint64_t load_le32(const uint8_t* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

// Bit 0 of each of 8 bytes (the first byte lowest) packed into 8 bits. The products of
// the multiplier land at distinct positions, so no carry disturbs the top byte.
inline uint64_t pack8(uint64_t bytes) {
  return ((bytes & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

// Bit 0 of each of 16 bytes, the first byte lowest.
#if defined(__SSE2__)
// Shifted to bit 7, where movemask collects it.
inline uint64_t pack16(const uint8_t* p) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi64(x, 7))) & 0xFFFFu;
}
#else
inline uint64_t pack16(const uint8_t* p) { return pack8(load_le64(p)) | (pack8(load_le64(p + 8)) << 8); }
#endif

// Bit 0 of bytes p[0 .. n), n in [0, 64], p[0] in bit 0. Reads no byte outside that
// range: the groups are placed at clamped offsets, the last one flush with the end, and
// where two groups overlap they bring the same bits, so OR-ing them in is harmless. The
// groups are independent of each other, with no branch on n within a size class.
inline uint64_t gather_bytes64(const uint8_t* p, uint32_t n) {
  if (n >= 16) {
    uint32_t last = n - 16;
    uint32_t o1 = last < 16 ? last : 16;
    uint32_t o2 = last < 32 ? last : 32;
    return pack16(p) | (pack16(p + o1) << o1) | (pack16(p + o2) << o2) | (pack16(p + last) << last);
  }
  if (n >= 8) return pack8(load_le64(p)) | (pack8(load_le64(p + n - 8)) << (n - 8));
  if (n >= 4) return pack8(load_le32(p)) | (pack8(load_le32(p + n - 4)) << (n - 4));
  if (n == 0) return 0;
  uint32_t mid = n / 2;
  return static_cast<uint64_t>(p[0] & 1) | (static_cast<uint64_t>(p[mid] & 1) << mid) |
         (static_cast<uint64_t>(p[n - 1] & 1) << (n - 1));
}

// The values of the run of n nets from `first` (n at most 64, every net of the run in the
// store), the first in bit 0. A run of up to 16 nets, the commonest, takes one 16-byte
// load with no branch on n: flush with the run's end, where the run's own last net
// proves the load inside the store and the shift leaves exactly the run's bits; a run
// ending below net 16 loads from net 0 when the store holds 16 nets.
inline uint64_t gather_run64(const NetStore& store, uint32_t first, uint32_t n) {
  const uint8_t* st = store.state_data();
  if (n <= 16) {
    const uint32_t end = first + n;
    if (end >= 16) [[likely]]
      return pack16(st + (end - 16)) >> (16 - n);
    if (store.num_nets() >= 16) return (pack16(st) >> first) & ((uint64_t{1} << n) - 1);
  }
  return gather_bytes64(st + first, n);
}

// The values of up to 64 listed nets, the first in bit 0.
inline uint64_t gather_list64(const NetStore& store, const uint32_t* nets, uint32_t n) {
  const uint8_t* st = store.state_data();
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(st[nets[i]] & 1) << i;
  return v;
}

// The values of the first n (at most 64) nets of a list; `run` says it is consecutive.
inline uint64_t gather64(const NetStore& store, const uint32_t* nets, uint32_t n, bool run) {
  if (run) return gather_run64(store, nets[0], n);
  return gather_list64(store, nets, n);
}

// The value of the first n nets of a constant list whose positions naming net 1 are
// `ones`: the others name net 0. Both nets are read, since sticking or unsticking can
// change them.
inline uint64_t gather_constants64(const NetStore& store, uint64_t ones, uint32_t n) {
  const uint8_t* st = store.state_data();
  ones &= low_mask(n);
  const uint64_t zeros = low_mask(n) & ~ones;
  return (ones & (0 - static_cast<uint64_t>(st[kConst1Net] & 1))) |
         (zeros & (0 - static_cast<uint64_t>(st[kConst0Net] & 1)));
}

// A list of at most 64 nets of a cell record, its span in slots[slot], slots[slot + 1]: gathered
// from its first net in slots[first_slot] when it is a run (`run_flag`), from the constant
// nets when it is a constant list (`const_flag`), else net by net from the pool.
inline uint64_t gather_slot64(const NetStore& store, const CellPool& pool, const SimCell& c, int slot,
                              int first_slot, uint8_t run_flag, uint8_t const_flag = 0) {
  const uint32_t n = c.slots[slot + 1];
  if (c.flags & run_flag) return gather_run64(store, c.slots[first_slot], n);
  if (c.flags & const_flag) return gather_constants64(store, c.slots[first_slot], n);
  return gather_list64(store, span_nets(pool, c.span(slot)), n);
}

// ---- Writing: every output bit through the write rule, bit 0 first. ----

// Writes bits [0, n) of v (n at most 64) to the run of nets from `first`. A run holds
// distinct nets, so only the bits that differ from the stored values need the write
// rule: the word is compared as a whole, and the store's bulk form takes the bits that
// differ, bit 0 first. Bits of v at n and above are ignored.
inline void scatter_run64(NetStore& store, uint32_t first, uint32_t n, uint64_t v) {
  store.write_run(first, (gather_run64(store, first, n) ^ v) & low_mask(n), v);
}

// The same for listed nets, each bit through the write rule: a list may name a net
// twice, and then both writes count.
inline void scatter_list64(NetStore& store, const uint32_t* nets, uint32_t n, uint64_t v) {
  for (uint32_t i = 0; i < n; ++i) store.write(nets[i], static_cast<Bit>((v >> i) & 1));
}

inline void scatter64(NetStore& store, const uint32_t* nets, uint32_t n, bool run, uint64_t v) {
  if (run) {
    scatter_run64(store, nets[0], n, v);
  } else {
    scatter_list64(store, nets, n, v);
  }
}

// The first n bits of v into a list of a cell record (a run as gather_slot64 finds it).
inline void scatter_slot64(NetStore& store, const CellPool& pool, const SimCell& c, int slot, int first_slot,
                           uint8_t run_flag, uint32_t n, uint64_t v) {
  if (c.flags & run_flag) {
    scatter_run64(store, c.slots[first_slot], n, v);
  } else {
    scatter_list64(store, span_nets(pool, c.span(slot)), n, v);
  }
}

// ---- Multi-word forms (wider cells and checked cells). ----

// A bit list of any length held as 64-bit limbs, bit k in limb k / 64.
inline uint32_t limbs_for(uint64_t bits) { return static_cast<uint32_t>((bits + 63) / 64); }

// Scratch limbs for one evaluation: one buffer per thread that only ever grows, so a
// cell allocates at most at its first evaluation. Ask once per evaluation and split the
// buffer: a second call may move it.
uint64_t* scratch_limbs(size_t count);

// Reads the span's nets into limbs [0, limbs_for(take)): bits [0, take) are the values
// of its first `take` nets, the rest of the last limb zero. A checked cell reads every
// net of the span through the range test, in order, even those past `take`.
void read_bits(const EvalContext& ctx, const uint32_t* nets, uint32_t size, bool run, bool checked,
               uint32_t take, uint64_t* out);

// Fills bits [from, words * 64) with `fill` (0 or 1).
void fill_above(uint64_t* limbs, uint32_t words, uint64_t from, bool fill);

// Reads an operand as a value of words * 64 bits: its first min(size, width) bits, then,
// when the whole list was taken, copies of its last bit (`sign`) or zeros up to the end
// of the last limb. Bits at width and above are meaningless when the list was cut short.
void read_operand(const EvalContext& ctx, const uint32_t* nets, uint32_t size, bool run, bool checked,
                  bool sign, uint64_t width, uint32_t words, uint64_t* out);

// Writes bits [0, n) to the first n nets of a list, bit 0 first; bit k comes from limb
// k / 64 while k / 64 < have, else it is `fill`. A checked cell tests each net as it is
// written.
void write_bits(EvalContext& ctx, const uint32_t* nets, uint32_t n, bool run, bool checked,
                const uint64_t* limbs, uint32_t have, bool fill);

// The value of one net for a cell, with the range test when it is checked.
inline Bit read_net(const NetStore& store, NetId net, bool checked) {
  return checked ? store.get_net(net) : store.value(net);
}

}  // namespace tesvori::word
