// bench_schedule.cpp: the schedules of a settle against each other (full pass, event-driven,
// waveform), in one run, on the designs that bench/schedule_designs.py prepares (picorv32
// gate and ASAP7, and every conformance design in every flavour).
//
//   python3 bench/schedule_designs.py build/bench-designs
//   bench_schedule [build/bench-designs/manifest.txt] [--cycles N] [--only SUBSTRING]
//                  [--waveform adaptive|marked|dense]
//
// Per design and schedule: clock cycles per second of one run_clock_cycles(N) with fixed
// inputs; cycles per second of a cycle-by-cycle replay of the design's steps, with every
// input port written and every output port read through the core after each settle;
// eval() steps per second (write the step's inputs, settle); and the cell evaluations
// per cycle or step, passes per settle of the eval() steps and nanoseconds per evaluated
// cell. Ratios are each schedule's speed over the event-driven one's, measured in the same
// run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/internal_failure.h"
#include "sim/design_builder.h"
#include "sim/sim_control.h"
#include "stimulus_file.h"
#include "counting_hooks.h"

using namespace tesvori;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using bench::PortValue;
using bench::read_stimulus;
using bench::Step;
using bench::Stimulus;

// A design with its ports' nets looked up once, as a caller of the core keeps them: a
// write is a set_net per bit, a read a get_net per bit.
struct Bench {
  HardwareDesign design;
  std::vector<std::span<const NetId>> outputs;
  std::unordered_map<std::string, std::span<const NetId>> inputs;

  void write(const Step& step) {
    for (const PortValue& v : step) {
      auto it = inputs.find(v.name);
      if (it == inputs.end()) continue;
      std::span<const NetId> nets = it->second;
      size_t n = std::min(nets.size(), v.bits.size());
      for (size_t i = 0; i < n; ++i) design.set_net(nets[i], v.bits[i]);
      // Bits beyond the hex digits given are 0.
      for (size_t i = n; i < nets.size(); ++i) design.set_net(nets[i], 0);
    }
  }
  uint64_t read_outputs() {
    uint64_t sum = 0;
    for (std::span<const NetId> nets : outputs)
      for (NetId net : nets) sum += design.store().get_net(net);
    return sum;
  }
  void check(const Status<SimError>& s) {
    if (!s.ok()) internal_failure("bench: " + sim_error_message(s.error()));
  }
  void cycles(uint64_t n) { check(run_clock_cycles(design, n, {})); }
  void settle() { check(eval(design, {})); }
};

struct Figures {
  double seconds = 0;
  uint64_t units = 0;  // cycles or steps
  uint64_t evaluations = 0;
  double per_second() const { return seconds > 0 ? double(units) / seconds : 0; }
  double evaluations_per_unit() const { return units ? double(evaluations) / double(units) : 0; }
  double ns_per_evaluation() const { return evaluations ? seconds * 1e9 / double(evaluations) : 0; }
};

struct Results {
  Figures clocked, replay, steps;
  double passes_per_settle = 0;
};

constexpr Schedule kSchedules[] = {Schedule::FullPass, Schedule::EventDriven, Schedule::Waveform};
constexpr int kCount = 3;
constexpr int kEvent = 1;
const char* const kScheduleName[] = {"full", "event", "waveform"};

WaveformPolicy g_policy = WaveformPolicy::Adaptive;

bool make_bench(const std::string& netlist, const std::string& torder, const Stimulus& s, Schedule schedule,
                Bench& b) {
  auto built = build_hardware_design(netlist, torder, std::nullopt, std::nullopt, nullptr);
  if (!built.ok()) {
    std::printf("%s: %s\n", netlist.c_str(), built.error().full_text().c_str());
    return false;
  }
  b.design = std::move(built).value();
  b.design.set_schedule(schedule);
  b.design.set_waveform_policy(g_policy);
  if (!s.clock.empty() && !apply_port_config(b.design, s.clock, PortConfigValues{{1, 1}, true, false, 1}).ok()) {
    std::printf("%s: no clock port %s\n", netlist.c_str(), s.clock.c_str());
    return false;
  }
  std::vector<std::string> outputs;
  for (const auto& [name, info] : b.design.ports()) {
    auto nets = b.design.port_nets(name);
    if (!nets) continue;
    if (info.direction == PortDirection::Output)
      outputs.push_back(name);
    else
      b.inputs.emplace(name, *nets);
  }
  std::sort(outputs.begin(), outputs.end());
  for (const std::string& name : outputs) b.outputs.push_back(*b.design.port_nets(name));
  return true;
}

