// wide_value.cpp: multi-limb two's-complement arithmetic.
#include "core/cell/simlib/wide_value.h"

#include <bit>
#include <cstring>

namespace tesvori::word {

using u128 = unsigned __int128;

// Adds the incoming carry to a[i] first and b[i] second. The two carries can never both be set: s
// < carry only when a[i] is all ones and carry is 1, which makes s = 0, and then adding b[i]
// cannot wrap. Each limb is read before r[i] is written, so r may alias a or b.
void wide_add(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
  uint64_t carry = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t s = a[i] + carry;
    uint64_t c1 = s < carry;
    uint64_t t = s + b[i];
    carry = c1 | (t < s);
    r[i] = t;
  }
}

// The two borrows can never both be set: a[i] < b[i] makes d nonzero, so d < borrow is false.
void wide_sub(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t d = a[i] - b[i];
    uint64_t b1 = a[i] < b[i];
    uint64_t t = d - borrow;
    borrow = b1 | (d < borrow);
    r[i] = t;
  }
}

// Computes 0 - a limb by limb. The borrow stays 0 through the low zero limbs and is 1 from the
// first nonzero limb on. For example, a = {1, 0} gives {2^64 - 1, 2^64 - 1}, and a = {0, 5} gives
// {0, -5}.
void wide_neg(uint64_t* r, const uint64_t* a, size_t n) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t ai = a[i];
    r[i] = 0 - ai - borrow;
    borrow = (ai | borrow) != 0;
  }
}

// This is a schoolbook product cut at n limbs. Partial products with i + j >= n are never formed,
// and each row's final carry is dropped. The 128-bit sum fits, because (2^64 - 1)^2 + 2 * (2^64 -
// 1) = 2^128 - 1.
void wide_mul(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
  std::memset(r, 0, n * sizeof(uint64_t));
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == 0) continue;
    uint64_t carry = 0;
    for (size_t j = 0; i + j < n; ++j) {
      u128 p = static_cast<u128>(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
  }
}

void wide_shl(uint64_t* r, const uint64_t* a, size_t n, uint64_t amount) {
  // This early return also guarantees w < n below.
  if (amount >= 64 * static_cast<uint64_t>(n)) {
    std::memset(r, 0, n * sizeof(uint64_t));
    return;
  }
  // For example, amount 70 gives w = 1 and s = 6: r[i] = a[i - 1] << 6 together with the top 6
  // bits of a[i - 2].
  size_t w = static_cast<size_t>(amount / 64);
  unsigned s = static_cast<unsigned>(amount % 64);
  // From the top down, so that r may be a.
  for (size_t i = n; i-- > 0;) {
    uint64_t v = 0;
    if (i >= w) {
      v = a[i - w] << s;
      // The s != 0 test avoids a shift by 64, which C++ leaves undefined.
      if (s != 0 && i > w) v |= a[i - w - 1] >> (64 - s);
    }
    r[i] = v;
  }
}

void wide_shr(uint64_t* r, const uint64_t* a, size_t n, uint64_t amount) {
  if (amount >= 64 * static_cast<uint64_t>(n)) {
    std::memset(r, 0, n * sizeof(uint64_t));
    return;
  }
  size_t w = static_cast<size_t>(amount / 64);
  unsigned s = static_cast<unsigned>(amount % 64);
  // Runs bottom-up, because r[i] reads only a[i + w] and a[i + w + 1], which are at or above i, so
  // r may alias a. For example, amount 70 gives r[i] = (a[i + 1] >> 6) | (a[i + 2] << 58).
  for (size_t i = 0; i < n; ++i) {
    uint64_t v = 0;
    if (i + w < n) {
      v = a[i + w] >> s;
      if (s != 0 && i + w + 1 < n) v |= a[i + w + 1] << (64 - s);
    }
    r[i] = v;
  }
}

bool wide_is_zero(const uint64_t* a, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != 0) return false;
  return true;
}

