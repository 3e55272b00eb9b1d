// bench_word.cpp: nanoseconds per word-level cell evaluation in evaluation passes, for
// synthetic cells of 8, 32 and 64 bits (with a single-bit gate for scale) and for a
// real word-level netlist written by Yosys (a 32-bit ALU and multiplier datapath); then,
// when bench/schedule_designs.py has prepared them, every design of its manifest replayed
// through the event-driven schedule, in two tables:
//
// - Per design, as it is: steps per second, each step the inputs written (by words, as
//   the Python layer writes a port: the held bits read, only the differing ones written),
//   eval(), the outputs read and, for a clocked design, one clock cycle; word-level
//   against gate-level steps per second. Also the counted writes (rises and falls) per
//   step, which the results fix whatever the cells cost, and the old per-visit figure,
//   this whole replay time over the cell visits, which for small designs is mostly the
//   per-step and per-settle costs, not the cells.
// - Per visit: each design copied under one top (as bench/replicate_netlist.py copies
//   it: inputs shared, everything else per copy) until a step makes at least 1024
//   visits, and replayed with only the settles (eval() and the clock cycle) timed, over
//   the visits they make. The copies share each settle, so its fixed costs spread over
//   a thousand visits and the port writes and output reads are left out; what is left
//   is what a visit costs, the schedule's share of it included. By family: the time and
//   visits summed over the family's designs. A word-level visit may write many nets
//   where a gate's writes one at most, so the same time is also given per counted write.
//
//   bench_word [netlist.json torder.txt] [--designs manifest.txt] [--only SUBSTRING]
//              [--seconds S]
//
// Without a netlist the datapath of tests/data/word_cells is used; without --designs,
// build/bench-designs/manifest.txt when it exists. --only replays just the designs whose
// label holds SUBSTRING, and nothing else; --seconds is the least replay time per design
// and table (0.3 by default).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "core/cell/cell_registry.h"
#include "core/file_read.h"
#include "core/internal_failure.h"
#include "core/net_store.h"
#include "core/netlist_reader.h"
#include "core/netlist_writer.h"
#include "sim/design_builder.h"
#include "sim/eval_pass.h"
#include "sim/sim_control.h"
#include "stimulus_file.h"
#include "counting_hooks.h"

using namespace tesvori;

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
  const char* type;
  uint32_t a, b, s, y;  // port widths; 0 leaves the port out (b, s)
  ParameterMap params;
};

// `count` independent cells of one shape, each on fresh nets: consecutive nets per port
// (as Yosys numbers a wire's bits), or every port's nets shuffled (`spread`).
struct Network {
  std::vector<SimCell> cells;
  CellPool pool;
  NetStore store;
  std::vector<NetId> inputs;
  NetId clock = 0;
};

Network build_network(const Shape& shape, size_t count, bool spread, std::mt19937_64& rng) {
  Network n;
  NetId next = 3;  // net 2: the registers' clock
  n.clock = 2;
  auto fresh = [&](uint32_t width, bool input) {
    std::vector<NetId> nets(width);
    for (uint32_t i = 0; i < width; ++i) nets[i] = next + i;
    next += width;
    if (spread) std::shuffle(nets.begin(), nets.end(), rng);
    if (input) n.inputs.insert(n.inputs.end(), nets.begin(), nets.end());
    return nets;
  };
  bool reg = std::string(shape.type) == "$dff";
  CellConstructor ctor = lookup_cell_constructor(shape.type);
  for (size_t k = 0; k < count; ++k) {
    ConnectionMap conn;
    if (reg) {
      conn["CLK"] = {n.clock};
      conn["D"] = fresh(shape.a, true);
      conn["Q"] = fresh(shape.y, false);
    } else if (shape.type[1] == '_') {  // a single-bit gate: A, B, Y
      conn["A"] = fresh(1, true);
      conn["B"] = fresh(1, true);
      conn["Y"] = fresh(1, false);
    } else {
      conn["A"] = fresh(shape.a, true);
      if (shape.b) conn["B"] = fresh(shape.b, true);
      if (shape.s) conn["S"] = fresh(shape.s, true);
      conn["Y"] = fresh(shape.y, false);
    }
    auto cell = ctor(CellInputs{CellConnections(conn), CellParameters(shape.params), nullptr, n.pool, false});
    n.cells.push_back(cell.value());
  }
  n.store = *NetStore::create(next);
  for (NetId net : n.inputs) n.store.set_net(net, rng() & 1);
  mark_checked_cells(n.cells, n.pool, n.store.num_nets());
  return n;
}

