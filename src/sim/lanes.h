// lanes.h: Lanes, 64 bit values side by side, for which the cells' logic functions
// (std_cells.h, gate_cells.h) compute 64 results at once.
#pragma once

#include <cstdint>

#include "core/net_id.h"

namespace tesvori {

// The logic functions use &, | and ^ only, and the constants 0 and 1 (^ 1 is "not"), so
// a constant becomes all lanes 0 or all lanes 1.
struct Lanes {
  uint64_t bits = 0;

  constexpr Lanes() = default;
  constexpr explicit Lanes(uint64_t b, int) : bits(b) {}
  // A constant 0 or 1 in every lane (implicit: the functions write `^ 1`).
  constexpr Lanes(int v) : bits(0 - static_cast<uint64_t>(v & 1)) {}  // NOLINT
  static constexpr Lanes of(uint64_t b) { return Lanes(b, 0); }

  friend constexpr Lanes operator&(Lanes a, Lanes b) { return of(a.bits & b.bits); }
  friend constexpr Lanes operator|(Lanes a, Lanes b) { return of(a.bits | b.bits); }
  friend constexpr Lanes operator^(Lanes a, Lanes b) { return of(a.bits ^ b.bits); }
};

}  // namespace tesvori
