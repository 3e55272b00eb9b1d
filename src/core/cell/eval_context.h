// eval_context.h: what a cell's evaluation rule reads and writes.
#pragma once

#include <cstdint>

#include "core/cell/sim_cell.h"
#include "core/net_store.h"

namespace tesvori {

struct EvalContext {
  NetStore& store;
  const CellPool& pool;
};

}  // namespace tesvori