// ns per cell over passes: `changing` flips about a quarter of the input bits (and the
// clock) before each pass, outside the timed part; otherwise the passes find nothing
// to change.
double time_passes(Network& n, bool changing, std::mt19937_64& rng) {
  EvalContext ctx{n.store, n.pool};
  eval_cells(n.cells, ctx);
  double seconds = 0;
  uint64_t evaluations = 0;
  auto begin = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - begin).count() < 0.3) {
    if (changing) {
      for (NetId net : n.inputs)
        if ((rng() & 3) == 0) n.store.set_net(net, n.store.get_net(net) ^ 1);
      n.store.set_net(n.clock, n.store.get_net(n.clock) ^ 1);
    }
    auto t0 = Clock::now();
    eval_cells(n.cells, ctx);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    evaluations += n.cells.size();
  }
  return seconds * 1e9 / double(evaluations);
}

void bench_synthetic() {
  std::mt19937_64 rng(1);
  const ParameterMap reg = {{"CLK_POLARITY", 1}};
  std::printf("%-14s %5s %10s %10s %10s %10s\n", "cell", "bits", "settled", "changing", "spread", "spread+chg");
  auto row = [&](const char* label, uint32_t bits, const Shape& shape) {
    const size_t count = 4096;
    Network run = build_network(shape, count, false, rng);
    Network spread = build_network(shape, count, true, rng);
    double a = time_passes(run, false, rng), b = time_passes(run, true, rng);
    double c = time_passes(spread, false, rng), d = time_passes(spread, true, rng);
    std::printf("%-14s %5u %8.2f ns %8.2f ns %8.2f ns %8.2f ns\n", label, bits, a, b, c, d);
  };
  row("$_AND_ (gate)", 1, Shape{"$_AND_", 1, 1, 0, 1, {}});
  for (uint32_t w : {8u, 32u, 64u}) {
    row("$add", w, Shape{"$add", w, w, 0, w, {}});
    row("$sub", w, Shape{"$sub", w, w, 0, w, {}});
    row("$mul", w, Shape{"$mul", w, w, 0, w, {}});
    row("$div signed", w, Shape{"$div", w, w, 0, w, {{"A_SIGNED", 1}, {"B_SIGNED", 1}}});
    row("$eq", w, Shape{"$eq", w, w, 0, 1, {}});
    row("$lt signed", w, Shape{"$lt", w, w, 0, 1, {{"A_SIGNED", 1}, {"B_SIGNED", 1}}});
    row("$xor", w, Shape{"$xor", w, w, 0, w, {}});
    row("$not", w, Shape{"$not", w, 0, 0, w, {{"A_SIGNED", 0}}});
    row("$shl", w, Shape{"$shl", w, 6, 0, w, {}});
    row("$shr signed", w, Shape{"$shr", w, 6, 0, w, {{"A_SIGNED", 1}}});
    row("$reduce_or", w, Shape{"$reduce_or", w, 0, 0, 1, {}});
    row("$logic_and", w, Shape{"$logic_and", w, w, 0, 1, {}});
    row("$mux", w, Shape{"$mux", w, w, 1, w, {}});
    row("$pmux 4-way", w, Shape{"$pmux", w, 4 * w, 4, w, {}});
    row("$dff", w, Shape{"$dff", w, 0, 0, w, reg});
  }
  row("$add", 128, Shape{"$add", 128, 128, 0, 128, {}});
  row("$mul", 128, Shape{"$mul", 128, 128, 0, 128, {}});
}

