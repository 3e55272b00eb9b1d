// std_cells.h: the logic functions of the ASAP7 standard-cell kinds, one per kind and
// named after it, for the evaluation pass.
#pragma once

#include "core/cell/single_bit_cell.h"
#include "core/net_id.h"

namespace tesvori::logic {

// Each function is written once for both uses: B = Bit, one value (inputs 0 or 1, and so
// is every result), and B = Lanes (sim/lanes.h), 64 values at a time. So they use only
// &, | and ^, where ^ 1 means "not".

// The two outputs of the adders, in write order. Both are inverted, as the library's
// cells are.
template <class B>
struct SnCon {
  // The sum output, inverted: 1 when an even number of the adder's inputs are 1.
  B sn;
  // The carry output, inverted: 0 when at least two of the adder's inputs are 1.
  B con;
};

// Majority of three, a helper for FA, MAJ and MAJI. It is 1 when at least two inputs are 1, so (1,
// 1, 0) gives 1 and (1, 0, 0) gives 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B maj(B a, B b, B c) { return (a & b) | (a & c) | (b & c); }

template <class B>
TESVORI_ALWAYS_INLINE constexpr B BUF(B a) { return a; }
// With B = Bit and a in {0, 1}, a ^ 1 flips the value: INV(0) = 1 and INV(1) = 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B INV(B a) { return a ^ 1; }
// The AND kinds give 1 only when every input is 1; AND5 needs all five.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AND2(B a, B b) { return a & b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AND3(B a, B b, B c) { return a & b & c; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AND4(B a, B b, B c, B d) { return a & b & c & d; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AND5(B a, B b, B c, B d, B e) { return a & b & c & d & e; }
// Both outputs come back inverted. For a = 1, b = 1, ci = 0 the sum is 0 and the carry is 1, so sn
// = 1 and con = 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr SnCon<B> FA(B a, B b, B ci) {
  // The initializer order, sn then con, follows the SnCon fields. The B(...) conversions bring
  // each expression back to B, since for a narrow integer B the operators yield int.
  return {B((a ^ b ^ ci) ^ 1), B(maj(a, b, ci) ^ 1)};
}
// A full adder with carry-in 0. a = 1, b = 1 gives sn = 1 and con = 0; a = 1, b = 0 gives sn = 0
// and con = 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr SnCon<B> HA(B a, B b) { return {B((a ^ b) ^ 1), B((a & b) ^ 1)}; }
// The inverse of MAJ: 0 when two or more inputs are 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B MAJI(B a, B b, B c) { return maj(a, b, c) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B MAJ(B a, B b, B c) { return maj(a, b, c); }
// The NAND kinds give 0 only when every input is 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NAND2(B a, B b) { return (a & b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NAND3(B a, B b, B c) { return (a & b & c) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NAND4(B a, B b, B c, B d) { return (a & b & c & d) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NAND5(B a, B b, B c, B d, B e) { return (a & b & c & d & e) ^ 1; }
// The NOR kinds give 1 only when every input is 0, so NOR2(0, 1) = 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NOR2(B a, B b) { return (a | b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NOR3(B a, B b, B c) { return (a | b | c) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NOR4(B a, B b, B c, B d) { return (a | b | c | d) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B NOR5(B a, B b, B c, B d, B e) { return (a | b | c | d | e) ^ 1; }
// The OR kinds give 0 only when every input is 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OR2(B a, B b) { return a | b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OR3(B a, B b, B c) { return a | b | c; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OR4(B a, B b, B c, B d) { return a | b | c | d; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OR5(B a, B b, B c, B d, B e) { return a | b | c | d | e; }
// The tie cells write on every pass, so a tied net released from a stick is driven again.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B TIEHI() { return 1; }
// Like TIEHI, it takes no input and gives the same constant on every call.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B TIELO() { return 0; }
// 1 when the two inputs are equal: XNOR2(1, 1) = 1 and XNOR2(1, 0) = 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B XNOR2(B a, B b) { return (a ^ b) ^ 1; }
// 1 when the inputs differ.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B XOR2(B a, B b) { return a ^ b; }

