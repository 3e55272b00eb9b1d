// bench_design.cpp: the cost of a design at its size: reading speed, construction time,
// the growth of the process's peak memory during construction (first thing the process
// does, so the peak is construction's own), evaluation time per cell and clock cycle,
// and the cell graph and netlist text that export builds on.
//
//   bench_design NETLIST.json TORDER.txt [CLOCK_PORT [RESET_PORT:LEVEL] [PORT=HEX ...]]
//
// With a reset port, the design is reset for two cycles first (eval_reset_clocked(2)),
// then the ports given are set and held (picorv32 in its NOP loop: resetn:0 mem_ready=1
// mem_rdata=13).
// Make netlists of any size with bench/replicate_netlist.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_graph.h"
#include "core/netlist_reader.h"
#include "core/netlist_writer.h"
#include "sim/design_builder.h"
#include "sim/sim_control.h"

using namespace tesvori;
using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The process's peak resident set, in bytes.
static double peak_rss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}

int main(int argc, char** argv) {
  // --schedule=waveform (the default), marked, dense (waveforms always), event or full.
  // --rounds=N: the cycles timed N times, each from the reset, the best reported (a small
  // design's cycles take a fraction of a second, which a shared machine's noise moves).
  // --eval-only: nothing timed but the cycles, for their profiles.
  std::string schedule = "waveform";
  int eval_rounds = 1;
  bool eval_only = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--schedule=", 0) == 0)
      schedule = argv[i] + 11;
    else if (arg.rfind("--rounds=", 0) == 0)
      eval_rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (arg == "--eval-only")
      eval_only = true;
    else
      args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  argv = args.data();
  if (argc < 3) {
    std::printf("usage: %s [--schedule=S] NETLIST.json TORDER.txt [CLOCK_PORT [RESET_PORT:LEVEL] [PORT=HEX ...]]\n",
                argv[0]);
    return 0;
  }
  const std::string netlist_path = argv[1], torder_path = argv[2];

  double peak_before = peak_rss();
  auto t = Clock::now();
  auto built = build_hardware_design(netlist_path, torder_path, std::nullopt, std::nullopt, nullptr);
  double build_first = seconds_since(t);
  double peak_growth = peak_rss() - peak_before;
  if (!built.ok()) {
    std::printf("construction failed: %s\n", built.error().full_text().c_str());
    return 1;
  }
  HardwareDesign design = std::move(built).value();
  const double cells = static_cast<double>(design.cells().size());

  if (!eval_only) {
    auto bytes = read_whole_file(netlist_path);
    const double mb = static_cast<double>(bytes->size()) / 1e6;
    // Big inputs are timed once: each round costs seconds and the machine is shared.
    const int rounds = mb > 100 ? 1 : mb > 10 ? 3 : 10;
    // The first round writes fresh memory (page faults); later ones reuse what the last freed.
    double read_best = 1e300, read_first = 0;
    for (int i = 0; i < rounds; ++i) {
      auto t0 = Clock::now();
      auto netlist = parse_netlist(*bytes);
      double s = seconds_since(t0);
      if (!netlist.ok()) {
        std::printf("reading failed: %s\n", read_error_message(netlist.error()).c_str());
        return 1;
      }
      read_best = std::min(read_best, s);
      if (i == 0) read_first = s;
    }
    std::string().swap(*bytes);

    double build_best = build_first;
    for (int i = 1; i < rounds; ++i) {
      auto t0 = Clock::now();
      auto again = build_hardware_design(netlist_path, torder_path, std::nullopt, std::nullopt, nullptr);
      build_best = std::min(build_best, seconds_since(t0));
    }

    auto t1 = Clock::now();
    auto graph = build_cell_graph(design.netlist());
    double graph_s = seconds_since(t1);
    size_t edges = graph.ok() ? graph->edges.size() : 0;
    auto t2 = Clock::now();
    size_t text_size = netlist_to_json(design.netlist().netlist).size();
    double text_s = seconds_since(t2);

    std::printf("%s: %.0f cells, %zu nets, %.1f MB\n", netlist_path.c_str(), cells, design.store().num_nets(), mb);
    std::printf("reading: %.0f MB/s (first of %d rounds %.0f MB/s); construction: %.3f s; peak memory: %.0f B per cell (%.0f MB)\n",
                mb / read_best, rounds, mb / read_first, build_best, peak_growth / cells, peak_growth / 1e6);
    std::printf("cell graph: %.3f s (%zu edges, %.0f ns per cell); netlist text: %.3f s (%.1f MB)\n", graph_s, edges,
                graph_s / cells * 1e9, text_s, static_cast<double>(text_size) / 1e6);
  }

  design.set_schedule(schedule == "event" ? Schedule::EventDriven
                      : schedule == "full"  ? Schedule::FullPass
                                            : Schedule::Waveform);
  design.set_waveform_policy(schedule == "marked"  ? WaveformPolicy::Marked
                             : schedule == "dense" ? WaveformPolicy::Dense
                                                   : WaveformPolicy::Adaptive);
  if (argc > 3) {
    auto config = apply_port_config(design, argv[3], PortConfigValues{{1, 1}, true, false, 1});
    if (!config.ok()) {
      std::printf("no clock port %s\n", argv[3]);
      return 1;
    }
    int arg = 4;
    bool has_reset = false;
    if (argc > arg && std::string(argv[arg]).find(':') != std::string::npos) {
      const std::string spec = argv[arg++];
      const std::string port = spec.substr(0, spec.find(':'));
      const Bit level = spec.substr(spec.find(':') + 1) == "1";
      if (!apply_port_config(design, port, PortConfigValues{{1, 1}, false, true, level}).ok()) {
        std::printf("no reset port %s\n", port.c_str());
        return 1;
      }
      has_reset = true;
    }
    std::vector<std::pair<std::span<const NetId>, uint64_t>> held;
    for (; arg < argc; ++arg) {
      const std::string spec = argv[arg];
      const std::string port = spec.substr(0, spec.find('='));
      auto nets = design.port_nets(port);
      if (!nets) {
        std::printf("no port %s\n", port.c_str());
        return 1;
      }
      held.emplace_back(*nets, std::stoull(spec.substr(spec.find('=') + 1), nullptr, 16));
    }
    // About a second of cycles at any size, and enough of them to average over.
    uint64_t cycles = std::max<uint64_t>(200, static_cast<uint64_t>(2e7 / cells));
    double s = 1e300;
    uint64_t evaluations = 0;
    // Every round from the design's reset, so that each times the same cycles.
    for (int round = 0; round < eval_rounds; ++round) {
      if (round > 0) design.reset_state();
      if (has_reset)
        if (auto reset = run_reset_cycles(design, 2, {}); !reset.ok())
          std::printf("reset failed: %s\n", sim_error_message(reset.error()).c_str());
      for (const auto& [nets, value] : held)
        for (size_t i = 0; i < nets.size(); ++i) design.set_net(nets[i], i < 64 ? (value >> i) & 1 : 0);
      // The first cycles after construction visit every cell; they are not what a long run
      // costs per cycle, so they go untimed.
      if (auto warm = run_clock_cycles(design, 4, {}); !warm.ok())
        std::printf("cycles failed: %s\n", sim_error_message(warm.error()).c_str());
      const uint64_t before = design.cell_evaluations();
      auto t3 = Clock::now();
      auto r = run_clock_cycles(design, cycles, {});
      s = std::min(s, seconds_since(t3));
      if (!r.ok()) std::printf("cycles failed: %s\n", sim_error_message(r.error()).c_str());
      evaluations = design.cell_evaluations() - before;
    }
    std::printf("evaluation: %.3f ns per cell and cycle, %.3f us per cycle (%llu cycles, best of %d, %.0f cell "
                "evaluations per cycle)\n",
                s / static_cast<double>(cycles) / cells * 1e9, s / static_cast<double>(cycles) * 1e6,
                static_cast<unsigned long long>(cycles), eval_rounds,
                static_cast<double>(evaluations) / static_cast<double>(cycles));
  }
  return 0;
}