void bench_netlist(const std::string& netlist, const std::string& torder) {
  auto built = build_hardware_design(netlist, torder, std::nullopt, std::nullopt, nullptr);
  if (!built.ok()) {
    std::printf("%s: %s, skipped\n", netlist.c_str(), built.error().message().c_str());
    return;
  }
  HardwareDesign& d = built.value();
  auto clk = d.port_nets("clk");
  std::vector<NetId> inputs;
  for (const char* port : {"en", "op", "a", "b", "sh"})
    if (auto n = d.port_nets(port)) inputs.insert(inputs.end(), n->begin(), n->end());
  if (!clk || inputs.empty()) {
    std::printf("%s: no clk/en/op/a/b/sh ports, skipped\n", netlist.c_str());
    return;
  }
  // Every pass over every cell: this measures the cells, not the schedule.
  d.set_schedule(Schedule::FullPass);
  uint64_t passes = 0;
  SettleHooks hooks = counting_hooks(&passes);
  std::mt19937_64 rng(2);
  uint64_t settles = 0, cycles = 0;
  double seconds = 0;
  auto step = [&]() {
    auto t0 = Clock::now();
    (void)d.settle(hooks);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++settles;
  };
  auto begin = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - begin).count() < 1.0) {
    for (NetId n : inputs) d.set_net(n, rng() & 1);
    step();
    d.set_net((*clk)[0], 1);
    step();
    d.set_net((*clk)[0], 0);
    step();
    ++cycles;
  }
  uint64_t evaluations = (passes + settles) * d.cells().size();
  std::printf("%s: %zu cells, %llu clock cycles, %.2f passes per settle, %.2f ns per cell evaluation\n",
              netlist.c_str(), d.cells().size(), static_cast<unsigned long long>(cycles),
              double(passes + settles) / double(settles), seconds * 1e9 / double(evaluations));
}

// ---- The manifest's designs, replayed step by step through the event-driven schedule. ----

using bench::PortValue;
using bench::read_stimulus;
using bench::Step;
using bench::Stimulus;

struct Replay {
  double seconds = 0;  // all of each step, or only its settles (`settles_only`)
  uint64_t steps = 0, visits = 0;
  uint64_t writes = 0;  // counted writes (rises and falls of every net)
  size_t cells = 0;
  CellFamily family = CellFamily::Word;  // of most of the cells
};

// One port's part of a step, found by name before the timed part: its nets and the
// value's bits packed 64 to a word.
struct PortWrite {
  std::span<const NetId> nets;
  std::vector<uint64_t> words;
  bool distinct = true;  // no net twice, so that the port can be written by words
};

// As the Python layer writes a port whose nets are distinct: per word the held values
// and stuck flags read first, then only the bits that differ written, lowest first,
// each through the write rule. Nets beyond the value's bits are written 0.
void write_port(HardwareDesign& d, const PortWrite& w) {
  const NetStore& store = d.store();
  for (size_t first = 0; first < w.nets.size(); first += 64) {
    const size_t count = std::min<size_t>(64, w.nets.size() - first);
    const uint64_t bits = first / 64 < w.words.size() ? w.words[first / 64] : 0;
    const NetId* nets = w.nets.data() + first;
    if (!w.distinct) {
      for (size_t i = 0; i < count; ++i) d.set_net(nets[i], static_cast<Bit>((bits >> i) & 1));
      continue;
    }
    uint64_t held = 0, stuck = 0;
    for (size_t i = 0; i < count; ++i) {
      held |= uint64_t{d.store().get_net(nets[i])} << i;
      stuck |= uint64_t{store.is_stuck(nets[i])} << i;
    }
    const uint64_t in_count = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    for (uint64_t todo = (held ^ bits) & ~stuck & in_count; todo != 0; todo &= todo - 1) {
      const unsigned i = static_cast<unsigned>(std::countr_zero(todo));
      d.set_net(nets[i], static_cast<Bit>((bits >> i) & 1));
    }
  }
}

