// std_cells.cpp: the constructors and registrations of the 80 ASAP7 standard-cell kinds,
// generated from std_cells.def.
#include "core/cell/std_cells.h"

#include <iterator>
#include <span>

#include "core/cell/cell_registry.h"
#include "core/cell/single_bit_cell.h"

namespace tesvori {

#include "core/cell/std_cell_table.inc"

static_assert(std::size(kStdCellKinds) == 80);
static_assert([] {
  for (size_t i = 0; i < std::size(kStdCellKinds); ++i)
    if (kStdCellKinds[i].kind != static_cast<CellKind>(i)) return false;
  return true;
}(), "standard-cell kinds must stand in kind order");

std::span<const SingleBitKindInfo> std_cell_kinds() { return kStdCellKinds; }

}  // namespace tesvori