// Nested OR, AND and OR, then inverted. For a1 = 0, a2 = 1, b = 1, c = 0, the term (0 | 1) & 1 is
// 1, OR-ing c keeps it 1, and the result is 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B O2A1O1I(B a1, B a2, B b, B c) { return (((a1 | a2) & b) | c) ^ 1; }
// In the OA names, each digit gives the size of one OR group, and a 1 is a lone input. OA211 ANDs
// (a1 | a2) with b and c, so it gives 1 only when b = c = 1 and a1 or a2 is 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA211(B a1, B a2, B b, B c) { return (a1 | a2) & b & c; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA21(B a1, B a2, B b) { return (a1 | a2) & b; }
// Two OR pairs and the lone c, all ANDed together, so c = 0 forces 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA221(B a1, B a2, B b1, B b2, B c) {
  return (a1 | a2) & (b1 | b2) & c;
}
// Three OR pairs ANDed: 1 only when each pair holds at least one 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA222(B a1, B a2, B b1, B b2, B c1, B c2) {
  return (a1 | a2) & (b1 | b2) & (c1 | c2);
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA22(B a1, B a2, B b1, B b2) { return (a1 | a2) & (b1 | b2); }
// A three-input OR ANDed with b1, so OA31(0, 0, 1, 1) = 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA31(B a1, B a2, B a3, B b1) { return (a1 | a2 | a3) & b1; }
// Groups of three, three and one, so c1 = 0 forces 0 whatever the other six inputs are.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA331(B a1, B a2, B a3, B b1, B b2, B b3, B c1) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & c1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA332(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & (c1 | c2);
}
// Nine inputs in three OR groups of three, all ANDed.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA333(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2,
                                          B c3) {
  return (a1 | a2 | a3) & (b1 | b2 | b3) & (c1 | c2 | c3);
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OA33(B a1, B a2, B a3, B b1, B b2, B b3) {
  return (a1 | a2 | a3) & (b1 | b2 | b3);
}
// Each OAI kind with an OA kind of the same digits is that kind's complement, computed by calling
// it, so a change to the OA form carries over.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI211(B a1, B a2, B b, B c) { return OA211(a1, a2, b, c) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI21(B a1, B a2, B b) { return OA21(a1, a2, b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI221(B a1, B a2, B b1, B b2, B c) {
  return OA221(a1, a2, b1, b2, c) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI222(B a1, B a2, B b1, B b2, B c1, B c2) {
  return OA222(a1, a2, b1, b2, c1, c2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI22(B a1, B a2, B b1, B b2) { return OA22(a1, a2, b1, b2) ^ 1; }
// No OA311 is defined, so this spells out (a1 | a2 | a3) & b1 & c1 before inverting.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI311(B a1, B a2, B a3, B b1, B c1) {
  return ((a1 | a2 | a3) & b1 & c1) ^ 1;
}
// Written out, but equal to OA31 ^ 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI31(B a1, B a2, B a3, B b) { return ((a1 | a2 | a3) & b) ^ 1; }
// OAI321, OAI322 and OAI32 have no OA counterpart here and spell out their groups; for OAI321
// these have sizes three, two and one.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI321(B a1, B a2, B a3, B b1, B b2, B c) {
  return ((a1 | a2 | a3) & (b1 | b2) & c) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI322(B a1, B a2, B a3, B b1, B b2, B c1, B c2) {
  return ((a1 | a2 | a3) & (b1 | b2) & (c1 | c2)) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI32(B a1, B a2, B a3, B b1, B b2) {
  return ((a1 | a2 | a3) & (b1 | b2)) ^ 1;
}
// OAI331, OAI332, OAI333 and OAI33 reuse the OA forms.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI331(B a1, B a2, B a3, B b1, B b2, B b3, B c1) {
  return OA331(a1, a2, a3, b1, b2, b3, c1) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI332(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2) {
  return OA332(a1, a2, a3, b1, b2, b3, c1, c2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI333(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2,
                                           B c3) {
  return OA333(a1, a2, a3, b1, b2, b3, c1, c2, c3) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B OAI33(B a1, B a2, B a3, B b1, B b2, B b3) {
  return OA33(a1, a2, a3, b1, b2, b3) ^ 1;
}

// AND, OR and AND, then inverted. For a1 = a2 = 1, b = 0, c = 1, the term ((1 & 1) | 0) & 1 is 1
// and the result is 0; c = 0 always gives 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B A2O1A1I(B a1, B a2, B b, B c) { return (((a1 & a2) | b) & c) ^ 1; }
// As A2O1A1I, with one more OR before the inversion, so d = 1 forces the result to 0.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B A2O1A1O1I(B a1, B a2, B b, B c, B d) {
  return ((((a1 & a2) | b) & c) | d) ^ 1;
}
// In the AO names, each digit gives the size of one AND group, and the groups are ORed, a 1 being
// a lone input. AO211 is 1 when a1 = a2 = 1, or when b or c is 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO211(B a1, B a2, B b, B c) { return (a1 & a2) | b | c; }
// AO21(1, 0, 0) = 0 and AO21(0, 0, 1) = 1.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO21(B a1, B a2, B b) { return (a1 & a2) | b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO221(B a1, B a2, B b1, B b2, B c) {
  return (a1 & a2) | (b1 & b2) | c;
}
// Three AND pairs ORed, so one pair of 1s is enough.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO222(B a1, B a2, B b1, B b2, B c1, B c2) {
  return (a1 & a2) | (b1 & b2) | (c1 & c2);
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO22(B a1, B a2, B b1, B b2) { return (a1 & a2) | (b1 & b2); }
// A three-input AND ORed with b.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO31(B a1, B a2, B a3, B b) { return (a1 & a2 & a3) | b; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO322(B a1, B a2, B a3, B b1, B b2, B c1, B c2) {
  return (a1 & a2 & a3) | (b1 & b2) | (c1 & c2);
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO32(B a1, B a2, B a3, B b1, B b2) {
  return (a1 & a2 & a3) | (b1 & b2);
}
// Two AND groups of three and the lone c, ORed together.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO331(B a1, B a2, B a3, B b1, B b2, B b3, B c) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | c;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO332(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | (c1 & c2);
}
// Nine inputs in three AND groups of three.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO333(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2,
                                          B c3) {
  return (a1 & a2 & a3) | (b1 & b2 & b3) | (c1 & c2 & c3);
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AO33(B a1, B a2, B a3, B b1, B b2, B b3) {
  return (a1 & a2 & a3) | (b1 & b2 & b3);
}
// Each AOI kind with an AO kind of the same digits is that kind's complement, computed by calling
// it.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI211(B a1, B a2, B b, B c) { return AO211(a1, a2, b, c) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI21(B a1, B a2, B b) { return AO21(a1, a2, b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI221(B a1, B a2, B b1, B b2, B c) {
  return AO221(a1, a2, b1, b2, c) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI222(B a1, B a2, B b1, B b2, B c1, B c2) {
  return AO222(a1, a2, b1, b2, c1, c2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI22(B a1, B a2, B b1, B b2) { return AO22(a1, a2, b1, b2) ^ 1; }
// AOI311 and AOI321 have no AO counterpart here and spell out their groups.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI311(B a1, B a2, B a3, B b, B c) {
  return ((a1 & a2 & a3) | b | c) ^ 1;
}
// AOI31(1, 1, 1, 0) = 0, because the AND group is all 1s.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI31(B a1, B a2, B a3, B b) { return AO31(a1, a2, a3, b) ^ 1; }
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI321(B a1, B a2, B a3, B b1, B b2, B c) {
  return ((a1 & a2 & a3) | (b1 & b2) | c) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI322(B a1, B a2, B a3, B b1, B b2, B c1, B c2) {
  return AO322(a1, a2, a3, b1, b2, c1, c2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI32(B a1, B a2, B a3, B b1, B b2) {
  return AO32(a1, a2, a3, b1, b2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI331(B a1, B a2, B a3, B b1, B b2, B b3, B c1) {
  return AO331(a1, a2, a3, b1, b2, b3, c1) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI332(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2) {
  return AO332(a1, a2, a3, b1, b2, b3, c1, c2) ^ 1;
}
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI333(B a1, B a2, B a3, B b1, B b2, B b3, B c1, B c2,
                                           B c3) {
  return AO333(a1, a2, a3, b1, b2, b3, c1, c2, c3) ^ 1;
}
// The last of the AOI kinds: 0 when either group of three is all 1s.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B AOI33(B a1, B a2, B a3, B b1, B b2, B b3) {
  return AO33(a1, a2, a3, b1, b2, b3) ^ 1;
}

// The flip-flop's next state: QN takes the complement of D at a rising clock edge.
template <class B>
TESVORI_ALWAYS_INLINE constexpr B DFFHQN(B d) { return d ^ 1; }

}  // namespace tesvori::logic