// Per step: the inputs written, settled, outputs read; a clocked design then one cycle.
// Steps go round until `min_seconds` of them were timed: the whole step, or with
// `settles_only` just eval() and the clock cycle.
bool replay(const std::string& netlist, const std::string& torder, const Stimulus& s, double min_seconds,
            bool settles_only, Replay& r) {
  auto built = build_hardware_design(netlist, torder, std::nullopt, std::nullopt, nullptr);
  if (!built.ok()) return false;
  HardwareDesign d = std::move(built).value();
  d.set_schedule(Schedule::EventDriven);
  if (!s.clock.empty() && !apply_port_config(d, s.clock, PortConfigValues{{1, 1}, true, false, 1}).ok()) return false;
  std::unordered_map<std::string, std::span<const NetId>> inputs;
  std::vector<std::span<const NetId>> outputs;
  for (const auto& [name, info] : d.ports()) {
    auto nets = d.port_nets(name);
    if (!nets) continue;
    if (info.direction == PortDirection::Output)
      outputs.push_back(*nets);
    else
      inputs.emplace(name, *nets);
  }
  size_t by_family[3] = {0, 0, 0};
  for (const SimCell& c : d.cells()) ++by_family[static_cast<int>(kCellFamily[static_cast<size_t>(c.kind)])];
  r.cells = d.cells().size();
  r.family = static_cast<CellFamily>(std::max_element(by_family, by_family + 3) - by_family);
  auto resolve = [&](const Step& step) {
    std::vector<PortWrite> writes;
    for (const PortValue& v : step) {
      auto it = inputs.find(v.name);
      if (it == inputs.end()) continue;
      PortWrite w{it->second, std::vector<uint64_t>((it->second.size() + 63) / 64, 0), true};
      for (size_t i = 0; i < v.bits.size() && i < w.nets.size(); ++i)
        w.words[i / 64] |= uint64_t{v.bits[i]} << (i % 64);
      std::unordered_set<NetId> seen(w.nets.begin(), w.nets.end());
      w.distinct = seen.size() == w.nets.size();
      writes.push_back(std::move(w));
    }
    return writes;
  };
  std::vector<std::vector<PortWrite>> steps;
  for (const Step& step : s.steps) steps.push_back(resolve(step));
  auto write = [&](const std::vector<PortWrite>& step) {
    for (const PortWrite& w : step) write_port(d, w);
  };
  auto check = [](const Status<SimError>& st) {
    if (!st.ok()) internal_failure("bench: " + sim_error_message(st.error()));
  };
  d.reset_state();
  write(resolve(s.warmup));
  check(s.clock.empty() ? eval(d, {}) : run_clock_cycles(d, 2, {}));
  auto counted = [&] {
    uint64_t sum = 0;
    for (NetId n = 0; n < d.store().num_nets(); ++n) sum += d.store().total_count(n);
    return sum;
  };
  const uint64_t counted_before = counted();
  uint64_t sink = 0;
  while (r.seconds < min_seconds) {
    uint64_t v0 = d.cell_evaluations();
    if (settles_only) {
      for (const auto& step : steps) {
        write(step);
        auto t0 = Clock::now();
        check(eval(d, {}));
        r.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        for (auto nets : outputs)
          for (NetId n : nets) sink += d.store().get_net(n);
        if (!s.clock.empty()) {
          t0 = Clock::now();
          check(run_clock_cycles(d, 1, {}));
          r.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
      }
    } else {
      auto t0 = Clock::now();
      for (const auto& step : steps) {
        write(step);
        check(eval(d, {}));
        for (auto nets : outputs)
          for (NetId n : nets) sink += d.store().get_net(n);
        if (!s.clock.empty()) check(run_clock_cycles(d, 1, {}));
      }
      r.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    r.visits += d.cell_evaluations() - v0;
    r.steps += s.steps.size();
  }
  r.writes = counted() - counted_before;
  if (sink == 1) std::printf(" ");  // keeps the reads
  return true;
}

// The netlist and order file of `copies` copies of the design's top module, as
// bench/replicate_netlist.py makes them: each copy's cells and netnames prefixed "cK_",
// its nets moved past the previous copy's, the input ports (and their netnames) shared,
// the output ports per copy. Written to `stem`.json and `stem`.torder; false when the
// netlist cannot be read.
bool write_copies(const std::string& netlist_path, const std::string& torder_path, uint32_t copies,
                  const std::string& stem) {
  auto bytes = read_whole_file(netlist_path);
  if (!bytes.ok()) return false;
  auto parsed = parse_netlist(*bytes);
  if (!parsed.ok()) return false;
  Netlist netlist = std::move(parsed).value();
  Module* top = nullptr;
  std::string top_name;
  for (auto& [name, module] : netlist.modules) {
    const AttributeVal* attr = module.attributes.find("top");
    if (top == nullptr || (attr != nullptr && (attr->is_string ? attr->text.view().find('1') != std::string_view::npos
                                                                : attr->number == 1))) {
      top = &module;
      top_name = std::string(name.view());
    }
  }
  if (top == nullptr) return false;
  std::unordered_set<uint32_t> shared;
  uint32_t span = 0;
  auto note = [&](const BitList& bits) {
    for (const BitVal& b : bits)
      if (b.is_net()) span = std::max(span, b.net() + 1);
  };
  for (const auto& [name, port] : top->ports) {
    note(port.bits);
    if (port.direction == PortDirection::Input)
      for (const BitVal& b : port.bits)
        if (b.is_net()) shared.insert(b.net());
  }
  for (const auto& [name, cell] : top->cells)
    for (const auto& [pin, bits] : cell.connections) note(bits);
  for (const auto& [name, net] : top->netnames) note(net.bits);
  auto moved = [&](const BitList& bits, uint32_t k) {
    std::vector<BitVal> out(bits.begin(), bits.end());
    for (BitVal& b : out)
      if (b.is_net() && b.net() >= 2 && !shared.count(b.net())) b = BitVal::make_net(b.net() + k * span);
    BitList list;
    list.assign(out.begin(), out.end());
    return list;
  };
  auto prefixed = [](uint32_t k, const Text& name) { return Text("c" + std::to_string(k) + "_" + std::string(name.view())); };
  Module copy;
  copy.attributes = top->attributes;
  copy.parameter_default_values = top->parameter_default_values;
  for (const auto& [name, port] : top->ports)
    if (port.direction == PortDirection::Input) copy.ports.emplace_absent(name) = port;
  for (uint32_t k = 0; k < copies; ++k)
    for (const auto& [name, port] : top->ports)
      if (port.direction != PortDirection::Input) {
        Port p = port;
        p.bits = moved(port.bits, k);
        copy.ports.emplace_absent(prefixed(k, name)) = std::move(p);
      }
  for (uint32_t k = 0; k < copies; ++k)
    for (const auto& [name, cell] : top->cells) {
      Cell c = cell;
      c.connections = OrderedMap<BitList>();
      for (const auto& [pin, bits] : cell.connections) c.connections.emplace_absent(pin) = moved(bits, k);
      copy.cells.emplace_absent(prefixed(k, name)) = std::move(c);
    }
  auto is_input = [&](const Text& name) {
    const Port* p = top->ports.find(name.view());
    return p != nullptr && p->direction == PortDirection::Input;
  };
  for (const auto& [name, net] : top->netnames)
    if (is_input(name)) copy.netnames.emplace_absent(name) = net;
  for (uint32_t k = 0; k < copies; ++k)
    for (const auto& [name, net] : top->netnames)
      if (!is_input(name)) {
        Netname n = net;
        n.bits = moved(net.bits, k);
        copy.netnames.emplace_absent(prefixed(k, name)) = std::move(n);
      }
  *top = std::move(copy);
  std::ofstream(stem + ".json") << netlist_to_json(netlist);
  std::ifstream order(torder_path);
  std::ofstream out(stem + ".torder");
  std::vector<std::string> listed;
  for (std::string line; std::getline(order, line);)
    if (line.rfind("  cell ", 0) == 0) listed.push_back(line.substr(7));
  out << "module " << top_name << "\n";
  for (uint32_t k = 0; k < copies; ++k)
    for (const std::string& name : listed) out << "  cell c" << k << "_" << name << "\n";
  return static_cast<bool>(out);
}

// Enough visits per step that a settle's fixed costs are a small part of a visit's, few
// enough copies that the nets stay in the caches that the design alone uses.
constexpr double kVisitsPerStep = 1024;

void bench_designs(const std::string& manifest, const std::string& only, double min_seconds) {
  std::ifstream list(manifest);
  if (!list) {
    std::printf("\nno %s (run bench/schedule_designs.py): designs skipped\n", manifest.c_str());
    return;
  }
  struct Entry {
    std::string label, netlist, torder;
    Stimulus stimulus;
  };
  std::vector<Entry> designs;
  for (Entry e; list >> e.label >> e.netlist >> e.torder;) {
    std::string steps_path;
    list >> steps_path;
    if (e.label.rfind("picorv32", 0) == 0) continue;  // gate and ASAP7 only: no word-level pair
    if (e.label.find(only) == std::string::npos) continue;
    if (!read_stimulus(steps_path, e.stimulus)) {
      std::printf("%-16s skipped\n", e.label.c_str());
      continue;
    }
    designs.push_back(std::move(e));
  }
  const char* family_name[3] = {"std (asap7)", "gate", "word"};
  auto print_families = [&](const char* title, const double* seconds, const uint64_t* visits) {
    std::printf("%s:", title);
    for (int f = 0; f < 3; ++f)
      if (visits[f]) std::printf("  %s %.2f", family_name[f], seconds[f] * 1e9 / double(visits[f]));
    std::printf("\n");
  };

  std::printf("\nevent-driven replay (per step: write inputs, eval(), read outputs, eval_clocked(1) if clocked)\n");
  std::printf("%-16s %6s %10s %9s %9s %8s %13s\n", "design", "cells", "steps/s", "visits/st", "writes/st", "ns/visit",
              "word vs gate");
  double family_seconds[3] = {0, 0, 0};
  uint64_t family_visits[3] = {0, 0, 0};
  std::map<std::string, std::map<std::string, double>> per_design;  // base name -> flavour -> steps/s
  std::map<std::string, double> visits_per_step;
  for (const Entry& e : designs) {
    Replay r;
    if (!replay(e.netlist, e.torder, e.stimulus, min_seconds, false, r)) {
      std::printf("%-16s skipped\n", e.label.c_str());
      continue;
    }
    visits_per_step[e.label] = double(r.visits) / double(r.steps);
    double per_second = double(r.steps) / r.seconds;
    double ns = r.visits ? r.seconds * 1e9 / double(r.visits) : 0;
    size_t dash = e.label.rfind('-');
    std::string base = e.label.substr(0, dash), flavour = e.label.substr(dash + 1);
    per_design[base][flavour] = per_second;
    int fam = static_cast<int>(r.family);
    family_seconds[fam] += r.seconds;
    family_visits[fam] += r.visits;
    char ratio[16] = "";
    if (flavour == "word" && per_design[base].count("gate"))
      std::snprintf(ratio, sizeof ratio, "%.2f", per_second / per_design[base]["gate"]);
    std::printf("%-16s %6zu %10.0f %9.1f %9.1f %8.2f %13s\n", e.label.c_str(), r.cells, per_second,
                double(r.visits) / double(r.steps), double(r.writes) / double(r.steps), ns, ratio);
    std::fflush(stdout);
  }
  print_families("ns per visit by family, designs as they are (whole replay time / cell visits)", family_seconds,
                 family_visits);

  std::printf("\nper visit: copies of each design under one top, at least %.0f visits per step; settles timed only\n",
              kVisitsPerStep);
  std::printf("%-16s %6s %7s %9s %9s %8s %8s\n", "design", "cells", "copies", "visits/st", "writes/st", "ns/visit",
              "ns/write");
  const std::string stem = (std::filesystem::temp_directory_path() / ("bench_word_" + std::to_string(getpid()))).string();
  double copy_seconds[3] = {0, 0, 0};
  uint64_t copy_visits[3] = {0, 0, 0}, copy_writes[3] = {0, 0, 0};
  for (const Entry& e : designs) {
    auto one = visits_per_step.find(e.label);
    if (one == visits_per_step.end()) continue;
    const uint32_t copies = static_cast<uint32_t>(std::ceil(kVisitsPerStep / std::max(1.0, one->second)));
    Replay r;
    bool ok = write_copies(e.netlist, e.torder, copies, stem) &&
              replay(stem + ".json", stem + ".torder", e.stimulus, min_seconds, true, r);
    std::filesystem::remove(stem + ".json");
    std::filesystem::remove(stem + ".torder");
    if (!ok) {
      std::printf("%-16s skipped\n", e.label.c_str());
      continue;
    }
    int fam = static_cast<int>(r.family);
    copy_seconds[fam] += r.seconds;
    copy_visits[fam] += r.visits;
    copy_writes[fam] += r.writes;
    std::printf("%-16s %6zu %7u %9.1f %9.1f %8.2f %8.2f\n", e.label.c_str(), r.cells, copies,
                double(r.visits) / double(r.steps), double(r.writes) / double(r.steps),
                r.visits ? r.seconds * 1e9 / double(r.visits) : 0, r.writes ? r.seconds * 1e9 / double(r.writes) : 0);
    std::fflush(stdout);
  }
  print_families("ns per visit by family, copied designs (settle time / cell visits)", copy_seconds, copy_visits);
  print_families("ns per counted write by family, copied designs (settle time / rises and falls)", copy_seconds,
                 copy_writes);
}

std::string data_dir() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/data/word_cells/";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string manifest = data_dir() + "../../../build/bench-designs/manifest.txt";
  std::string only;
  double min_seconds = 0.3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--designs") == 0 && i + 1 < argc)
      manifest = argv[++i];
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only = argv[++i];
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      min_seconds = std::atof(argv[++i]);
    else
      args.push_back(argv[i]);
  }
  try {
    if (only.empty()) {
      bench_synthetic();
      if (args.size() >= 2)
        bench_netlist(args[0], args[1]);
      else
        bench_netlist(data_dir() + "alu_datapath.json", data_dir() + "alu_datapath_torder.txt");
    }
    bench_designs(manifest, only, min_seconds);
  } catch (const InternalFailure& e) {
    std::printf("internal failure: %s\n", e.what());
    return 1;
  }
  return 0;
}
