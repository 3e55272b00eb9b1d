// cell_nets.cpp: the pin counts of the single-bit kinds and the range check.
#include "core/cell/cell_nets.h"

#include <array>

#include "core/cell/single_bit_cell.h"

namespace tesvori {

PinCount single_bit_pins(CellKind kind) {
  // Built once, on the first call, from the standard and gate kind lists; word kinds are in
  // neither and keep zero counts.
  static const std::array<PinCount, kCellKindCount> table = [] {
    std::array<PinCount, kCellKindCount> t{};
    for (auto kinds : {std_cell_kinds(), gate_cell_kinds()})
      for (const SingleBitKindInfo& k : kinds) t[static_cast<size_t>(k.kind)] = {k.num_inputs, k.num_outputs};
    return t;
  }();
  return table[static_cast<size_t>(kind)];
}

bool cell_nets_in_range(const SimCell& c, const CellPool& pool, size_t num_nets) {
  bool in_range = true;
  // A single-bit cell is checked over every slot, not only its pins; a word cell goes through the
  // three visitors, and &= keeps visiting after a net fails.
  if (kCellFamily[static_cast<size_t>(c.kind)] != CellFamily::Word) {
    for (NetId net : c.slots) in_range &= net < num_nets;
    return in_range;
  }
  auto check = [&](NetId net) { in_range &= net < num_nets; };
  for_each_read_net(c, pool, check);
  for_each_sampled_net(c, pool, check);
  for_each_driven_net(c, pool, check);
  return in_range;
}

}  // namespace tesvori