void warm_up(Bench& b, const Stimulus& s) {
  b.design.reset_state();
  b.write(s.warmup);
  if (s.clock.empty())
    b.settle();
  else
    b.cycles(2);
}

// Every schedule, measured in alternating blocks of the same work so that a change of the
// machine's load hits all alike; indexed as kSchedules.
bool run(const std::string& netlist, const std::string& torder, const Stimulus& s, uint64_t cycles,
         double min_seconds, Results (&r)[kCount], bool& waveform_applies) {
  Bench b[kCount];
  for (int k = 0; k < kCount; ++k)
    if (!make_bench(netlist, torder, s, kSchedules[k], b[k])) return false;
  waveform_applies = b[2].design.waveform_applies();
  uint64_t sink[kCount] = {};
  auto timed = [&](int k, Figures& f, auto&& work) {
    uint64_t e0 = b[k].design.cell_evaluations();
    auto t = Clock::now();
    f.units += work();
    f.seconds += seconds_since(t);
    f.evaluations += b[k].design.cell_evaluations() - e0;
  };

  if (!s.clock.empty()) {
    for (Bench& x : b) {
      warm_up(x, s);
      x.write(s.fixed);
      x.cycles(1);
    }
    const uint64_t block = std::max<uint64_t>(1, cycles / 20);
    for (uint64_t done = 0; done < cycles;) {
      const uint64_t n = std::min(block, cycles - done);
      for (int k = 0; k < kCount; ++k) timed(k, r[k].clocked, [&] { b[k].cycles(n); return n; });
      done += n;
    }
  }

  // The replay: every step's inputs written, settle, outputs read; clocked designs then
  // one cycle and the outputs read again. The steps go round until the event-driven
  // schedule took min_seconds.
  const size_t kBlock = 50;
  for (Bench& x : b) warm_up(x, s);
  do {
    for (size_t first = 0; first < s.steps.size(); first += kBlock) {
      const size_t last = std::min(s.steps.size(), first + kBlock);
      for (int k = 0; k < kCount; ++k)
        timed(k, r[k].replay, [&] {
          for (size_t i = first; i < last; ++i) {
            b[k].write(s.steps[i]);
            b[k].settle();
            sink[k] += b[k].read_outputs();
            if (!s.clock.empty()) {
              b[k].cycles(1);
              sink[k] += b[k].read_outputs();
            }
          }
          return last - first;
        });
    }
  } while (r[kEvent].replay.seconds < min_seconds);

  // eval() steps: the inputs written and settled, nothing clocked, nothing read.
  for (Bench& x : b) warm_up(x, s);
  do {
    for (size_t first = 0; first < s.steps.size(); first += kBlock) {
      const size_t last = std::min(s.steps.size(), first + kBlock);
      for (int k = 0; k < kCount; ++k)
        timed(k, r[k].steps, [&] {
          for (size_t i = first; i < last; ++i) {
            b[k].write(s.steps[i]);
            b[k].settle();
          }
          return last - first;
        });
    }
  } while (r[kEvent].steps.seconds < min_seconds);

  // Passes per settle of the eval() steps, untimed: a poll between any two passes.
  for (int k = 0; k < kCount; ++k) {
    warm_up(b[k], s);
    uint64_t polls = 0;
    for (const Step& step : s.steps) {
      b[k].write(step);
      b[k].check(eval(b[k].design, counting_hooks(&polls)));
    }
    r[k].passes_per_settle = s.steps.empty() ? 0 : double(polls + s.steps.size()) / double(s.steps.size());
  }

  // The schedules must have read the same outputs.
  for (int k = 1; k < kCount; ++k)
    if (sink[k] != sink[0]) internal_failure("bench: the schedules read different outputs");
  return true;
}

std::string cpu_model() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

std::string default_manifest() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../build/bench-designs/manifest.txt";
}

