// single_bit_cell.cpp: the table-driven constructor of the single-bit kinds.
#include "core/cell/single_bit_cell.h"

#include <cstring>

namespace tesvori {

Result<SimCell, CellError> build_single_bit_cell(const CellInputs& in, const SingleBitKindInfo& info) {
  if (info.prints_connections && in.debug) print_connections(in.connections);
  SimCell cell;
  cell.kind = info.kind;
  cell.flags = info.flags;
  const size_t n = info.num_inputs;
  // Only a kind whose sole output is pin "Y" gets the optional lookup; any other output must be
  // present.
  const bool lone_y = info.num_outputs == 1 && std::strcmp(info.pins[n], "Y") == 0;
  if (lone_y) cell.slots[n] = optional_output_net(in, "Y");
  // Inputs fill slots 0 to n - 1, so a Y read earlier still sits after them at slots[n].
  for (size_t i = 0; i < n; ++i) cell.slots[i] = required_net(in, info.pins[i]);
  if (!lone_y)
    for (size_t i = n; i < n + info.num_outputs; ++i) cell.slots[i] = required_net(in, info.pins[i]);
  return cell;
}

}  // namespace tesvori
