// cell_nets.h: the nets each cell reads, samples and drives, from its kind's net form,
// and the range check of every net a cell can reach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cell/cell_kind.h"
#include "core/cell/sim_cell.h"
#include "core/cell/simlib/mux_ops.h"
#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/word_flip_flops.h"
#include "core/net_id.h"

namespace tesvori {

// The pins of a single-bit kind, in its fields: inputs slots[0 .. inputs), then outputs.
// Zero for a word-level kind.
struct PinCount {
  uint8_t inputs = 0;
  uint8_t outputs = 0;
};
PinCount single_bit_pins(CellKind kind);

// Each of the three calls f(net) in field order, with repeats and with nets outside the
// store, as the cell's fields name them.

// The nets whose change the cell's rule reacts to: every input pin of a single-bit
// combinational cell; every net of A, B and S of a word-level combinational cell; of a
// flip-flop only its clock, and ARST ($adffe) or ALOAD ($aldff). A flip-flop acts only at
// an edge of those; what it samples there is no reason to evaluate it.
template <class F>
void for_each_read_net(const SimCell& c, const CellPool& pool, F&& f) {
  using namespace word;
  auto list = [&](int slot) {
    for (NetId net : pool.view(c.span(slot))) f(net);
  };
  switch (kCellNetForm[static_cast<size_t>(c.kind)]) {
    case NetForm::Pins:
      for (int k = 0, n = single_bit_pins(c.kind).inputs; k < n; ++k) f(c.slots[k]);
      return;
    case NetForm::ClockedPins: f(c.slots[0]); return;
    case NetForm::Operator:
      list(kSlotA);
      list(kSlotB);
      return;
    case NetForm::Mux:
      list(kSlotA);
      list(kSlotB);
      f(c.slots[kSlotMuxS]);
      return;
    case NetForm::Select:
      list(kSlotA);
      list(kSlotB);
      list(kSlotSelS);
      return;
    case NetForm::Dff: f(c.slots[kSlotClk]); return;
    case NetForm::Aldff:
    case NetForm::Adffe:
      f(c.slots[kSlotClk]);
      f(c.slots[kSlotAsync]);
      return;
  }
}

// The inputs a flip-flop samples at its edges: D (and R of $_SDFF_PP0_), D and AD of
// $aldff, D and EN of $adffe. None for a combinational cell.
template <class F>
void for_each_sampled_net(const SimCell& c, const CellPool& pool, F&& f) {
  using namespace word;
  auto list = [&](int slot) {
    for (NetId net : pool.view(c.span(slot))) f(net);
  };
  switch (kCellNetForm[static_cast<size_t>(c.kind)]) {
    case NetForm::ClockedPins:
      for (int k = 1, n = single_bit_pins(c.kind).inputs; k < n; ++k) f(c.slots[k]);
      return;
    case NetForm::Dff: list(kSlotD); return;
    case NetForm::Aldff:
      list(kSlotD);
      list(kSlotAd);
      return;
    case NetForm::Adffe:
      list(kSlotD);
      f(c.slots[kSlotEn]);
      return;
    default: return;
  }
}

// Every output pin; the whole Y (or Q) list, even where a rule writes only part of it.
template <class F>
void for_each_driven_net(const SimCell& c, const CellPool& pool, F&& f) {
  switch (kCellNetForm[static_cast<size_t>(c.kind)]) {
    case NetForm::Pins:
    case NetForm::ClockedPins: {
      const PinCount pins = single_bit_pins(c.kind);
      for (int k = pins.inputs; k < pins.inputs + pins.outputs; ++k) f(c.slots[k]);
      return;
    }
    default:
      static_assert(word::kSlotY == word::kSlotQ);
      for (NetId net : pool.view(c.span(word::kSlotY))) f(net);
      return;
  }
}

// True when every net that the cell can reach lies below num_nets: of a single-bit cell
// every field (its fast forms read them all; those past its pins hold net 0), of a
// word-level cell every net it reads, samples or drives.
bool cell_nets_in_range(const SimCell& c, const CellPool& pool, size_t num_nets);

}  // namespace tesvori
