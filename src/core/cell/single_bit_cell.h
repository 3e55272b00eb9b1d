// single_bit_cell.h: what the constructors of the single-bit kinds (standard cells and
// Yosys gate cells) share: a per-kind pin table and one builder driven by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/attributes.h"
#include "core/cell/cell_constructor.h"
#include "core/cell/sim_cell.h"

namespace tesvori {

// One single-bit kind: its pins and how its constructor looks them up. The cell's fields
// slots[0 .. num_inputs + num_outputs) are the pins' nets in `pins` order: inputs first,
// outputs last. The fields past them stay 0 (net 0, which every store has): the pass's
// fast form and the range check after construction read all of them.
struct SingleBitKindInfo {
  CellKind kind;
  uint8_t num_inputs;
  uint8_t num_outputs;
  bool prints_connections;  // every kind but the flip-flops
  uint8_t flags;            // the kind's fixed values (clock polarity of the gate flip-flops)
  const char* pins[10];
  const char* const* names;  // the kind's cell types, as registered
  size_t name_count;
};

// The constructor of every single-bit kind: the dump when debugging, then a lone output
// "Y" (optional, net 0 when absent), then the inputs, then any other outputs (required).
Result<SimCell, CellError> build_single_bit_cell(const CellInputs& in, const SingleBitKindInfo& info);

// The tables, in declaration order of the kinds (the standard cells from BUF, the gate
// cells from GateBuf).
std::span<const SingleBitKindInfo> std_cell_kinds();
std::span<const SingleBitKindInfo> gate_cell_kinds();

}  // namespace tesvori
