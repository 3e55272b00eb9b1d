// std_cells.h: the logic functions of the ASAP7 standard-cell kinds, one per kind and
// named after it, for the evaluation pass.
#pragma once

#include "core/cell/single_bit_cell.h"
#include "core/net_id.h"

namespace tesvori::logic {

// Inputs are 0 or 1, and so is every result.

// The two outputs of the adders, in write order. Both are inverted, as the library's
// cells are.
struct SnCon {
  Bit sn;
  Bit con;
};

TESVORI_ALWAYS_INLINE constexpr Bit maj(Bit a, Bit b, Bit c) { return (a & b) | (a & c) | (b & c); }

TESVORI_ALWAYS_INLINE constexpr Bit BUF(Bit a) { return a; }
TESVORI_ALWAYS_INLINE constexpr Bit INV(Bit a) { return a ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit AND2(Bit a, Bit b) { return a & b; }
TESVORI_ALWAYS_INLINE constexpr Bit AND3(Bit a, Bit b, Bit c) { return a & b & c; }
TESVORI_ALWAYS_INLINE constexpr Bit AND4(Bit a, Bit b, Bit c, Bit d) { return a & b & c & d; }
TESVORI_ALWAYS_INLINE constexpr Bit AND5(Bit a, Bit b, Bit c, Bit d, Bit e) { return a & b & c & d & e; }
TESVORI_ALWAYS_INLINE constexpr SnCon FA(Bit a, Bit b, Bit ci) {
  return {Bit((a ^ b ^ ci) ^ 1), Bit(maj(a, b, ci) ^ 1)};
}
TESVORI_ALWAYS_INLINE constexpr SnCon HA(Bit a, Bit b) { return {Bit((a ^ b) ^ 1), Bit((a & b) ^ 1)}; }
TESVORI_ALWAYS_INLINE constexpr Bit MAJI(Bit a, Bit b, Bit c) { return maj(a, b, c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit MAJ(Bit a, Bit b, Bit c) { return maj(a, b, c); }
TESVORI_ALWAYS_INLINE constexpr Bit NAND2(Bit a, Bit b) { return (a & b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NAND3(Bit a, Bit b, Bit c) { return (a & b & c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NAND4(Bit a, Bit b, Bit c, Bit d) { return (a & b & c & d) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NAND5(Bit a, Bit b, Bit c, Bit d, Bit e) { return (a & b & c & d & e) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NOR2(Bit a, Bit b) { return (a | b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NOR3(Bit a, Bit b, Bit c) { return (a | b | c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NOR4(Bit a, Bit b, Bit c, Bit d) { return (a | b | c | d) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit NOR5(Bit a, Bit b, Bit c, Bit d, Bit e) { return (a | b | c | d | e) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OR2(Bit a, Bit b) { return a | b; }
TESVORI_ALWAYS_INLINE constexpr Bit OR3(Bit a, Bit b, Bit c) { return a | b | c; }
TESVORI_ALWAYS_INLINE constexpr Bit OR4(Bit a, Bit b, Bit c, Bit d) { return a | b | c | d; }
TESVORI_ALWAYS_INLINE constexpr Bit OR5(Bit a, Bit b, Bit c, Bit d, Bit e) { return a | b | c | d | e; }
// The tie cells write on every pass, so a tied net released from a stick is driven again.
TESVORI_ALWAYS_INLINE constexpr Bit TIEHI() { return 1; }
TESVORI_ALWAYS_INLINE constexpr Bit TIELO() { return 0; }
TESVORI_ALWAYS_INLINE constexpr Bit XNOR2(Bit a, Bit b) { return (a ^ b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit XOR2(Bit a, Bit b) { return a ^ b; }

TESVORI_ALWAYS_INLINE constexpr Bit O2A1O1I(Bit a1, Bit a2, Bit b, Bit c) { return (((a1 | a2) & b) | c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OA211(Bit a1, Bit a2, Bit b, Bit c) { return (a1 | a2) & b & c; }
TESVORI_ALWAYS_INLINE constexpr Bit OA21(Bit a1, Bit a2, Bit b) { return (a1 | a2) & b; }
TESVORI_ALWAYS_INLINE constexpr Bit OA221(Bit a1, Bit a2, Bit b1, Bit b2, Bit c) {
  return (a1 | a2) & (b1 | b2) & c;
}
TESVORI_ALWAYS_INLINE constexpr Bit OA222(Bit a1, Bit a2, Bit b1, Bit b2, Bit c1, Bit c2) {
  return (a1 | a2) & (b1 | b2) & (c1 | c2);
}
TESVORI_ALWAYS_INLINE constexpr Bit OA22(Bit a1, Bit a2, Bit b1, Bit b2) { return (a1 | a2) & (b1 | b2); }
TESVORI_ALWAYS_INLINE constexpr Bit OA31(Bit a1, Bit a2, Bit a3, Bit b1) { return (a1 | a2 | a3) & b1; }
TESVORI_ALWAYS_INLINE constexpr Bit OA331(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & c1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OA332(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & (c1 | c2);
}
TESVORI_ALWAYS_INLINE constexpr Bit OA333(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2,
                                          Bit c3) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & (c1 | c2 | c3);
}
TESVORI_ALWAYS_INLINE constexpr Bit OA33(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3) {
  return (a1 | a2 | a3) & (b1 | b2 | b3);
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI211(Bit a1, Bit a2, Bit b, Bit c) { return OA211(a1, a2, b, c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OAI21(Bit a1, Bit a2, Bit b) { return OA21(a1, a2, b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OAI221(Bit a1, Bit a2, Bit b1, Bit b2, Bit c) {
  return OA221(a1, a2, b1, b2, c) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI222(Bit a1, Bit a2, Bit b1, Bit b2, Bit c1, Bit c2) {
  return OA222(a1, a2, b1, b2, c1, c2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI22(Bit a1, Bit a2, Bit b1, Bit b2) { return OA22(a1, a2, b1, b2) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OAI311(Bit a1, Bit a2, Bit a3, Bit b1, Bit c1) {
  return ((a1 | a2 | a3) & b1 & c1) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI31(Bit a1, Bit a2, Bit a3, Bit b) { return ((a1 | a2 | a3) & b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit OAI321(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit c) {
  return ((a1 | a2 | a3) & (b1 | b2) & c) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI322(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit c1, Bit c2) {
  return ((a1 | a2 | a3) & (b1 | b2) & (c1 | c2)) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI32(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2) {
  return ((a1 | a2 | a3) & (b1 | b2)) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI331(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1) {
  return OA331(a1, a2, a3, b1, b2, b3, c1) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI332(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2) {
  return OA332(a1, a2, a3, b1, b2, b3, c1, c2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI333(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2,
                                           Bit c3) {
  return OA333(a1, a2, a3, b1, b2, b3, c1, c2, c3) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit OAI33(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3) {
  return OA33(a1, a2, a3, b1, b2, b3) ^ 1;
}

TESVORI_ALWAYS_INLINE constexpr Bit A2O1A1I(Bit a1, Bit a2, Bit b, Bit c) { return (((a1 & a2) | b) & c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit A2O1A1O1I(Bit a1, Bit a2, Bit b, Bit c, Bit d) {
  return ((((a1 & a2) | b) & c) | d) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AO211(Bit a1, Bit a2, Bit b, Bit c) { return (a1 & a2) | b | c; }
TESVORI_ALWAYS_INLINE constexpr Bit AO21(Bit a1, Bit a2, Bit b) { return (a1 & a2) | b; }
TESVORI_ALWAYS_INLINE constexpr Bit AO221(Bit a1, Bit a2, Bit b1, Bit b2, Bit c) {
  return (a1 & a2) | (b1 & b2) | c;
}
TESVORI_ALWAYS_INLINE constexpr Bit AO222(Bit a1, Bit a2, Bit b1, Bit b2, Bit c1, Bit c2) {
  return (a1 & a2) | (b1 & b2) | (c1 & c2);
}
TESVORI_ALWAYS_INLINE constexpr Bit AO22(Bit a1, Bit a2, Bit b1, Bit b2) { return (a1 & a2) | (b1 & b2); }
TESVORI_ALWAYS_INLINE constexpr Bit AO31(Bit a1, Bit a2, Bit a3, Bit b) { return (a1 & a2 & a3) | b; }
TESVORI_ALWAYS_INLINE constexpr Bit AO322(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit c1, Bit c2) {
  return (a1 & a2 & a3) | (b1 & b2) | (c1 & c2);
}
TESVORI_ALWAYS_INLINE constexpr Bit AO32(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2) {
  return (a1 & a2 & a3) | (b1 & b2);
}
TESVORI_ALWAYS_INLINE constexpr Bit AO331(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | c;
}
TESVORI_ALWAYS_INLINE constexpr Bit AO332(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | (c1 & c2);
}
TESVORI_ALWAYS_INLINE constexpr Bit AO333(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2,
                                          Bit c3) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | (c1 & c2 & c3);
}
TESVORI_ALWAYS_INLINE constexpr Bit AO33(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3) {
  return (a1 & a2 & a3) | (b1 & b2 & b3);
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI211(Bit a1, Bit a2, Bit b, Bit c) { return AO211(a1, a2, b, c) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit AOI21(Bit a1, Bit a2, Bit b) { return AO21(a1, a2, b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit AOI221(Bit a1, Bit a2, Bit b1, Bit b2, Bit c) {
  return AO221(a1, a2, b1, b2, c) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI222(Bit a1, Bit a2, Bit b1, Bit b2, Bit c1, Bit c2) {
  return AO222(a1, a2, b1, b2, c1, c2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI22(Bit a1, Bit a2, Bit b1, Bit b2) { return AO22(a1, a2, b1, b2) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit AOI311(Bit a1, Bit a2, Bit a3, Bit b, Bit c) {
  return ((a1 & a2 & a3) | b | c) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI31(Bit a1, Bit a2, Bit a3, Bit b) { return AO31(a1, a2, a3, b) ^ 1; }
TESVORI_ALWAYS_INLINE constexpr Bit AOI321(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit c) {
  return ((a1 & a2 & a3) | (b1 & b2) | c) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI322(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit c1, Bit c2) {
  return AO322(a1, a2, a3, b1, b2, c1, c2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI32(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2) {
  return AO32(a1, a2, a3, b1, b2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI331(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1) {
  return AO331(a1, a2, a3, b1, b2, b3, c1) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI332(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2) {
  return AO332(a1, a2, a3, b1, b2, b3, c1, c2) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI333(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3, Bit c1, Bit c2,
                                           Bit c3) {
  return AO333(a1, a2, a3, b1, b2, b3, c1, c2, c3) ^ 1;
}
TESVORI_ALWAYS_INLINE constexpr Bit AOI33(Bit a1, Bit a2, Bit a3, Bit b1, Bit b2, Bit b3) {
  return AO33(a1, a2, a3, b1, b2, b3) ^ 1;
}

// The flip-flop's next state: QN takes the complement of D at a rising clock edge.
TESVORI_ALWAYS_INLINE constexpr Bit DFFHQN(Bit d) { return d ^ 1; }

}  // namespace tesvori::logic