void print_rule() {
  std::printf("%s\n", std::string(128, '-').c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string manifest = default_manifest();
  uint64_t cycles = 10000;
  double min_seconds = 0.2;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
      cycles = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only = argv[++i];
    else if (std::strcmp(argv[i], "--waveform") == 0 && i + 1 < argc)
      g_policy = std::strcmp(argv[++i], "dense") == 0    ? WaveformPolicy::Dense
                 : std::strcmp(argv[i], "marked") == 0 ? WaveformPolicy::Marked
                                                        : WaveformPolicy::Adaptive;
    else
      manifest = argv[i];
  }
  std::ifstream list(manifest);
  if (!list) {
    std::printf("no manifest %s: run bench/schedule_designs.py first\n", manifest.c_str());
    return 1;
  }
  std::printf("machine: %s, %u hardware threads; one thread\n", cpu_model().c_str(),
              std::thread::hardware_concurrency());
  std::printf("clocked: run_clock_cycles(%llu) with fixed inputs; replay: per step write inputs, eval(), read\n"
              "outputs, eval_clocked(1), read outputs; eval(): per step write inputs, eval(). Ratios: over event.\n",
              static_cast<unsigned long long>(cycles));
  print_rule();
  std::printf("%-17s %-8s %6s | %9s %6s | %9s %6s | %9s %8s %6s | %9s %7s %6s\n", "design", "schedule", "cells",
              "clocked", "ratio", "replay", "ratio", "eval()", "us/eval", "ratio", "ev/unit", "passes", "ns/ev");
  std::printf("%-17s %-8s %6s | %9s %6s | %9s %6s | %9s %8s %6s | %9s %7s %6s\n", "", "", "", "cycles/s", "",
              "cycles/s", "", "steps/s", "", "", "", "/settle", "");
  print_rule();
  std::string label, netlist, torder, steps_path;
  try {
    while (list >> label >> netlist >> torder >> steps_path) {
      if (!only.empty() && label.find(only) == std::string::npos) continue;
      Stimulus s;
      if (!read_stimulus(steps_path, s)) {
        std::printf("%s: no steps file %s\n", label.c_str(), steps_path.c_str());
        continue;
      }
      Results r[kCount];
      bool waveform_applies = false;
      if (!run(netlist, torder, s, cycles, min_seconds, r, waveform_applies)) continue;
      const Results& event = r[kEvent];
      auto ratio = [](const Figures& x, const Figures& e) {
        return e.per_second() > 0 ? x.per_second() / e.per_second() : 0.0;
      };
      // Evaluations per cycle and ns per evaluation from the clocked run, or from the
      // eval() steps for a combinational design.
      const bool clocked = !s.clock.empty();
      Bench probe;
      size_t cells = make_bench(netlist, torder, s, Schedule::EventDriven, probe) ? probe.design.cells().size() : 0;
      for (int k = 0; k < kCount; ++k) {
        const Results& x = r[k];
        const Figures& ev = clocked ? x.clocked : x.steps;
        char clk[16] = "-", clk_ratio[16] = "-";
        if (clocked) {
          std::snprintf(clk, sizeof clk, "%.0f", x.clocked.per_second());
          std::snprintf(clk_ratio, sizeof clk_ratio, "%.2f", ratio(x.clocked, event.clocked));
        }
        // A design that the waveform schedule does not take is settled event-driven.
        const char* name = k == 2 && !waveform_applies ? "(event)" : kScheduleName[k];
        std::printf("%-17s %-8s %6zu | %9s %6s | %9.0f %6.2f | %9.0f %8.2f %6.2f | %9.0f %7.1f %6.2f\n",
                    k == 0 ? label.c_str() : "", name, cells, clk, clk_ratio, x.replay.per_second(),
                    ratio(x.replay, event.replay), x.steps.per_second(),
                    x.steps.per_second() > 0 ? 1e6 / x.steps.per_second() : 0.0, ratio(x.steps, event.steps),
                    ev.evaluations_per_unit(), x.passes_per_settle, ev.ns_per_evaluation());
      }
      std::fflush(stdout);
    }
  } catch (const InternalFailure& e) {
    std::printf("internal failure: %s\n", e.what());
    return 1;
  }
  print_rule();
  std::printf("ev/unit: cell evaluations per clock cycle (per eval() step for combinational designs); a waveform\n"
              "evaluation is one cell output over up to 63 passes. passes/settle: over the eval() steps.\n"
              "ns/ev: wall time over cell evaluations. (event): the waveform schedule does not take the design.\n");
  return 0;
}
