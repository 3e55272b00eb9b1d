// bench_design.cpp: construction time of a design from files, against reading the netlist
// alone, and the time of clock cycles on it.
//
//   bench_design NETLIST.json TORDER.txt [CLOCK_PORT]
#include <chrono>
#include <cstdio>
#include <string>

#include "core/netlist_reader.h"
#include "sim/design_builder.h"
#include "sim/sim_control.h"

using namespace tesvori;
using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: %s NETLIST.json TORDER.txt [CLOCK_PORT]\n", argv[0]);
    return 0;
  }
  const std::string netlist_path = argv[1], torder_path = argv[2];
  constexpr int kRounds = 5;

  double read_best = 1e9, build_best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    auto t = Clock::now();
    auto bytes = read_whole_file(netlist_path);
    auto netlist = parse_netlist(bytes.value());
    if (!netlist.ok()) {
      std::printf("reading failed: %s\n", read_error_message(netlist.error()).c_str());
      return 1;
    }
    read_best = std::min(read_best, seconds_since(t));
  }
  HardwareDesign design;
  for (int i = 0; i < kRounds; ++i) {
    auto t = Clock::now();
    auto built = build_hardware_design(netlist_path, torder_path, std::nullopt, std::nullopt, nullptr);
    if (!built.ok()) {
      std::printf("construction failed: %s\n", built.error().full_text().c_str());
      return 1;
    }
    build_best = std::min(build_best, seconds_since(t));
    design = std::move(built).value();
  }
  std::printf("cells: %zu, nets: %zu\n", design.cells().size(), design.store().num_nets());
  std::printf("read+parse: %.2f ms, construction: %.2f ms, ratio %.2f\n", read_best * 1e3, build_best * 1e3,
              build_best / read_best);

  if (argc > 3) {
    auto config = apply_port_config(design, argv[3], PortConfigValues{{1, 1}, true, false, 1});
    if (!config.ok()) {
      std::printf("no clock port %s\n", argv[3]);
      return 1;
    }
    constexpr uint64_t kCycles = 2000;
    auto t = Clock::now();
    auto r = run_clock_cycles(design, kCycles, {});
    double s = seconds_since(t);
    if (!r.ok()) std::printf("cycles failed: %s\n", sim_error_message(r.error()).c_str());
    std::printf("%.2f us per clock cycle (%llu cycles)\n", s / kCycles * 1e6, static_cast<unsigned long long>(kCycles));
  }
  return 0;
}
