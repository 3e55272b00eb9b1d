// cell_nets.h: which nets a cell reads and drives, as the schedules see them, and the
// pin counts of the single-bit kinds.
#pragma once

#include <array>
#include <cstdint>

#include "core/cell/cell_kind.h"
#include "core/cell/sim_cell.h"
#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/mux_ops.h"
#include "core/cell/simlib/word_flip_flops.h"
#include "core/cell/single_bit_cell.h"
#include "core/net_id.h"
#include "sim/single_bit_rules.h"

namespace tesvori {

struct PinCounts {
  uint8_t inputs = 0;
  uint8_t outputs = 0;
};

inline const std::array<PinCounts, kCellKindCount>& single_bit_pins() {
  static const std::array<PinCounts, kCellKindCount> table = [] {
    std::array<PinCounts, kCellKindCount> t{};
    for (auto kinds : {std_cell_kinds(), gate_cell_kinds()})
      for (const SingleBitKindInfo& k : kinds) t[static_cast<size_t>(k.kind)] = {k.num_inputs, k.num_outputs};
    return t;
  }();
  return table;
}

inline bool is_flip_flop(CellKind k) {
  return eval::is_single_bit_flip_flop(k) || k == CellKind::Dff || k == CellKind::Adffe || k == CellKind::Aldff;
}

// Calls read(net) for every net the cell reads in the sense of the rules above, and
// write(net) for every output pin, as the connections name them (duplicates and nets
// outside the store included).
template <class Read, class Write>
inline void for_each_connection(const SimCell& c, const CellPool& pool, Read&& read, Write&& write) {
  using namespace word;
  auto span = [&](int slot, auto&& f) {
    for (NetId net : pool.view(c.span(slot))) f(net);
  };
  if (kCellFamily[static_cast<size_t>(c.kind)] != CellFamily::Word) {
    const PinCounts pins = single_bit_pins()[static_cast<size_t>(c.kind)];
    if (eval::is_single_bit_flip_flop(c.kind)) {
      read(c.f[0]);
    } else {
      for (int k = 0; k < pins.inputs; ++k) read(c.f[k]);
    }
    for (int k = 0; k < pins.outputs; ++k) write(c.f[pins.inputs + k]);
    return;
  }
  switch (c.kind) {
    case CellKind::Dff:
      read(c.f[kSlotClk]);
      break;
    case CellKind::Aldff:
    case CellKind::Adffe:
      read(c.f[kSlotClk]);
      read(c.f[kSlotAsync]);
      break;
    case CellKind::Mux:
      span(kSlotA, read);
      span(kSlotB, read);
      read(c.f[kSlotMuxS]);
      break;
    case CellKind::Pmux:
    case CellKind::Bmux:
      span(kSlotA, read);
      span(kSlotB, read);
      span(kSlotSelS, read);
      break;
    default:  // the operator record
      span(kSlotA, read);
      span(kSlotB, read);
      break;
  }
  span(kSlotY, write);  // Q of the flip-flops
}

}  // namespace tesvori
