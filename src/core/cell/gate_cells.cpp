// gate_cells.cpp: the constructors and registrations of the 16 Yosys gate kinds.
#include "core/cell/gate_cells.h"

#include <iterator>
#include <span>

#include "core/cell/cell_registry.h"
#include "core/cell/single_bit_cell.h"

namespace tesvori {

namespace {

// Expands to the last two fields of a SingleBitKindInfo entry: the kind's array of cell type names
// from cell_type_lists and its length, which std::size can only take if that member is an array.
#define TESVORI_GATE_NAMES(kind) cell_type_lists::kind, std::size(cell_type_lists::kind)

// The flip-flops' polarities and reset value are fixed by their kind; only the clock
// polarity has a flag, kept for uniformity with the word-level flip-flops.
constexpr SingleBitKindInfo kGateCellKinds[] = {
    {CellKind::GateBuf, 1, 1, true, 0, {"A", "Y"}, TESVORI_GATE_NAMES(GateBuf)},
    {CellKind::GateNot, 1, 1, true, 0, {"A", "Y"}, TESVORI_GATE_NAMES(GateNot)},
    {CellKind::GateAnd, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateAnd)},
    {CellKind::GateAndnot, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateAndnot)},
    {CellKind::GateNand, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateNand)},
    {CellKind::GateNor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateNor)},
    {CellKind::GateOr, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateOr)},
    {CellKind::GateOrnot, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateOrnot)},
    {CellKind::GateXnor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateXnor)},
    {CellKind::GateXor, 2, 1, true, 0, {"A", "B", "Y"}, TESVORI_GATE_NAMES(GateXor)},
    {CellKind::GateAoi3, 3, 1, true, 0, {"A", "B", "C", "Y"}, TESVORI_GATE_NAMES(GateAoi3)},
    {CellKind::GateMux, 3, 1, true, 0, {"A", "B", "S", "Y"}, TESVORI_GATE_NAMES(GateMux)},
    {CellKind::GateNmux, 3, 1, true, 0, {"A", "B", "S", "Y"}, TESVORI_GATE_NAMES(GateNmux)},
    {CellKind::GateOai3, 3, 1, true, 0, {"A", "B", "C", "Y"}, TESVORI_GATE_NAMES(GateOai3)},
    {CellKind::GateDffP, 2, 1, false, kFlagClkPolarity, {"C", "D", "Q"}, TESVORI_GATE_NAMES(GateDffP)},
    {CellKind::GateSdffPp0, 3, 1, false, kFlagClkPolarity, {"C", "R", "D", "Q"}, TESVORI_GATE_NAMES(GateSdffPp0)},
};

#undef TESVORI_GATE_NAMES

// Finds a kind's entry by its offset from GateBuf, so the argument must be one of the 16 gate
// kinds. The static_assert below keeps this valid: GateAnd is GateBuf + 2, which is index 2, the
// {"A", "B", "Y"} entry.
constexpr const SingleBitKindInfo& gate_kind(CellKind kind) {
  return kGateCellKinds[static_cast<size_t>(kind) - static_cast<size_t>(CellKind::GateBuf)];
}

// One constructor per kind, registered under the kind's cell type.
#define TESVORI_GATE_CONSTRUCTOR(X, kind, ...)                    \
  Result<SimCell, CellError> build_##kind(const CellInputs& in) { \
    return build_single_bit_cell(in, gate_kind(CellKind::kind));  \
  }
// Expands once per gate kind into a build_<kind> function that passes the kind's table entry to
// build_single_bit_cell. These stay in the anonymous namespace; only the registrations below use
// them.
TESVORI_GATE_CELL_KINDS(TESVORI_GATE_CONSTRUCTOR, _)
#undef TESVORI_GATE_CONSTRUCTOR

}  // namespace

#define TESVORI_GATE_REGISTRATION(X, kind, ...) TESVORI_REGISTER_CELL_KIND(gate_##kind, build_##kind, kind)
// Registers each builder under the name gate_<kind> for its cell kind, one registration per
// constructor made above.
TESVORI_GATE_CELL_KINDS(TESVORI_GATE_REGISTRATION, _)
#undef TESVORI_GATE_REGISTRATION

static_assert(std::size(kGateCellKinds) == 16);
// Checked at compile time: entry i must hold kind GateBuf + i, which gate_kind's index arithmetic
// relies on. Reordering the table or the gate enumerators without the other fails the build.
static_assert([] {
  for (size_t i = 0; i < std::size(kGateCellKinds); ++i)
    if (kGateCellKinds[i].kind != static_cast<CellKind>(static_cast<size_t>(CellKind::GateBuf) + i)) return false;
  return true;
}(), "gate kinds must stand in kind order");

// Gives read-only access to all 16 entries, in kind order.
std::span<const SingleBitKindInfo> gate_cell_kinds() { return kGateCellKinds; }

}  // namespace tesvori
