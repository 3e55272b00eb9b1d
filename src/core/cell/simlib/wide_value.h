// wide_value.h: two's-complement arithmetic on values of any number of 64-bit limbs
// (least significant limb first), for word-level cells wider than one machine word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvori::word {

// All operations work modulo 2^(64 * n) on n-limb values unless they say otherwise.
// Result and operands may be the same buffer only where stated.

void wide_add(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);  // r may alias
void wide_sub(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);  // r may alias
void wide_neg(uint64_t* r, const uint64_t* a, size_t n);                      // r may alias
// Low n limbs of a * b; r must not alias a or b.
void wide_mul(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);

// a shifted by `amount` bits with zeros shifted in; amounts of 64 * n or more give 0.
// r may alias a.
void wide_shl(uint64_t* r, const uint64_t* a, size_t n, uint64_t amount);
void wide_shr(uint64_t* r, const uint64_t* a, size_t n, uint64_t amount);

bool wide_is_zero(const uint64_t* a, size_t n);
// -1, 0 or 1 as a is below, equal to or above b, unsigned.
int wide_cmp_unsigned(const uint64_t* a, const uint64_t* b, size_t n);
// The same for two's-complement values whose sign is bit 64 * n - 1.
int wide_cmp_signed(const uint64_t* a, const uint64_t* b, size_t n);

// Unsigned division of n-limb values: q = a / b, r = a mod b. A zero divisor gives the
// quotient of all ones and the remainder a, as a restoring divider built from gates
// does. q and r must not alias anything; `scratch` holds 2 * n + 2 limbs.
void wide_divmod_unsigned(uint64_t* q, uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n,
                          uint64_t* scratch);

// Clears the bits at `width` and above of an n-limb value (width at most 64 * n).
void wide_truncate(uint64_t* a, size_t n, uint64_t width);
// Bit `bit` of a.
inline bool wide_bit(const uint64_t* a, uint64_t bit) { return (a[bit / 64] >> (bit % 64)) & 1; }

}  // namespace tesvori::word
