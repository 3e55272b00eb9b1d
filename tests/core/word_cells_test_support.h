// word_cells_test_support.h: building word-level cells through the registry onto a net
// store, and a plain bit-list reference of Yosys's word-level cell semantics.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/cell/simlib/word_cells.h"
#include "core/net_store.h"
#include "core/netlist.h"

namespace tesvori::word_test {

// Bits least significant first, each 0 or 1.
using Bits = std::vector<uint8_t>;

inline std::string to_text(const Bits& b) {  // most significant first
  std::string s;
  for (size_t i = b.size(); i-- > 0;) s += static_cast<char>('0' + b[i]);
  return s.empty() ? "''" : s;
}

inline Bits from_text(const std::string& msb_first) {
  Bits b;
  for (size_t i = msb_first.size(); i-- > 0;) b.push_back(msb_first[i] == '1');
  return b;
}

inline Bits from_u64(uint64_t v, size_t width) {
  Bits b(width);
  for (size_t i = 0; i < width && i < 64; ++i) b[i] = (v >> i) & 1;
  return b;
}

inline Bits random_bits(std::mt19937_64& rng, size_t width) {
  Bits b(width);
  uint64_t word = 0;
  for (size_t i = 0; i < width; ++i) {
    if (i % 64 == 0) word = rng();
    b[i] = (word >> (i % 64)) & 1;
  }
  return b;
}

// How the nets of a port are laid out: consecutive ids (the gathered form), spread out
// in a shuffled order (one net at a time), or consecutive but on a cell marked checked.
enum class Layout { Run, Spread, Checked };

inline const char* layout_name(Layout l) {
  return l == Layout::Run ? "run" : l == Layout::Spread ? "spread" : "checked";
}

// One word-level cell on its own store. Ports get fresh nets from 2 up.
class CellBench {
 public:
  explicit CellBench(Layout layout = Layout::Run, uint64_t seed = 1) : layout_(layout), rng_(seed) {}

  // Fresh nets for a port of `width` bits, laid out as the bench's layout says.
  std::vector<NetId> nets(size_t width) {
    std::vector<NetId> n(width);
    if (layout_ == Layout::Spread) {
      // Every other id, shuffled, so no two neighbours in the list are neighbours in the store.
      for (size_t i = 0; i < width; ++i) n[i] = next_ + static_cast<NetId>(2 * i);
      std::shuffle(n.begin(), n.end(), rng_);
      next_ += static_cast<NetId>(2 * width + 1);
    } else {
      for (size_t i = 0; i < width; ++i) n[i] = next_ + static_cast<NetId>(i);
      next_ += static_cast<NetId>(width);
    }
    return n;
  }

  // Builds the cell through the registry and makes a store that holds every net named.
  void build(const std::string& type, const ConnectionMap& connections, const ParameterMap& parameters,
             const OrderedMap<AttributeVal>* raw = nullptr, size_t extra_nets = 0) {
    CellConstructor ctor = lookup_cell_constructor(type);
    ASSERT_NE(ctor, nullptr) << type;
    CellConnections flat_connections(connections);
    CellParameters flat_parameters(parameters);
    CellInputs in{flat_connections, flat_parameters, raw, pool, debug_enabled()};
    auto built = ctor(in);
    ASSERT_TRUE(built.ok());
    cell = built.value();
    NetId top = std::max<NetId>(next_, 2);
    for (const auto& [port, list] : connections)
      for (NetId n : list) top = std::max<NetId>(top, n + 1);
    store = NetStore::create(top + extra_nets).value();
    cell.needs_range_check = layout_ == Layout::Checked ? 1 : 0;
  }

  void set(const std::vector<NetId>& nets, const Bits& bits) {
    for (size_t i = 0; i < nets.size(); ++i) store.set_net(nets[i], i < bits.size() ? bits[i] : 0);
  }
  Bits get(const std::vector<NetId>& nets) const {
    Bits b;
    for (NetId n : nets) b.push_back(store.get_net(n));
    return b;
  }
  // One evaluation in a pass of its own.
  void eval() {
    store.begin_pass();
    EvalContext ctx{store, pool};
    eval_word_cell(cell, ctx);
  }

