// cell_kind.h: the 126 simulation cell kinds, in declaration order, from one list per
// family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tesvori {

// Where a kind keeps its nets in a SimCell, which says which nets it reads and drives
// (see cell_nets.h):
//   Pins         single-bit combinational: slots[] holds the input pins, then the outputs
//   ClockedPins  single-bit flip-flop: the same, the clock first
//   Operator     word-level A, B (maybe empty) and Y lists
//   Mux          A, B and Y lists, the select S one net
//   Select       A, B, Y and S lists ($pmux, $bmux)
//   Dff, Aldff, Adffe  the word-level registers (word_flip_flops.h)
enum class NetForm : uint8_t { Pins, ClockedPins, Operator, Mux, Select, Dff, Aldff, Adffe };

// The lists, in declaration order: the ASAP7 standard cells (Std), the Yosys gate cells
// (Gate), the Yosys word-level cells (Word). Each entry is called with X passed on, so
// that TESVORI_CELL_KINDS can give every consumer the same two columns.
//   S(X, kind, form): pins and library cell types are in std_cells.def
//   G(X, kind, form, cell type): pins in gate_cells.cpp
//   W(X, kind, form, evaluation, cell types...)
// Generated from them: the enum, the kind names, the net forms, the cell types of the
// Gate and Word kinds (under which their constructors register), the gate constructors
// and the evaluation switches (sim/cell_eval.h, word_cells.cpp).
#define TESVORI_STD_CELL_KINDS(S, X)                                                             \
  S(X, BUF, Pins) S(X, INV, Pins) S(X, AND2, Pins) S(X, AND3, Pins) S(X, AND4, Pins)             \
  S(X, AND5, Pins) S(X, FA, Pins) S(X, HA, Pins) S(X, MAJI, Pins) S(X, MAJ, Pins)                \
  S(X, NAND2, Pins) S(X, NAND3, Pins) S(X, NAND4, Pins) S(X, NAND5, Pins) S(X, NOR2, Pins)       \
  S(X, NOR3, Pins) S(X, NOR4, Pins) S(X, NOR5, Pins) S(X, OR2, Pins) S(X, OR3, Pins)             \
  S(X, OR4, Pins) S(X, OR5, Pins) S(X, TIEHI, Pins) S(X, TIELO, Pins) S(X, XNOR2, Pins)          \
  S(X, XOR2, Pins) S(X, O2A1O1I, Pins) S(X, OA211, Pins) S(X, OA21, Pins) S(X, OA221, Pins)      \
  S(X, OA222, Pins) S(X, OA22, Pins) S(X, OA31, Pins) S(X, OA331, Pins) S(X, OA332, Pins)        \
  S(X, OA333, Pins) S(X, OA33, Pins) S(X, OAI211, Pins) S(X, OAI21, Pins) S(X, OAI221, Pins)     \
  S(X, OAI222, Pins) S(X, OAI22, Pins) S(X, OAI311, Pins) S(X, OAI31, Pins) S(X, OAI321, Pins)   \
  S(X, OAI322, Pins) S(X, OAI32, Pins) S(X, OAI331, Pins) S(X, OAI332, Pins) S(X, OAI333, Pins)  \
  S(X, OAI33, Pins) S(X, A2O1A1I, Pins) S(X, A2O1A1O1I, Pins) S(X, AO211, Pins) S(X, AO21, Pins) \
  S(X, AO221, Pins) S(X, AO222, Pins) S(X, AO22, Pins) S(X, AO31, Pins) S(X, AO322, Pins)        \
  S(X, AO32, Pins) S(X, AO331, Pins) S(X, AO332, Pins) S(X, AO333, Pins) S(X, AO33, Pins)        \
  S(X, AOI211, Pins) S(X, AOI21, Pins) S(X, AOI221, Pins) S(X, AOI222, Pins) S(X, AOI22, Pins)   \
  S(X, AOI311, Pins) S(X, AOI31, Pins) S(X, AOI321, Pins) S(X, AOI322, Pins) S(X, AOI32, Pins)   \
  S(X, AOI331, Pins) S(X, AOI332, Pins) S(X, AOI333, Pins) S(X, AOI33, Pins)                     \
  S(X, DFFHQN, ClockedPins)

#define TESVORI_GATE_CELL_KINDS(G, X)                                                           \
  G(X, GateBuf, Pins, "$_BUF_") G(X, GateNot, Pins, "$_NOT_") G(X, GateAnd, Pins, "$_AND_")     \
  G(X, GateAndnot, Pins, "$_ANDNOT_") G(X, GateNand, Pins, "$_NAND_")                           \
  G(X, GateNor, Pins, "$_NOR_") G(X, GateOr, Pins, "$_OR_") G(X, GateOrnot, Pins, "$_ORNOT_")   \
  G(X, GateXnor, Pins, "$_XNOR_") G(X, GateXor, Pins, "$_XOR_") G(X, GateAoi3, Pins, "$_AOI3_") \
  G(X, GateMux, Pins, "$_MUX_") G(X, GateNmux, Pins, "$_NMUX_") G(X, GateOai3, Pins, "$_OAI3_") \
  G(X, GateDffP, ClockedPins, "$_DFF_P_") G(X, GateSdffPp0, ClockedPins, "$_SDFF_PP0_")

