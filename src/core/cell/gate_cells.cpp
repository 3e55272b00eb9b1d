// gate_cells.cpp: the constructors and registrations of the 16 Yosys gate kinds.
#include "core/cell/gate_cells.h"

#include <iterator>
#include <span>

#include "core/cell/cell_registry.h"
#include "core/cell/single_bit_cell.h"

namespace tesvori {

namespace {

Result<SimCell, CellError> build_gate_BUF(const CellInputs& in);
Result<SimCell, CellError> build_gate_NOT(const CellInputs& in);
Result<SimCell, CellError> build_gate_AND(const CellInputs& in);
Result<SimCell, CellError> build_gate_ANDNOT(const CellInputs& in);
Result<SimCell, CellError> build_gate_NAND(const CellInputs& in);
Result<SimCell, CellError> build_gate_NOR(const CellInputs& in);
Result<SimCell, CellError> build_gate_OR(const CellInputs& in);
Result<SimCell, CellError> build_gate_ORNOT(const CellInputs& in);
Result<SimCell, CellError> build_gate_XNOR(const CellInputs& in);
Result<SimCell, CellError> build_gate_XOR(const CellInputs& in);
Result<SimCell, CellError> build_gate_AOI3(const CellInputs& in);
Result<SimCell, CellError> build_gate_MUX(const CellInputs& in);
Result<SimCell, CellError> build_gate_NMUX(const CellInputs& in);
Result<SimCell, CellError> build_gate_OAI3(const CellInputs& in);
Result<SimCell, CellError> build_gate_DFF_P(const CellInputs& in);
Result<SimCell, CellError> build_gate_SDFF_PP0(const CellInputs& in);

}  // namespace

TESVORI_REGISTER_CELL_KIND(gate_BUF, build_gate_BUF, "$_BUF_")
TESVORI_REGISTER_CELL_KIND(gate_NOT, build_gate_NOT, "$_NOT_")
TESVORI_REGISTER_CELL_KIND(gate_AND, build_gate_AND, "$_AND_")
TESVORI_REGISTER_CELL_KIND(gate_ANDNOT, build_gate_ANDNOT, "$_ANDNOT_")
TESVORI_REGISTER_CELL_KIND(gate_NAND, build_gate_NAND, "$_NAND_")
TESVORI_REGISTER_CELL_KIND(gate_NOR, build_gate_NOR, "$_NOR_")
TESVORI_REGISTER_CELL_KIND(gate_OR, build_gate_OR, "$_OR_")
TESVORI_REGISTER_CELL_KIND(gate_ORNOT, build_gate_ORNOT, "$_ORNOT_")
TESVORI_REGISTER_CELL_KIND(gate_XNOR, build_gate_XNOR, "$_XNOR_")
TESVORI_REGISTER_CELL_KIND(gate_XOR, build_gate_XOR, "$_XOR_")
TESVORI_REGISTER_CELL_KIND(gate_AOI3, build_gate_AOI3, "$_AOI3_")
TESVORI_REGISTER_CELL_KIND(gate_MUX, build_gate_MUX, "$_MUX_")
TESVORI_REGISTER_CELL_KIND(gate_NMUX, build_gate_NMUX, "$_NMUX_")
TESVORI_REGISTER_CELL_KIND(gate_OAI3, build_gate_OAI3, "$_OAI3_")
TESVORI_REGISTER_CELL_KIND(gate_DFF_P, build_gate_DFF_P, "$_DFF_P_")
TESVORI_REGISTER_CELL_KIND(gate_SDFF_PP0, build_gate_SDFF_PP0, "$_SDFF_PP0_")

namespace {

#define TESVORI_GATE_NAMES(ident) gate_##ident##_cell_names, 1

// The flip-flops' polarities and reset value are fixed by their kind; only the clock
// polarity has a flag, kept for uniformity with the word-level flip-flops.
constexpr SingleBitKindInfo kGateCellKinds[] = {
    {CellKind::GateBuf, 1, 1, true, 0, {"A", "Y"}, TESVORI_GATE_NAMES(BUF)},
    {CellKind::GateNot, 1, 1, true, 0, {"A", "Y"}, TESVORI_GATE_NAMES(NOT)},
    {CellKind::GateAnd, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(AND)},
    {CellKind::GateAndnot, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(ANDNOT)},
    {CellKind::GateNand, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(NAND)},
    {CellKind::GateNor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(NOR)},
    {CellKind::GateOr, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(OR)},
    {CellKind::GateOrnot, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(ORNOT)},
    {CellKind::GateXnor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(XNOR)},
    {CellKind::GateXor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(XOR)},
    {CellKind::GateAoi3, 3, 1, true, 0, {"A", "B", "C", "Y"}, TESVORI_GATE_NAMES(AOI3)},
    {CellKind::GateMux, 3, 1, true, 0, {"A", "B", "S", "Y"}, TESVORI_GATE_NAMES(MUX)},
    {CellKind::GateNmux, 3, 1, true, 0, {"A", "B", "S", "Y"}, TESVORI_GATE_NAMES(NMUX)},
    {CellKind::GateOai3, 3, 1, true, 0, {"A", "B", "C", "Y"}, TESVORI_GATE_NAMES(OAI3)},
    {CellKind::GateDffP, 2, 1, false, kFlagClkPolarity, {"C", "D", "Q"}, TESVORI_GATE_NAMES(DFF_P)},
    {CellKind::GateSdffPp0, 3, 1, false, kFlagClkPolarity, {"C", "R", "D", "Q"},
     TESVORI_GATE_NAMES(SDFF_PP0)},
};

#undef TESVORI_GATE_NAMES

constexpr const SingleBitKindInfo& gate_kind(CellKind kind) {
  return kGateCellKinds[static_cast<size_t>(kind) - static_cast<size_t>(CellKind::GateBuf)];
}

// clang-format off
Result<SimCell, CellError> build_gate_BUF(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateBuf)); }
Result<SimCell, CellError> build_gate_NOT(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateNot)); }
Result<SimCell, CellError> build_gate_AND(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateAnd)); }
Result<SimCell, CellError> build_gate_ANDNOT(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateAndnot)); }
Result<SimCell, CellError> build_gate_NAND(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateNand)); }
Result<SimCell, CellError> build_gate_NOR(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateNor)); }
Result<SimCell, CellError> build_gate_OR(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateOr)); }
Result<SimCell, CellError> build_gate_ORNOT(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateOrnot)); }
Result<SimCell, CellError> build_gate_XNOR(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateXnor)); }
Result<SimCell, CellError> build_gate_XOR(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateXor)); }
Result<SimCell, CellError> build_gate_AOI3(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateAoi3)); }
Result<SimCell, CellError> build_gate_MUX(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateMux)); }
Result<SimCell, CellError> build_gate_NMUX(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateNmux)); }
Result<SimCell, CellError> build_gate_OAI3(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateOai3)); }
Result<SimCell, CellError> build_gate_DFF_P(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateDffP)); }
Result<SimCell, CellError> build_gate_SDFF_PP0(const CellInputs& in) { return build_single_bit_cell(in, gate_kind(CellKind::GateSdffPp0)); }
// clang-format on

}  // namespace

static_assert(std::size(kGateCellKinds) == 16);
static_assert([] {
  for (size_t i = 0; i < std::size(kGateCellKinds); ++i)
    if (kGateCellKinds[i].kind != static_cast<CellKind>(static_cast<size_t>(CellKind::GateBuf) + i)) return false;
  return true;
}(), "gate kinds must stand in kind order");

std::span<const SingleBitKindInfo> gate_cell_kinds() { return kGateCellKinds; }

}  // namespace tesvori
