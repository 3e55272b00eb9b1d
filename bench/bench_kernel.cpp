// bench_kernel.cpp: nanoseconds per cell evaluation in settle passes, on a large random
// single-bit network and on a real gate-level netlist.
//
//   bench_kernel [netlist.json [torder.txt]]
//
// The netlist (a Yosys JSON file of single-bit or word-level cells, e.g. the gunzipped
// picorv32 gate netlist) is optional; without it only the random networks are timed.
// Every figure is wall time over cell evaluations, all passes of a settle included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/cell/single_bit_cell.h"
#include "core/internal_failure.h"
#include "core/net_store.h"
#include "core/netlist_reader.h"
#include "sim/eval_pass.h"
#include "counting_hooks.h"

using namespace tesvori;

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  uint64_t passes = 0;
  uint64_t evaluations = 0;
  double seconds = 0;
};

// Toggles a random subset of the input nets, then settles; repeated until about `budget`
// seconds have gone by.
Timing time_settles(std::vector<SimCell>& cells, NetStore& store, const CellPool& pool,
                    const std::vector<NetId>& inputs, double budget, uint32_t seed) {
  EvalContext ctx{store, pool};
  std::mt19937 rng(seed);
  Timing t;
  uint64_t passes = 0;
  SettleHooks hooks = counting_hooks(&passes);
  auto start = Clock::now();
  do {
    for (NetId n : inputs)
      if (rng() & 1) store.set_net(n, store.get_net(n) ^ 1);
    passes = 0;
    auto r = settle_loop(cells.size(), ctx.store, hooks, [&] { eval_cells(cells, ctx); });
    if (!r.ok()) {
      std::printf("settle failed: %s\n", sim_error_message(r.error()).c_str());
      return t;
    }
    t.passes += passes + 1;
    t.evaluations += (passes + 1) * cells.size();
    t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (t.seconds < budget);
  return t;
}

// Passes over a settled network, which only read.
Timing time_quiet_passes(std::vector<SimCell>& cells, NetStore& store, const CellPool& pool) {
  EvalContext ctx{store, pool};
  Timing t;
  auto start = Clock::now();
  do {
    for (int k = 0; k < 10; ++k) eval_cells(cells, ctx);
    t.passes += 10;
    t.evaluations += 10 * cells.size();
    t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (t.seconds < 1.0);
  return t;
}

void report(const char* what, size_t cells, const Timing& t) {
  std::printf("%-28s %9zu cells %8llu passes  %6.2f ns/cell\n", what, cells,
              static_cast<unsigned long long>(t.passes), t.seconds * 1e9 / double(t.evaluations));
}

// A random acyclic network of every single-bit kind: cell i reads primary inputs or
// outputs of earlier cells (half of them from the last thousand, as in a netlist in
// topological order), so one pass in array order settles it. The mix is that of a
// mapped netlist: mostly gates of up to four inputs, 10% wider cells, 3% flip-flops
// clocked by one net, 2% adders.
void bench_synthetic(size_t num_cells) {
  std::mt19937 rng(12345);
  std::vector<const SingleBitKindInfo*> narrow, wide, adders, flops;
  for (auto kinds : {std_cell_kinds(), gate_cell_kinds()})
    for (const SingleBitKindInfo& s : kinds) {
      if (s.kind == CellKind::DFFHQN || s.kind == CellKind::GateDffP || s.kind == CellKind::GateSdffPp0)
        flops.push_back(&s);
      else if (s.num_outputs == 2)
        adders.push_back(&s);
      else if (s.num_inputs > 4)
        wide.push_back(&s);
      else if (s.num_inputs > 0)
        narrow.push_back(&s);
    }
  auto pick_kind = [&](uint32_t r) -> const SingleBitKindInfo& {
    uint32_t p = r % 100;
    const auto& from = p < 85 ? narrow : p < 95 ? wide : p < 98 ? flops : adders;
    return *from[(r / 100) % from.size()];
  };
  const NetId clock = 2;
  const size_t num_inputs = 1024;
  std::vector<NetId> inputs;
  for (size_t i = 0; i < num_inputs; ++i) inputs.push_back(NetId(3 + i));
  NetId next_net = NetId(3 + num_inputs);
  std::vector<NetId> drivable(inputs);
  std::vector<SimCell> cells;
  cells.reserve(num_cells);
  for (size_t i = 0; i < num_cells; ++i) {
    const SingleBitKindInfo& s = pick_kind(rng());
    const bool flop = s.kind == CellKind::DFFHQN || s.kind == CellKind::GateDffP ||
                      s.kind == CellKind::GateSdffPp0;
    SimCell c;
    c.kind = s.kind;
    c.flags = s.flags;
    for (size_t k = 0; k < s.num_inputs; ++k) {
      size_t n = drivable.size();
      size_t pick = (rng() & 1) && n > 1000 ? n - 1 - rng() % 1000 : rng() % n;
      c.slots[k] = drivable[pick];
    }
    if (flop) c.slots[0] = clock;
    for (size_t k = 0; k < s.num_outputs; ++k) {
      c.slots[s.num_inputs + k] = next_net;
      drivable.push_back(next_net++);
    }
    cells.push_back(c);
  }
  NetStore store = *NetStore::create(next_net);
  CellPool pool;
  mark_checked_cells(cells, pool, store.num_nets());
  // Warm up and settle once, then time.
  time_settles(cells, store, pool, inputs, 0.2, 1);
  std::printf("random network, %zu nets\n", store.num_nets());
  report("  inputs toggled", cells.size(), time_settles(cells, store, pool, inputs, 2.0, 2));
  std::vector<NetId> with_clock(inputs);
  with_clock.push_back(clock);
  report("  inputs and clock toggled", cells.size(), time_settles(cells, store, pool, with_clock, 2.0, 3));
  report("  settled", cells.size(), time_quiet_passes(cells, store, pool));
}

std::string read_file(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

NetId net_of(const BitVal& b) {
  if (b.is_net()) return b.net();
  return b.constant() == ConstBit::One ? kConst1Net : kConst0Net;
}

void bench_netlist(const char* netlist_path, const char* torder_path) {
  std::string bytes = read_file(netlist_path);
  if (bytes.empty()) {
    std::printf("%s: not found or empty, skipped\n", netlist_path);
    return;
  }
  auto parsed = parse_netlist(bytes);
  if (!parsed.ok()) {
    std::printf("%s: %s\n", netlist_path, read_error_message(parsed.error()).c_str());
    return;
  }
  const Netlist& netlist = *parsed;
  const Module* top = nullptr;
  std::string top_name;
  for (const auto& [name, m] : netlist.modules) {
    if (!top || m.attributes.contains("top")) {
      top = &m;
      top_name = name;
    }
  }
  // Cells in the reverse of the topological order, as the design builder stores them.
  std::vector<const Cell*> order;
  if (torder_path) {
    std::istringstream lines(read_file(torder_path));
    std::string line;
    while (std::getline(lines, line)) {
      size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos || line.compare(p, 5, "cell ") != 0) continue;
      std::string name = line.substr(p + 5);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
      if (const Cell* c = top->cells.find(name)) order.push_back(c);
    }
  }
  if (order.size() != top->cells.size()) {
    order.clear();
    for (const auto& [name, c] : top->cells) order.push_back(&c);
  }
  std::vector<SimCell> cells;
  CellPool pool;
  NetId max_net = 1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Cell& c = **it;
    ConnectionMap conns;
    for (const auto& [port, bits] : c.connections) {
      std::vector<NetId> nets;
      for (const BitVal& b : bits) {
        nets.push_back(net_of(b));
        max_net = std::max(max_net, nets.back());
      }
      conns.emplace(port, std::move(nets));
    }
    ParameterMap params;
    for (const auto& [name, v] : c.parameters)
      if (!v.is_string) params.emplace(name, v.number);
    CellConstructor ctor = lookup_cell_constructor(c.type);
    if (!ctor) {
      std::printf("%s: unsupported cell type %s, skipped\n", netlist_path, c.type.str().c_str());
      return;
    }
    auto cell = ctor(CellInputs{CellConnections(conns), CellParameters(params), &c.parameters, pool, false});
    if (!cell.ok()) return;
    cells.push_back(*cell);
  }
  NetStore store = *NetStore::create(size_t{max_net} + 1);
  mark_checked_cells(cells, pool, store.num_nets());
  std::vector<NetId> inputs;
  for (const auto& [name, port] : top->ports)
    if (port.direction == PortDirection::Input)
      for (const BitVal& b : port.bits)
        if (b.is_net()) inputs.push_back(b.net());
  time_settles(cells, store, pool, inputs, 0.2, 1);
  std::printf("%s (%s), %zu nets\n", top_name.c_str(), netlist_path, store.num_nets());
  report("  inputs toggled", cells.size(), time_settles(cells, store, pool, inputs, 2.0, 2));
  report("  settled", cells.size(), time_quiet_passes(cells, store, pool));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    bench_synthetic(100'000);
    bench_synthetic(1'000'000);
    if (argc > 1) bench_netlist(argv[1], argc > 2 ? argv[2] : nullptr);
  } catch (const InternalFailure& e) {
    std::printf("internal failure: %s\n", e.what());
    return 1;
  }
  return 0;
}