#define TESVORI_WORD_CELL_KINDS(W, X)                                    \
  W(X, Add, Operator, eval_add, "$add")                                  \
  W(X, Div, Operator, eval_div, "$div")                                  \
  W(X, Eq, Operator, eval_eq, "$eq")                                     \
  W(X, Ge, Operator, eval_ge, "$ge")                                     \
  W(X, Gt, Operator, eval_gt, "$gt")                                     \
  W(X, Le, Operator, eval_le, "$le")                                     \
  W(X, Lt, Operator, eval_lt, "$lt")                                     \
  W(X, Mod, Operator, eval_mod, "$mod")                                  \
  W(X, Mul, Operator, eval_mul, "$mul")                                  \
  W(X, Neg, Operator, eval_neg, "$neg")                                  \
  W(X, Ne, Operator, eval_ne, "$ne")                                     \
  W(X, Sub, Operator, eval_sub, "$sub")                                  \
  W(X, Aldff, Aldff, eval_aldff, "$aldff")                               \
  W(X, Adffe, Adffe, eval_adffe, "$adffe")                               \
  W(X, Bmux, Select, eval_bmux, "$bmux")                                 \
  W(X, LogicAnd, Operator, eval_logic_and, "$logic_and")                 \
  W(X, LogicNot, Operator, eval_logic_not, "$logic_not")                 \
  W(X, LogicOr, Operator, eval_logic_or, "$logic_or")                    \
  W(X, Mux, Mux, eval_mux, "$mux")                                       \
  W(X, Not, Operator, eval_not, "$not")                                  \
  W(X, Pmux, Select, eval_pmux, "$pmux")                                 \
  W(X, Pos, Operator, eval_pos, "$pos")                                  \
  W(X, And, Operator, eval_and, "$and")                                  \
  W(X, Or, Operator, eval_or, "$or")                                     \
  W(X, Xor, Operator, eval_xor, "$xor")                                  \
  W(X, ReduceAnd, Operator, eval_reduce_and, "$reduce_and")              \
  W(X, ReduceOr, Operator, eval_reduce_or, "$reduce_or", "$reduce_bool") \
  W(X, Dff, Dff, eval_dff, "$dff")                                       \
  W(X, Shl, Operator, eval_shl, "$shl")                                  \
  W(X, Shr, Operator, eval_shr, "$shr")

// X(kind, family) over every kind, in declaration order.
#define TESVORI_KIND_STD(X, kind, ...) X(kind, Std)
#define TESVORI_KIND_GATE(X, kind, ...) X(kind, Gate)
#define TESVORI_KIND_WORD(X, kind, ...) X(kind, Word)
#define TESVORI_CELL_KINDS(X)                   \
  TESVORI_STD_CELL_KINDS(TESVORI_KIND_STD, X)   \
  TESVORI_GATE_CELL_KINDS(TESVORI_KIND_GATE, X) \
  TESVORI_WORD_CELL_KINDS(TESVORI_KIND_WORD, X)

// Calls X with an entry's own columns, without the X passed on.
#define TESVORI_KIND_COLUMNS(X, ...) X(__VA_ARGS__)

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

inline constexpr NetForm kCellNetForm[kCellKindCount] = {
#define TESVORI_FORM_STD(X, kind, form) NetForm::form,
#define TESVORI_FORM_OTHER(X, kind, form, ...) NetForm::form,
    TESVORI_STD_CELL_KINDS(TESVORI_FORM_STD, _)
    TESVORI_GATE_CELL_KINDS(TESVORI_FORM_OTHER, _)
    TESVORI_WORD_CELL_KINDS(TESVORI_FORM_OTHER, _)
#undef TESVORI_FORM_OTHER
#undef TESVORI_FORM_STD
};

// A switch without default, so that a new form cannot go unclassed (-Wswitch).
constexpr bool is_flip_flop_form(NetForm form) {
  switch (form) {
    case NetForm::Pins:
    case NetForm::Operator:
    case NetForm::Mux:
    case NetForm::Select: return false;
    case NetForm::ClockedPins:
    case NetForm::Dff:
    case NetForm::Aldff:
    case NetForm::Adffe: return true;
  }
  return false;
}
constexpr bool is_flip_flop(CellKind kind) { return is_flip_flop_form(kCellNetForm[static_cast<size_t>(kind)]); }
// Whether a flip-flop of the form has an asynchronous input (reset or load) whose level it
// remembers beside its clock's.
constexpr bool has_async_input_form(NetForm form) { return form == NetForm::Aldff || form == NetForm::Adffe; }
constexpr bool has_async_input(CellKind kind) { return has_async_input_form(kCellNetForm[static_cast<size_t>(kind)]); }

// The Yosys cell types of each Gate and Word kind, as arrays named after the kind.
namespace cell_type_lists {
#define TESVORI_TYPES_GATE(X, kind, form, type) inline constexpr const char* kind[] = {type};
#define TESVORI_TYPES_WORD(X, kind, form, eval, ...) inline constexpr const char* kind[] = {__VA_ARGS__};
TESVORI_GATE_CELL_KINDS(TESVORI_TYPES_GATE, _)
TESVORI_WORD_CELL_KINDS(TESVORI_TYPES_WORD, _)
#undef TESVORI_TYPES_WORD
#undef TESVORI_TYPES_GATE
}  // namespace cell_type_lists

// The Yosys cell types of a Gate or Word kind; none for a standard-cell kind, whose
// types std_cell_kinds() gives.
constexpr std::span<const char* const> cell_types(CellKind kind) {
  switch (kind) {
#define TESVORI_TYPES_CASE(X, kind, ...) \
  case CellKind::kind: return cell_type_lists::kind;
    TESVORI_GATE_CELL_KINDS(TESVORI_TYPES_CASE, _)
    TESVORI_WORD_CELL_KINDS(TESVORI_TYPES_CASE, _)
#undef TESVORI_TYPES_CASE
    default: return {};
  }
}

}  // namespace tesvori
