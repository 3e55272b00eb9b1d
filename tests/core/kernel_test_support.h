// kernel_test_support.h: building cells through the registry and running passes, for
// the kernel's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/net_store.h"
#include "counting_hooks.h"
#include "sim/eval_pass.h"

namespace tesvori::testing_support {

// Full passes until one changes no net, as HardwareDesign::settle makes them under
// Schedule::FullPass, for cells without a design around them.
inline Status<SimError> settle(std::span<SimCell> cells, EvalContext& ctx, const SettleHooks& hooks = {}) {
  return settle_loop(cells.size(), ctx.store, hooks, [&] { eval_cells(cells, ctx); });
}

// The real registry path: lookup by cell type, then the kind's constructor.
inline SimCell build_cell(std::string_view type, const ConnectionMap& connections,
                          const ParameterMap& parameters = {}, CellPool* pool = nullptr) {
  CellPool local;
  CellConstructor ctor = lookup_cell_constructor(type);
  if (!ctor) {
    ADD_FAILURE() << "no constructor for " << type;
    return {};
  }
  CellConnections flat_connections(connections);
  CellParameters flat_parameters(parameters);
  auto cell = ctor(CellInputs{flat_connections, flat_parameters, nullptr, pool ? *pool : local, debug_enabled()});
  if (!cell.ok()) {
    ADD_FAILURE() << "constructor of " << type << " failed";
    return {};
  }
  return *cell;
}

// A store, its cells and the pool, evaluated as a design would be.
struct Bench {
  explicit Bench(size_t num_nets) : store(*NetStore::create(num_nets)) {}

  void add(std::string_view type, const ConnectionMap& connections) {
    cells.push_back(build_cell(type, connections, {}, &pool));
  }
  // Marks out-of-range cells, as the design does once after construction.
  void prepare() { mark_checked_cells(cells, pool, store.num_nets()); }
  void pass() {
    EvalContext ctx{store, pool};
    eval_cells(cells, ctx);
  }
  // Settles and gives the number of passes made (0 when the settle failed).
  std::pair<Status<SimError>, uint64_t> settle_counting() {
    EvalContext ctx{store, pool};
    uint64_t polls = 0;
    SettleHooks hooks = counting_hooks(&polls);
    auto status = settle(cells, ctx, hooks);
    return {std::move(status), polls + 1};
  }
  uint64_t settle_passes() {
    auto [status, passes] = settle_counting();
    EXPECT_TRUE(status.ok()) << sim_error_message(status.error());
    return passes;
  }

  NetStore store;
  CellPool pool;
  std::vector<SimCell> cells;
};

}  // namespace tesvori::testing_support
