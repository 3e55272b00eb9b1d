// attributes.h: the compiler attributes that the hot paths rely on, one meaning each.
#pragma once

#if defined(__GNUC__)
// Inlined into every caller, whatever the optimizer estimates: the small per-cell
// functions of the evaluation loop and the reader's byte tests.
#define TESVORI_ALWAYS_INLINE inline __attribute__((always_inline))
// Kept out of line so that its callers stay small, but not taken for rare.
#define TESVORI_NOINLINE __attribute__((noinline))
// Rarely run (failures, message building): out of line and laid out apart from hot code.
#define TESVORI_COLD __attribute__((noinline, cold))
#else
#define TESVORI_ALWAYS_INLINE inline
#define TESVORI_NOINLINE
#define TESVORI_COLD
#endif