int wide_cmp_unsigned(const uint64_t* a, const uint64_t* b, size_t n) {
  for (size_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

int wide_cmp_signed(const uint64_t* a, const uint64_t* b, size_t n) {
  // Two empty values compare equal.
  if (n == 0) return 0;
  // Only the top limb holds the sign. If the top limbs are equal, the signs match and the lower
  // limbs order as unsigned.
  int64_t ta = static_cast<int64_t>(a[n - 1]);
  int64_t tb = static_cast<int64_t>(b[n - 1]);
  if (ta != tb) return ta < tb ? -1 : 1;
  return wide_cmp_unsigned(a, b, n - 1);
}

// For example, width 70 with n = 2 keeps the low 6 bits of limb 1. Width 128 with n = 2 changes
// nothing. When s == 0, limb w is cleared whole.
void wide_truncate(uint64_t* a, size_t n, uint64_t width) {
  size_t w = static_cast<size_t>(width / 64);
  if (w >= n) return;
  unsigned s = static_cast<unsigned>(width % 64);
  a[w] &= s == 0 ? 0 : (~uint64_t{0} >> (64 - s));
  for (size_t i = w + 1; i < n; ++i) a[i] = 0;
}

namespace {

// Returns the count of limbs up to the highest nonzero one, or 0 for a zero value.
size_t significant_limbs(const uint64_t* a, size_t n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

}  // namespace

// Knuth's algorithm D on 64-bit digits (TAOCP 4.3.1), with 128-bit intermediates.
void wide_divmod_unsigned(uint64_t* q, uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n,
                          uint64_t* scratch) {
  size_t nb = significant_limbs(b, n);
  if (nb == 0) {
    std::memset(q, 0xFF, n * sizeof(uint64_t));
    std::memcpy(r, a, n * sizeof(uint64_t));
    return;
  }
  size_t na = significant_limbs(a, n);
  std::memset(q, 0, n * sizeof(uint64_t));
  // Fewer significant limbs means a < b, so q = 0 and r = a.
  if (na < nb) {
    std::memcpy(r, a, n * sizeof(uint64_t));
    return;
  }
  std::memset(r, 0, n * sizeof(uint64_t));
  // Short division from the top limb down. Because rem < d, num / d fits in 64 bits.
  if (nb == 1) {
    uint64_t d = b[0];
    uint64_t rem = 0;
    for (size_t i = na; i-- > 0;) {
      u128 num = (static_cast<u128>(rem) << 64) | a[i];
      q[i] = static_cast<uint64_t>(num / d);
      rem = static_cast<uint64_t>(num % d);
    }
    r[0] = rem;
    return;
  }

  // Normalise so that the divisor's top digit has its top bit set.
  unsigned s = static_cast<unsigned>(std::countl_zero(b[nb - 1]));
  // vn and un take nb + na + 1 limbs. This is at most 2n + 1, within the scratch size.
  uint64_t* vn = scratch;           // nb limbs
  uint64_t* un = scratch + nb;      // na + 1 limbs
  for (size_t i = nb; i-- > 0;)
    vn[i] = (b[i] << s) | (s != 0 && i > 0 ? b[i - 1] >> (64 - s) : 0);
  // The extra top limb of un catches the bits shifted out of a's top limb.
  un[na] = s != 0 ? a[na - 1] >> (64 - s) : 0;
  for (size_t i = na; i-- > 0;) un[i] = (a[i] << s) | (s != 0 && i > 0 ? a[i - 1] >> (64 - s) : 0);

  const u128 base = static_cast<u128>(1) << 64;
  // Produces one quotient limb per j, from the top. Limbs of q above na - nb stay 0 from the
  // memset.
  for (size_t j = na - nb + 1; j-- > 0;) {
    u128 num = (static_cast<u128>(un[j + nb]) << 64) | un[j + nb - 1];
    u128 qhat = num / vn[nb - 1];
    u128 rhat = num % vn[nb - 1];
    // The estimate uses the remainder's top two limbs over the divisor's top limb, and this loop
    // corrects it with the divisor's second limb (nb >= 2 here). Once rhat reaches 2^64, the test
    // could no longer hold, and rhat << 64 would overflow.
    while (qhat >= base || qhat * vn[nb - 2] > ((rhat << 64) | un[j + nb - 2])) {
      --qhat;
      rhat += vn[nb - 1];
      if (rhat >= base) break;
    }
    // un[j .. j + nb] -= qhat * vn
    uint64_t mul_carry = 0;
    uint64_t borrow = 0;
    for (size_t i = 0; i < nb; ++i) {
      // qhat is below 2^64 here, so qhat * vn[i] + mul_carry fits in 128 bits.
      u128 p = qhat * vn[i] + mul_carry;
      mul_carry = static_cast<uint64_t>(p >> 64);
      uint64_t lo = static_cast<uint64_t>(p);
      uint64_t u = un[i + j];
      uint64_t d = u - lo;
      uint64_t b1 = u < lo;
      uint64_t t = d - borrow;
      borrow = b1 | (d < borrow);
      un[i + j] = t;
    }
    uint64_t u = un[j + nb];
    uint64_t d = u - mul_carry;
    uint64_t b1 = u < mul_carry;
    uint64_t t = d - borrow;
    borrow = b1 | (d < borrow);
    un[j + nb] = t;

    uint64_t qd = static_cast<uint64_t>(qhat);
    // A borrow out of the top limb means the partial remainder went negative.
    if (borrow != 0) {
      // qhat was one too large: add the divisor back.
      --qd;
      uint64_t carry = 0;
      for (size_t i = 0; i < nb; ++i) {
        u128 sum = static_cast<u128>(un[i + j]) + vn[i] + carry;
        un[i + j] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
      }
      // The carry out of the top limb is dropped: it cancels the borrow.
      un[j + nb] += carry;
    }
    q[j] = qd;
  }
  // The remainder is un's low nb limbs shifted back right by s. r's higher limbs stay 0 from the
  // memset at the start.
  for (size_t i = 0; i < nb; ++i) r[i] = (un[i] >> s) | (s != 0 ? un[i + 1] << (64 - s) : 0);
}

}  // namespace tesvori::word
