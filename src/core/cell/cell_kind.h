// cell_kind.h: the 126 simulation cell kinds, in declaration order, from one list.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvori {

// X(kind, family): family is Std (ASAP7 standard cells), Gate (Yosys gate cells) or Word
// (Yosys word-level cells). The enum, the name table and the evaluation switch are all
// generated from this list, so the order here is the declaration order.
#define TESVORI_CELL_KINDS(X)                                                                  \
  X(BUF, Std) X(INV, Std) X(AND2, Std) X(AND3, Std) X(AND4, Std) X(AND5, Std) X(FA, Std)       \
  X(HA, Std) X(MAJI, Std) X(MAJ, Std) X(NAND2, Std) X(NAND3, Std) X(NAND4, Std) X(NAND5, Std)  \
  X(NOR2, Std) X(NOR3, Std) X(NOR4, Std) X(NOR5, Std) X(OR2, Std) X(OR3, Std) X(OR4, Std)      \
  X(OR5, Std) X(TIEHI, Std) X(TIELO, Std) X(XNOR2, Std) X(XOR2, Std) X(O2A1O1I, Std)           \
  X(OA211, Std) X(OA21, Std) X(OA221, Std) X(OA222, Std) X(OA22, Std) X(OA31, Std)             \
  X(OA331, Std) X(OA332, Std) X(OA333, Std) X(OA33, Std) X(OAI211, Std) X(OAI21, Std)          \
  X(OAI221, Std) X(OAI222, Std) X(OAI22, Std) X(OAI311, Std) X(OAI31, Std) X(OAI321, Std)      \
  X(OAI322, Std) X(OAI32, Std) X(OAI331, Std) X(OAI332, Std) X(OAI333, Std) X(OAI33, Std)      \
  X(A2O1A1I, Std) X(A2O1A1O1I, Std) X(AO211, Std) X(AO21, Std) X(AO221, Std) X(AO222, Std)     \
  X(AO22, Std) X(AO31, Std) X(AO322, Std) X(AO32, Std) X(AO331, Std) X(AO332, Std)             \
  X(AO333, Std) X(AO33, Std) X(AOI211, Std) X(AOI21, Std) X(AOI221, Std) X(AOI222, Std)        \
  X(AOI22, Std) X(AOI311, Std) X(AOI31, Std) X(AOI321, Std) X(AOI322, Std) X(AOI32, Std)       \
  X(AOI331, Std) X(AOI332, Std) X(AOI333, Std) X(AOI33, Std) X(DFFHQN, Std)                    \
  X(GateBuf, Gate) X(GateNot, Gate) X(GateAnd, Gate) X(GateAndnot, Gate) X(GateNand, Gate)     \
  X(GateNor, Gate) X(GateOr, Gate) X(GateOrnot, Gate) X(GateXnor, Gate) X(GateXor, Gate)       \
  X(GateAoi3, Gate) X(GateMux, Gate) X(GateNmux, Gate) X(GateOai3, Gate) X(GateDffP, Gate)     \
  X(GateSdffPp0, Gate)                                                                         \
  X(Add, Word) X(Div, Word) X(Eq, Word) X(Ge, Word) X(Gt, Word) X(Le, Word) X(Lt, Word)        \
  X(Mod, Word) X(Mul, Word) X(Neg, Word) X(Ne, Word) X(Sub, Word) X(Aldff, Word)               \
  X(Adffe, Word) X(Bmux, Word) X(LogicAnd, Word) X(LogicNot, Word) X(LogicOr, Word)            \
  X(Mux, Word) X(Not, Word) X(Pmux, Word) X(Pos, Word) X(And, Word) X(Or, Word) X(Xor, Word)   \
  X(ReduceAnd, Word) X(ReduceOr, Word) X(Dff, Word) X(Shl, Word) X(Shr, Word)

enum class CellKind : uint8_t {
#define TESVORI_KIND_ENUM(kind, family) kind,
  TESVORI_CELL_KINDS(TESVORI_KIND_ENUM)
#undef TESVORI_KIND_ENUM
};

enum class CellFamily : uint8_t { Std, Gate, Word };

inline constexpr size_t kCellKindCount = 0
#define TESVORI_KIND_COUNT(kind, family) +1
    TESVORI_CELL_KINDS(TESVORI_KIND_COUNT)
#undef TESVORI_KIND_COUNT
    ;
static_assert(kCellKindCount == 126);
static_assert(static_cast<int>(CellKind::DFFHQN) == 79);
static_assert(static_cast<int>(CellKind::GateSdffPp0) == 95);
static_assert(static_cast<int>(CellKind::Shr) == 125);

inline constexpr CellFamily kCellFamily[kCellKindCount] = {
#define TESVORI_KIND_FAMILY(kind, family) CellFamily::family,
    TESVORI_CELL_KINDS(TESVORI_KIND_FAMILY)
#undef TESVORI_KIND_FAMILY
};

inline constexpr const char* kCellKindName[kCellKindCount] = {
#define TESVORI_KIND_NAME(kind, family) #kind,
    TESVORI_CELL_KINDS(TESVORI_KIND_NAME)
#undef TESVORI_KIND_NAME
};

}  // namespace tesvori