  CellPool pool;
  NetStore store;
  SimCell cell;

 private:
  Layout layout_;
  std::mt19937_64 rng_;
  NetId next_ = 2;
};

// ---- The reference: Yosys's definitions on plain bit lists. ----

// `b` taken to `width` bits: cut, or extended from its top bit (`sign`) or with zeros.
inline Bits ext(const Bits& b, size_t width, bool sign) {
  Bits r(width, 0);
  uint8_t fill = sign && !b.empty() ? b.back() : 0;
  for (size_t i = 0; i < width; ++i) r[i] = i < b.size() ? b[i] : fill;
  return r;
}

inline Bits ref_add(const Bits& a, const Bits& b) {
  Bits r(a.size());
  int carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int s = a[i] + b[i] + carry;
    r[i] = s & 1;
    carry = s >> 1;
  }
  return r;
}
inline Bits ref_not(const Bits& a) {
  Bits r(a.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = !a[i];
  return r;
}
inline Bits ref_neg(const Bits& a) { return ref_add(ref_not(a), from_u64(1, a.size())); }
inline Bits ref_sub(const Bits& a, const Bits& b) { return ref_add(a, ref_neg(b)); }
inline Bits ref_mul(const Bits& a, const Bits& b) {
  Bits r(a.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i]) continue;
    Bits shifted(a.size(), 0);
    for (size_t j = 0; j + i < a.size(); ++j) shifted[j + i] = b[j];
    r = ref_add(r, shifted);
  }
  return r;
}
inline bool ref_is_zero(const Bits& a) { return std::all_of(a.begin(), a.end(), [](uint8_t v) { return v == 0; }); }
// -1, 0, 1 unsigned.
inline int ref_cmp(const Bits& a, const Bits& b) {
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
inline int ref_cmp_signed(const Bits& a, const Bits& b) {
  if (a.empty()) return 0;
  if (a.back() != b.back()) return a.back() ? -1 : 1;
  return ref_cmp(a, b);
}
// Restoring division of equal-width unsigned values; a zero divisor gives all ones and a.
inline void ref_divmod_u(const Bits& a, const Bits& b, Bits& q, Bits& r) {
  size_t n = a.size();
  q.assign(n, 0);
  r.assign(n + 1, 0);
  Bits bx = ext(b, n + 1, false);
  for (size_t i = n; i-- > 0;) {
    for (size_t k = n; k > 0; --k) r[k] = r[k - 1];
    r[0] = a[i];
    if (ref_cmp(r, bx) >= 0) {
      r = ref_sub(r, bx);
      q[i] = 1;
    }
  }
  r.resize(n);
}

// The expected Y of a combinational word-level kind, |Y| bits. For the logic and
// reduction kinds only bit 0 is meaningful.
inline Bits reference(const std::string& type, const Bits& A, const Bits& B, const Bits& S, size_t ny,
                      bool sign) {
  size_t na = A.size(), nb = B.size();
  if (type == "$add" || type == "$sub" || type == "$mul" || type == "$and" || type == "$or" || type == "$xor") {
    Bits a = ext(A, ny, sign), b = ext(B, ny, sign);
    if (type == "$add") return ref_add(a, b);
    if (type == "$sub") return ref_sub(a, b);
    if (type == "$mul") return ref_mul(a, b);
    Bits r(ny);
    for (size_t i = 0; i < ny; ++i)
      r[i] = type == "$and" ? (a[i] & b[i]) : type == "$or" ? (a[i] | b[i]) : (a[i] ^ b[i]);
    return r;
  }
  if (type == "$neg") return ref_neg(ext(A, ny, sign));
  if (type == "$not") return ref_not(ext(A, ny, sign));
  if (type == "$pos") return ext(A, ny, sign);
  if (type == "$div" || type == "$mod") {
    size_t n = std::max({na, nb, ny});
    Bits a = ext(A, n, sign), b = ext(B, n, sign);
    bool neg_a = sign && n > 0 && a.back(), neg_b = sign && n > 0 && b.back();
    Bits q, r;
    ref_divmod_u(neg_a ? ref_neg(a) : a, neg_b ? ref_neg(b) : b, q, r);
    if (neg_a != neg_b) q = ref_neg(q);
    if (neg_a) r = ref_neg(r);
    return ext(type == "$div" ? q : r, ny, false);
  }
  if (type == "$eq" || type == "$ne" || type == "$lt" || type == "$le" || type == "$gt" || type == "$ge") {
    size_t n = std::max(na, nb);
    Bits a = ext(A, n, sign), b = ext(B, n, sign);
    int o = sign ? ref_cmp_signed(a, b) : ref_cmp(a, b);
    bool v = type == "$eq"   ? o == 0
             : type == "$ne" ? o != 0
             : type == "$lt" ? o < 0
             : type == "$le" ? o <= 0
             : type == "$gt" ? o > 0
                             : o >= 0;
    return ext(Bits{static_cast<uint8_t>(v)}, ny, false);
  }
  auto amount = [&]() -> uint64_t {
    for (size_t i = 64; i < nb; ++i)
      if (B[i]) return UINT64_MAX;
    uint64_t v = 0;
    for (size_t i = 0; i < nb && i < 64; ++i) v |= uint64_t{B[i]} << i;
    return v;
  };
  if (type == "$shl") {
    Bits a = ext(A, ny, sign);
    uint64_t k = amount();
    Bits r(ny, 0);
    for (size_t i = 0; i < ny; ++i)
      if (i >= k) r[i] = a[i - k];
    return r;
  }
  if (type == "$shr") {
    size_t n = std::max(na, ny);
    Bits a = ext(A, n, sign);
    uint64_t k = amount();
    Bits r(ny, 0);
    for (size_t i = 0; i < ny; ++i)
      if (k < n && i + k < n) r[i] = a[i + k];
    return r;
  }
  auto any = [](const Bits& x) { return std::any_of(x.begin(), x.end(), [](uint8_t v) { return v != 0; }); };
  if (type == "$logic_not") return Bits{static_cast<uint8_t>(!any(A))};
  if (type == "$logic_and") return Bits{static_cast<uint8_t>(any(A) && any(B))};
  if (type == "$logic_or") return Bits{static_cast<uint8_t>(any(A) || any(B))};
  if (type == "$reduce_or" || type == "$reduce_bool") return Bits{static_cast<uint8_t>(any(A))};
  if (type == "$reduce_and")
    return Bits{static_cast<uint8_t>(std::all_of(A.begin(), A.end(), [](uint8_t v) { return v != 0; }))};
  if (type == "$mux") return S.at(0) ? B : A;
  if (type == "$pmux" || type == "$bmux") {
    const Bits& src = type == "$pmux" ? B : A;
    uint64_t k = 0;
    if (type == "$pmux") {
      size_t hi = S.size();
      for (size_t i = S.size(); i-- > 0;)
        if (S[i]) {
          hi = i;
          break;
        }
      if (hi == S.size()) return ext(A, ny, false);
      k = hi;
    } else {
      for (size_t i = 0; i < S.size(); ++i)
        if (S[i]) k = i >= 40 ? UINT64_MAX / 2 : k | uint64_t{1} << i;
    }
    Bits r(ny, 0);
    for (size_t i = 0; i < ny; ++i) {
      __uint128_t at = static_cast<__uint128_t>(k) * ny + i;
      if (at < src.size()) r[i] = src[static_cast<size_t>(at)];
    }
    return r;
  }
  ADD_FAILURE() << "no reference for " << type;
  return {};
}

inline bool is_logic_kind(const std::string& type) {
  return type == "$logic_not" || type == "$logic_and" || type == "$logic_or" || type == "$reduce_or" ||
         type == "$reduce_bool" || type == "$reduce_and";
}

}  // namespace tesvori::word_test
