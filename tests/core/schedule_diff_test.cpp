// schedule_diff_test.cpp: every schedule against the full pass, on seeded random netlists
// and random operation sequences and on designs made to fail or not to settle: after every
// operation each design must hold the full pass's state (values, stuck flags, counters,
// edge memory), have made the same passes and given the same result, error or
// InternalFailure text.
//
// The number of cases comes from TESVORI_SCHEDULE_DIFF_CASES (default 150), the first
// seed from TESVORI_SCHEDULE_DIFF_SEED (default 1); bench/schedule_diff.sh runs many more.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cell/single_bit_cell.h"
#include "core/internal_failure.h"
#include "sim/design_builder.h"
#include "sim/sim_control.h"
#include "temp_files.h"

namespace tesvori {
namespace {

using Rng = std::mt19937_64;

// ---- random netlists, written as Yosys JSON ----

struct Port {
  std::string name;
  std::vector<NetId> nets;
};

struct RandomDesign {
  std::string json;
  std::string torder;
  std::vector<Port> inputs;  // clk and rst first
  NetId max_net = 0;         // the store holds nets 0 .. max_net
  NetId far_net = 0;         // and up to this one, named by no cell, when not 0
  bool bind_clock = true, bind_reset = true;
  Bit clock_polarity = 1, reset_polarity = 1;
};

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  // With far_net, the same design with a store that reaches that net.
  RandomDesign make(NetId far_net = 0) {
    RandomDesign d;
    d.far_net = far_net;
    d.inputs = {{"clk", {2}}, {"rst", {3}}, {"in0", {4, 5, 6, 7}}, {"in1", {8}}, {"in2", {9, 10, 11}}};
    next_ = 12;
    for (const Port& p : d.inputs)
      for (NetId n : p.nets) known_.push_back(n);
    // Half the designs are of the form the waveform schedule takes (single-bit cells, no
    // loop, one driver per net, clocks from ports), now and then with a long chain.
    waveform_form_ = chance(0.5);
    // Sometimes far fewer nets are named than the cells use: those cells are checked.
    const bool stray = !waveform_form_ && chance(0.12);
    // Drawn on its own line: the operands of % are unsequenced, and the Release and the
    // sanitized builds took them in opposite orders, so one seed made two designs.
    const uint64_t draw = rng_();
    const int cells = 3 + static_cast<int>(draw % (chance(0.2) ? 80 : 30));
    feedback_ = waveform_form_ ? 0 : chance(0.3) ? 0.15 : 0.02;
    for (int i = 0; i < cells; ++i) {
      if (waveform_form_ && chance(0.03))
        add_chain(20 + below(chance(0.5) ? 40 : 200));
      else
        add_cell();
    }
    d.max_net = next_ + 3;
    if (stray) {
      // One or two connections name a net past every netname.
      for (int k = 0; k < 1 + static_cast<int>(rng_() % 2) && !cells_.empty(); ++k) {
        CellText& c = cells_[rng_() % cells_.size()];
        c.stray_target = std::to_string(d.max_net + 5 + rng_() % 50);
        c.stray_conn = rng_() % c.conns.size();
        c.stray_bit = rng_() % std::max<size_t>(1, c.conns[c.stray_conn].second.size());
      }
    }
    d.bind_clock = !chance(0.05);
    d.bind_reset = !chance(0.05);
    d.clock_polarity = static_cast<Bit>(chance(0.8));
    d.reset_polarity = static_cast<Bit>(chance(0.7));
    d.json = json(d);
    d.torder = torder();
    return d;
  }

 private:
  struct CellText {
    std::string name, type;
    std::vector<std::pair<std::string, uint64_t>> params;
    std::vector<std::pair<std::string, std::vector<std::string>>> conns;  // bits as JSON values
    std::string stray_target;  // when set, replaces bit stray_bit of connection stray_conn
    size_t stray_conn = 0, stray_bit = 0;
  };

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  std::string input_bit() {
    if (chance(0.06)) return chance(0.5) ? "\"0\"" : "\"1\"";
    // Feedback: any net, a later cell's output or one no cell drives.
    if (chance(feedback_)) return std::to_string(2 + below(next_ + 4 - 2));
    // Mostly recent nets, as in a netlist in topological order.
    if (chance(0.5) && known_.size() > 8) return std::to_string(known_[known_.size() - 1 - below(8)]);
    return std::to_string(known_[below(static_cast<uint32_t>(known_.size()))]);
  }
  std::vector<std::string> inputs(uint32_t width) {
    std::vector<std::string> bits;
    for (uint32_t i = 0; i < width; ++i) bits.push_back(input_bit());
    return bits;
  }
  std::string fresh() {
    NetId n = next_++;
    fresh_.push_back(n);
    return std::to_string(n);
  }
  // An output bit: mostly a fresh net, sometimes one already driven or an input port's.
  std::string output_bit() {
    double p = rng_() % 1000 / 1000.0;
    if (waveform_form_ && p >= 0.005) return fresh();
    if (p < 0.06 && !driven_.empty()) return std::to_string(driven_[below(static_cast<uint32_t>(driven_.size()))]);
    if (p < 0.08) return std::to_string(4 + below(8));
    return fresh();
  }
  std::vector<std::string> outputs(uint32_t width) {
    std::vector<std::string> bits;
    if (chance(0.6)) {  // a run of consecutive fresh nets, as Yosys numbers a wire
      for (uint32_t i = 0; i < width; ++i) bits.push_back(fresh());
    } else {
      for (uint32_t i = 0; i < width; ++i) bits.push_back(output_bit());
    }
    return bits;
  }
  uint32_t width() {
    static const uint32_t widths[] = {0, 1, 1, 2, 3, 4, 5, 8, 8, 13};
    if (chance(0.04)) return 60 + below(12);  // past one machine word
    return widths[below(std::size(widths))];
  }
  std::string clock_bit() {
    if (waveform_form_) return chance(0.8) ? "2" : std::to_string(3 + below(9));
    return chance(0.8) ? "2" : input_bit();
  }

  void finish(CellText c) {
    for (const auto& [pin, bits] : c.conns)
      for (const std::string& b : bits)
        if (b[0] != '"') {
          NetId n = static_cast<NetId>(std::stoul(b));
          known_.push_back(n);
        }
    for (NetId n : fresh_) driven_.push_back(n);
    fresh_.clear();
    cells_.push_back(std::move(c));
  }

  void add_single_bit(CellText& c, const SingleBitKindInfo& k) {
    c.type = k.names[0];
    for (int i = 0; i < k.num_inputs; ++i) c.conns.push_back({k.pins[i], {input_bit()}});
    std::string first;
    for (int i = 0; i < k.num_outputs; ++i) {
      std::string bit = output_bit();
      // Both outputs of an adder on one net.
      if (i == 1 && chance(0.2)) bit = first;
      if (i == 0) first = bit;
      c.conns.push_back({k.pins[k.num_inputs + i], {bit}});
    }
  }

  void add_word(CellText& c) {
    static const char* two[] = {"$add", "$sub", "$mul", "$eq", "$ne", "$lt", "$le", "$gt", "$ge",
                                "$and", "$or", "$xor", "$div", "$mod", "$shl", "$shr", "$logic_and", "$logic_or"};
    static const char* one[] = {"$neg", "$not", "$pos", "$logic_not", "$reduce_and", "$reduce_or", "$reduce_bool"};
    uint32_t r = below(100);
    if (r < 45) {
      c.type = two[below(std::size(two))];
      bool div = c.type == "$div" || c.type == "$mod";
      uint32_t wa = width(), wb = c.type == "$shl" || c.type == "$shr" ? below(5) : width();
      c.params = {{"A_SIGNED", below(2)}, {"B_SIGNED", below(2)}};
      auto b = inputs(wb);
      // Divisors are mostly odd, so that most runs go on past the division.
      if (div && !b.empty() && chance(0.9)) b[0] = "\"1\"";
      c.conns = {{"A", inputs(wa)}, {"B", b}, {"Y", outputs(width())}};
    } else if (r < 65) {
      c.type = one[below(std::size(one))];
      c.params = {{"A_SIGNED", below(2)}};
      uint32_t wy = width();
      if (c.type[1] == 'l' || c.type[1] == 'r') wy = std::max<uint32_t>(wy, chance(0.95) ? 1 : 0);
      c.conns = {{"A", inputs(width())}, {"Y", outputs(wy)}};
    } else if (r < 80) {
      c.type = "$mux";
      uint32_t w = width();
      c.conns = {{"A", inputs(chance(0.8) ? w : width())}, {"B", inputs(w)}, {"S", {input_bit()}}, {"Y", outputs(w)}};
      // One bit out of one source, nothing out of the other: it writes only when selected.
      if (chance(0.1)) c.conns = {{"A", {}}, {"B", inputs(1)}, {"S", {input_bit()}}, {"Y", {output_bit()}}};
    } else if (r < 90) {
      c.type = "$pmux";
      uint32_t w = std::max<uint32_t>(1, width() % 9), s = 1 + below(3);
      c.conns = {{"A", inputs(w)}, {"B", inputs(w * s)}, {"S", inputs(s)}, {"Y", outputs(w)}};
    } else {
      c.type = "$bmux";
      uint32_t w = std::max<uint32_t>(1, width() % 9), s = below(4);
      c.conns = {{"A", inputs(w << s)}, {"S", inputs(s)}, {"Y", outputs(w)}};
    }
  }

  void add_word_flip_flop(CellText& c) {
    uint32_t w = std::max<uint32_t>(1, width());
    uint32_t r = below(3);
    if (r == 0) {
      c.type = "$dff";
      c.params = {{"CLK_POLARITY", below(2)}, {"WIDTH", w}};
      c.conns = {{"CLK", {clock_bit()}}, {"D", inputs(w)}, {"Q", outputs(w)}};
    } else if (r == 1) {
      c.type = "$adffe";
      c.params = {{"ARST_VALUE", rng_() & 0xFFFFFFFF}, {"WIDTH", chance(0.8) ? w : width()},
                  {"CLK_POLARITY", below(2)}, {"EN_POLARITY", below(2)}, {"ARST_POLARITY", below(2)}};
      c.conns = {{"CLK", {clock_bit()}}, {"ARST", {chance(0.6) ? std::string("3") : input_bit()}},
                 {"EN", {input_bit()}}, {"D", inputs(w)}, {"Q", outputs(w)}};
    } else {
      c.type = "$aldff";
      c.params = {{"CLK_POLARITY", below(2)}, {"ALOAD_POLARITY", below(2)}, {"WIDTH", w}};
      c.conns = {{"CLK", {clock_bit()}}, {"ALOAD", {input_bit()}}, {"AD", inputs(w)},
                 {"D", inputs(chance(0.8) ? w : width())}, {"Q", outputs(w)}};
    }
  }

  const SingleBitKindInfo& pick(std::span<const SingleBitKindInfo> kinds, bool flip_flops) {
    for (;;) {
      const SingleBitKindInfo& k = kinds[below(static_cast<uint32_t>(kinds.size()))];
      const bool ff = is_flip_flop(k.kind);
      if (ff == flip_flops) return k;
    }
  }

  // A path through n combinational cells, each reading the one before: a settle as long.
  void add_chain(uint32_t n) {
    std::string last = input_bit();
    for (uint32_t i = 0; i < n; ++i) {
      CellText c;
      c.name = "c" + std::to_string(cells_.size());
      // Kinds through which every change of the chain's input passes.
      static const CellKind passing[] = {CellKind::INV,     CellKind::BUF,     CellKind::XOR2,    CellKind::XNOR2,
                                         CellKind::GateNot, CellKind::GateBuf, CellKind::GateXor, CellKind::GateXnor};
      const CellKind kind = passing[below(std::size(passing))];
      const SingleBitKindInfo* info = nullptr;
      for (auto kinds : {std_cell_kinds(), gate_cell_kinds()})
        for (const SingleBitKindInfo& k : kinds)
          if (k.kind == kind) info = &k;
      const SingleBitKindInfo& k = *info;
      add_single_bit(c, k);
      c.conns[below(k.num_inputs)].second = {last};
      last = c.conns[k.num_inputs].second[0];
      finish(std::move(c));
    }
  }

  void add_cell() {
    CellText c;
    c.name = "c" + std::to_string(cells_.size());
    uint32_t r = below(100);
    if (waveform_form_) r = r < 85 ? r * 45 / 85 : 45 + (r - 85) * 10 / 15;
    if (r < 25) {
      add_single_bit(c, pick(std_cell_kinds(), false));
    } else if (r < 45) {
      add_single_bit(c, pick(gate_cell_kinds(), false));
    } else if (r < 55) {
      const SingleBitKindInfo& k = chance(0.5) ? pick(std_cell_kinds(), true) : pick(gate_cell_kinds(), true);
      add_single_bit(c, k);
      c.conns[0].second = {clock_bit()};
    } else if (r < 85) {
      add_word(c);
    } else {
      add_word_flip_flop(c);
    }
    finish(std::move(c));
  }

  std::string json(const RandomDesign& d) {
    std::ostringstream o;
    o << R"({"modules":{"top":{"attributes":{"top":1},"ports":{)";
    bool first = true;
    auto bits = [&](const std::vector<NetId>& nets) {
      std::ostringstream s;
      s << "[";
      for (size_t i = 0; i < nets.size(); ++i) s << (i ? "," : "") << nets[i];
      s << "]";
      return s.str();
    };
    for (const Port& p : d.inputs) {
      o << (first ? "" : ",") << '"' << p.name << R"(":{"direction":"input","bits":)" << bits(p.nets) << "}";
      first = false;
    }
    std::vector<NetId> out;
    for (size_t i = 0; i < driven_.size() && out.size() < 6; i += 3) out.push_back(driven_[i]);
    if (!out.empty()) o << R"(,"out":{"direction":"output","bits":)" << bits(out) << "}";
    o << R"(},"cells":{)";
    for (size_t i = 0; i < cells_.size(); ++i) {
      const CellText& c = cells_[i];
      o << (i ? "," : "") << '"' << c.name << R"(":{"type":")" << c.type << R"(","parameters":{)";
      for (size_t k = 0; k < c.params.size(); ++k)
        o << (k ? "," : "") << '"' << c.params[k].first << "\":" << c.params[k].second;
      o << R"(},"connections":{)";
      for (size_t k = 0; k < c.conns.size(); ++k) {
        o << (k ? "," : "") << '"' << c.conns[k].first << "\":[";
        for (size_t b = 0; b < c.conns[k].second.size(); ++b) {
          std::string bit = c.conns[k].second[b];
          if (k == c.stray_conn && b == c.stray_bit && !c.stray_target.empty()) bit = c.stray_target;
          o << (b ? "," : "") << bit;
        }
        o << "]";
      }
      o << "}}";
    }
    // One netname per net up to max_net, so that the store holds exactly those.
    o << R"(},"netnames":{)";
    for (const Port& p : d.inputs) o << '"' << p.name << R"(":{"bits":)" << bits(p.nets) << "},";
    if (!out.empty()) o << R"("out":{"bits":)" << bits(out) << "},";
    for (NetId n = 12; n <= d.max_net; ++n) o << (n > 12 ? "," : "") << "\"n" << n << R"(":{"bits":[)" << n << "]}";
    if (d.far_net != 0) o << R"(,"far":{"bits":[)" << d.far_net << "]}";
    o << "}}}}";
    return o.str();
  }

  std::string torder() {
    std::vector<size_t> order(cells_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Driver first (the common case), shuffled, or with some cells left out.
    uint32_t r = below(3);
    if (r == 1) std::shuffle(order.begin(), order.end(), rng_);
    std::string t = "module top\n";
    for (size_t i : order)
      if (r != 2 || !chance(0.3)) t += "cell " + cells_[i].name + "\n";
    return t;
  }

  Rng rng_;
  NetId next_ = 0;
  double feedback_ = 0.02;
  bool waveform_form_ = false;
  std::vector<NetId> known_, driven_, fresh_;
  std::vector<CellText> cells_;
};

// ---- one design under each schedule, operated alike ----

// What one operation gave: a status text ("ok" or the error's message) or the text of an
// InternalFailure, and the polls between passes.
struct Outcome {
  std::string text;
  uint64_t polls = 0;
  bool operator==(const Outcome&) const = default;
};

// Counts the polls; with `stop_at`, the poll of that number ends the settle.
struct PollCounter {
  uint64_t polls = 0;
  uint64_t stop_at = 0;
};

template <class Op>
Outcome run(Op&& op, uint64_t stop_at = 0) {
  Outcome o;
  PollCounter counter{0, stop_at};
  SettleHooks hooks{[](void* user) {
                      auto* c = static_cast<PollCounter*>(user);
                      return ++c->polls != c->stop_at;
                    },
                    &counter, 1};
  try {
    o.text = op(hooks);
  } catch (const InternalFailure& e) {
    o.text = std::string("InternalFailure: ") + e.what();
  }
  o.polls = counter.polls;
  return o;
}

std::string text_of(const Status<SimError>& s) { return s.ok() ? "ok" : sim_error_message(s.error()); }
std::string text_of(const Status<CoreError>& s) { return s.ok() ? "ok" : s.error().message(); }

// The first difference between the two designs' states, or empty. Reading the cells'
// edge memory makes the event schedule store what it holds for flip-flops into them, so
// `memory` is left out now and then to let that keep running.
std::string state_difference(const HardwareDesign& a, const HardwareDesign& b, bool memory) {
  const NetStore& sa = a.store();
  const NetStore& sb = b.store();
  for (NetId n = 0; n < sa.num_nets(); ++n) {
    if (sa.value(n) != sb.value(n) || sa.is_stuck(n) != sb.is_stuck(n) || sa.rising_count(n) != sb.rising_count(n) ||
        sa.falling_count(n) != sb.falling_count(n)) {
      std::ostringstream o;
      o << "net " << n << ": value " << int(sa.value(n)) << " stuck " << sa.is_stuck(n) << " rising "
        << sa.rising_count(n) << " falling " << sa.falling_count(n) << "; full pass: value " << int(sb.value(n)) << " stuck "
        << sb.is_stuck(n) << " rising " << sb.rising_count(n) << " falling " << sb.falling_count(n);
      return o.str();
    }
  }
  if (!memory) return {};
  for (size_t i = 0; i < a.cells().size(); ++i)
    if (a.cells()[i].state != b.cells()[i].state)
      return "cell " + std::to_string(i) + " (" + kCellKindName[static_cast<int>(a.cells()[i].kind)] +
             "): edge memory " + std::to_string(a.cells()[i].state) + " against " +
             std::to_string(b.cells()[i].state);
  return {};
}

// Silences standard error (where every InternalFailure is also reported) for its life.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(2)) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 2);
      ::close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }

 private:
  int saved_;
};

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

struct Counts {
  uint64_t ops = 0, failures = 0, not_settled = 0, checked_designs = 0, interrupted = 0;
  uint64_t waveform_designs = 0, longest_waveform_settle = 0;
  uint64_t design_hash = 14695981039346656037ull;  // FNV-1a over every design's files
};

using Op = std::function<std::string(HardwareDesign&, const SettleHooks&)>;

// One design under the full pass and under every other schedule and way of the waveform
// schedule, each built from the same files and configured alike.
struct Schedules {
  HardwareDesign full;
  std::vector<std::pair<const char*, HardwareDesign>> others;  // the event-driven schedule first

  const HardwareDesign& waveform() const { return others[1].second; }
};

std::optional<Schedules> build_schedules(const std::string& netlist, const std::string& torder,
                                         const std::function<void(HardwareDesign&)>& configure,
                                         const std::string& where) {
  auto build = [&](Schedule schedule, WaveformPolicy policy) -> std::optional<HardwareDesign> {
    auto built = build_hardware_design(netlist, torder, std::nullopt, std::nullopt, nullptr);
    if (!built.ok()) {
      ADD_FAILURE() << where << ": " << built.error().full_text();
      return std::nullopt;
    }
    HardwareDesign d = std::move(built).value();
    d.set_schedule(schedule);
    d.set_waveform_policy(policy);
    configure(d);
    return d;
  };
  std::optional<HardwareDesign> full = build(Schedule::FullPass, WaveformPolicy::Adaptive);
  if (!full) return std::nullopt;
  Schedules s{std::move(*full), {}};
  const std::pair<const char*, std::pair<Schedule, WaveformPolicy>> others[] = {
      {"event", {Schedule::EventDriven, WaveformPolicy::Adaptive}},
      {"waveform", {Schedule::Waveform, WaveformPolicy::Adaptive}},
      {"waveform from marks", {Schedule::Waveform, WaveformPolicy::Marked}},
      {"waveform in order", {Schedule::Waveform, WaveformPolicy::Dense}}};
  for (const auto& [name, how] : others) {
    std::optional<HardwareDesign> d = build(how.first, how.second);
    if (!d) return std::nullopt;
    s.others.emplace_back(name, std::move(*d));
  }
  return s;
}

// Runs `op` under the full pass, then under every other schedule; adds a failure at the
// first difference of outcome, polls or state (edge memory included when `memory`), named
// by `where` and by `what` as `op` left it. Gives the full pass's outcome.
Outcome run_everywhere(Schedules& s, const Op& op, uint64_t stop_at, bool memory, const std::string& where,
                       const std::string& what = {}) {
  const Outcome of = run([&](const SettleHooks& h) { return op(s.full, h); }, stop_at);
  for (auto& [name, d] : s.others) {
    const Outcome o = run([&](const SettleHooks& h) { return op(d, h); }, stop_at);
    const std::string at = std::string(name) + ", " + where + (what.empty() ? "" : ": " + what);
    if (o.text != of.text) {
      ADD_FAILURE() << at << ": " << o.text << "; full pass: " << of.text;
      return of;
    }
    if (o.polls != of.polls) {
      ADD_FAILURE() << at << ": " << o.polls << " polls; full pass: " << of.polls;
      return of;
    }
    const std::string diff = state_difference(d, s.full, memory);
    if (!diff.empty()) {
      ADD_FAILURE() << at << ": " << diff;
      return of;
    }
  }
  return of;
}

size_t checked_cells(const HardwareDesign& d) {
  return static_cast<size_t>(
      std::count_if(d.cells().begin(), d.cells().end(), [](const SimCell& c) { return c.needs_range_check != 0; }));
}

// Builds the design of one seed under every schedule and runs the operations; fails the
// test at the first difference from the full pass, naming the seed and the operation.
void run_case(uint64_t seed, int operations, int memory_every, Counts& counts, NetId far_net = 0) {
  Generator gen(seed);
  RandomDesign rd = gen.make(far_net);
  for (const std::string* text : {&rd.json, &rd.torder})
    for (unsigned char ch : *text) counts.design_hash = (counts.design_hash ^ ch) * 1099511628211ull;
  testing::TempDir dir;
  std::string netlist = dir.write("n.json", rd.json), torder = dir.write("t.txt", rd.torder);
  std::optional<Schedules> s = build_schedules(netlist, torder, [&](HardwareDesign& d) {
    if (rd.bind_reset) {
      EXPECT_TRUE(apply_port_config(d, "rst", {{1, 1}, false, true, rd.reset_polarity}).ok());
    }
    if (rd.bind_clock) {
      EXPECT_TRUE(apply_port_config(d, "clk", {{1, 1}, true, false, rd.clock_polarity}).ok());
    }
  }, "seed " + std::to_string(seed));
  if (!s) return;
  const HardwareDesign& waveform = s->waveform();
  if (waveform.waveform_applies()) ++counts.waveform_designs;
  if (checked_cells(s->full) != 0) ++counts.checked_designs;

  Rng rng(seed * 7919 + 3);
  auto below = [&](uint64_t n) { return rng() % n; };
  // The operations name the nets that cells use (and a few past them), however far the
  // store reaches.
  const NetId num_nets = rd.far_net != 0 ? rd.max_net + 1 : static_cast<NetId>(s->full.store().num_nets());
  for (int op = 0; op < operations; ++op) {
    // Every operation is drawn before it runs, so that every design gets the same one.
    uint64_t kind = below(100), a = rng(), b = rng();
    // Now and then a settle is interrupted at a poll.
    const uint64_t stop_at = below(6) == 0 ? 1 + below(40) : 0;
    std::string what;
    const Op apply = [&](HardwareDesign& d, const SettleHooks& hooks) -> std::string {
      if (kind < 28) {
        // The clock or reset now and then, else a data input.
        const Port& p = rd.inputs[kind % 4 == 0 ? a % 2 : 2 + a % (rd.inputs.size() - 2)];
        what = "write " + p.name + " = " + std::to_string(b % 16);
        for (size_t i = 0; i < p.nets.size(); ++i) d.set_net(p.nets[i], static_cast<Bit>((b >> i) & 1));
        return "ok";
      }
      if (kind < 33) {
        NetId n = static_cast<NetId>(a % num_nets);
        what = "write net " + std::to_string(n) + " = " + std::to_string(b & 1);
        d.set_net(n, static_cast<Bit>(b & 1));
        return "ok";
      }
      if (kind < 53) {
        what = "eval";
        return text_of(eval(d, hooks));
      }
      if (kind < 68) {
        what = "eval_clocked(" + std::to_string(a % 4) + ")";
        return text_of(run_clock_cycles(d, a % 4, hooks));
      }
      if (kind < 75) {
        what = "eval_reset_clocked(" + std::to_string(a % 3) + ")";
        return text_of(run_reset_cycles(d, a % 3, hooks));
      }
      if (kind < 80) {
        what = "reset";
        reset_state(d);
        return "ok";
      }
      if (kind < 91) {
        NetId n = static_cast<NetId>(a % (num_nets + 2));
        uint8_t v = static_cast<uint8_t>(b % 17 == 0 ? 2 : b & 1);
        what = "stick_signal(" + std::to_string(n) + ", " + std::to_string(v) + ")";
        return text_of(stick_signal(d, n, v));
      }
      NetId n = static_cast<NetId>(a % (num_nets + 1));
      what = "unstick_signal(" + std::to_string(n) + ")";
      return text_of(unstick_signal(d, n));
    };
    const bool memory = op % memory_every == 0 || op + 1 == operations;
    const Outcome of =
        run_everywhere(*s, apply, stop_at, memory, "seed " + std::to_string(seed) + ", operation " + std::to_string(op), what);
    if (::testing::Test::HasFailure()) return;
    ++counts.ops;
    if (of.text.rfind("InternalFailure", 0) == 0) ++counts.failures;
    if (of.text.rfind("Design did not settle", 0) == 0) ++counts.not_settled;
    if (of.text == "Interrupted") ++counts.interrupted;
    if (waveform.waveform_applies() && what == "eval")
      counts.longest_waveform_settle = std::max(counts.longest_waveform_settle, of.polls + 1);
  }
}

// The flip-flops whose clock no cell drives get their edge memory from the schedule, not
// from a visit; when the first pass after the edge fails, only those before the failing
// cell have it, as in the full pass.
TEST(ScheduleDiff, FailureInTheFirstPassAfterAnEdge) {
  // Array order (the reverse of the order file): ff0, mux, ff1. The mux fails when the
  // port s selects B, which names a net past the store.
  const char* netlist = R"({"modules":{"top":{"attributes":{"top":1},
    "ports":{"clk":{"direction":"input","bits":[2]},"d":{"direction":"input","bits":[3]},
             "s":{"direction":"input","bits":[7]}},
    "cells":{"ff0":{"type":"$_DFF_P_","connections":{"C":[2],"D":[3],"Q":[4]}},
             "mux":{"type":"$mux","connections":{"A":[3],"B":[40],"S":[7],"Y":[5]}},
             "ff1":{"type":"DFFHQNx1_ASAP7_75t_R","connections":{"CLK":[2],"D":[3],"QN":[6]}}},
    "netnames":{"clk":{"bits":[2]},"d":{"bits":[3]},"s":{"bits":[7]},"q":{"bits":[4,5,6]}}}}})";
  testing::TempDir dir;
  std::string n = dir.write("n.json", netlist), t = dir.write("t.txt", "module top\ncell ff1\ncell mux\ncell ff0\n");
  QuietStderr quiet;
  std::vector<uint8_t> memory[2];
  for (Schedule schedule : {Schedule::EventDriven, Schedule::FullPass}) {
    HardwareDesign d = build_hardware_design(n, t, std::nullopt, std::nullopt, nullptr).value();
    d.set_schedule(schedule);
    d.set_net(2, 1);
    ASSERT_TRUE(eval(d, {}).ok());
    for (int round = 0; round < 3; ++round) {
      // A falling edge that settles, with nothing read from the cells after it (the
      // schedule may keep the memory to itself), then a rising one whose first pass fails.
      d.set_net(2, 0);
      ASSERT_TRUE(eval(d, {}).ok());
      d.set_net(7, 1);
      d.set_net(2, 1);
      EXPECT_THROW((void)eval(d, {}), InternalFailure);
      for (const SimCell& c : d.cells()) memory[schedule == Schedule::FullPass].push_back(c.state);
      d.set_net(7, 0);
      ASSERT_TRUE(eval(d, {}).ok());
    }
  }
  EXPECT_EQ(memory[0], memory[1]);
  // ff0 follows the clock at once, ff1 only in the settle after.
  EXPECT_EQ(memory[1], (std::vector<uint8_t>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

// Chains of inverters and xors, long enough for settles of more than one and two machine
// words of passes when every driver stands after its reader (the order file lists drivers
// first), and of one pass the other way round; a flip-flop at the end feeds a second
// chain. Every schedule and every way of the waveform schedule against the full pass, after
// every operation: settles, clock cycles, sticks inside a chain, and settles stopped at a
// poll in their first, second and third word of passes.
TEST(ScheduleDiff, LongSettlesAndInterruptions) {
  for (const uint32_t length : {70u, 130u, 200u}) {
    for (const bool drivers_first : {true, false}) {
      // Nets: clk 2, a 3, b 4, chain 10.., flip-flop output 9, second chain after.
      std::ostringstream cells, order;
      NetId last = 3, next = 10;
      std::vector<std::string> names;
      auto gate = [&](const std::string& type, const std::string& conns) {
        const std::string name = "g" + std::to_string(names.size());
        cells << (names.empty() ? "" : ",") << '"' << name << R"(":{"type":")" << type << R"(","connections":{)"
              << conns << "}}";
        names.push_back(name);
      };
      for (uint32_t i = 0; i < length; ++i, ++next) {
        if (i % 3 == 2)
          gate("$_XOR_", R"("A":[)" + std::to_string(last) + R"(],"B":[4],"Y":[)" + std::to_string(next) + "]");
        else
          gate("$_NOT_", R"("A":[)" + std::to_string(last) + R"(],"Y":[)" + std::to_string(next) + "]");
        last = next;
      }
      gate("$_DFF_P_", R"("C":[2],"D":[)" + std::to_string(last) + R"(],"Q":[9])");
      NetId tail = 9;
      for (uint32_t i = 0; i < 40; ++i, ++next) {
        gate("INVx1_ASAP7_75t_R", R"("A":[)" + std::to_string(tail) + R"(],"Y":[)" + std::to_string(next) + "]");
        tail = next;
      }
      std::string json = R"({"modules":{"top":{"attributes":{"top":1},"ports":{)"
                         R"("clk":{"direction":"input","bits":[2]},"a":{"direction":"input","bits":[3]},)"
                         R"("b":{"direction":"input","bits":[4]},"y":{"direction":"output","bits":[)" +
                         std::to_string(tail) + R"(]}},"cells":{)" + cells.str() + R"(},"netnames":{)";
      for (NetId n = 2; n < next; ++n) {
        const std::string name = n == 2 ? "clk" : n == 3 ? "a" : n == 4 ? "b" : n == tail ? "y" : "n" + std::to_string(n);
        json += (n > 2 ? ",\"" : "\"") + name + R"(":{"bits":[)" + std::to_string(n) + "]}";
      }
      json += "}}}}";
      std::string torder = "module top\n";
      for (size_t i = 0; i < names.size(); ++i)
        torder += "cell " + names[drivers_first ? i : names.size() - 1 - i] + "\n";
      testing::TempDir dir;
      const std::string n = dir.write("n.json", json), t = dir.write("t.txt", torder);
      std::optional<Schedules> s = build_schedules(n, t, [](HardwareDesign& d) {
        EXPECT_TRUE(apply_port_config(d, "clk", {{1, 1}, true, false, 1}).ok());
      }, "length " + std::to_string(length));
      ASSERT_TRUE(s);
      ASSERT_TRUE(s->waveform().waveform_applies());

      const NetId middle = 10 + length / 2;
      auto settle = [](HardwareDesign& d, const SettleHooks& h) { return text_of(eval(d, h)); };
      auto set = [](NetId net, Bit v) {
        return [=](HardwareDesign& d, const SettleHooks&) {
          d.set_net(net, v);
          return std::string("ok");
        };
      };
      const std::vector<std::pair<Op, uint64_t>> ops = {
          {settle, 0},
          {set(3, 1), 0}, {settle, 0},
          {set(4, 1), 0}, {settle, 0},
          {[](HardwareDesign& d, const SettleHooks& h) { return text_of(run_clock_cycles(d, 3, h)); }, 0},
          {[=](HardwareDesign& d, const SettleHooks&) { return text_of(stick_signal(d, middle, 1)); }, 0},
          {set(3, 0), 0}, {settle, 0},
          {[=](HardwareDesign& d, const SettleHooks&) { return text_of(unstick_signal(d, middle)); }, 0},
          {settle, 0},
          {set(3, 1), 0}, {settle, 40},
          {settle, 0},
          {set(3, 0), 0}, {settle, 100},
          {settle, 0},
          {set(4, 0), 0}, {settle, 150},
          {settle, 0},
          {[](HardwareDesign& d, const SettleHooks& h) { return text_of(run_clock_cycles(d, 2, h)); }, 0},
          {[](HardwareDesign& d, const SettleHooks&) {
             reset_state(d);
             return std::string("ok");
           }, 0},
          {set(3, 1), 0}, {settle, 0},
      };
      uint64_t longest = 0;
      for (size_t k = 0; k < ops.size(); ++k) {
        const auto& [op, stop_at] = ops[k];
        const Outcome of = run_everywhere(*s, op, stop_at, true,
                                          "length " + std::to_string(length) + ", operation " + std::to_string(k));
        if (HasFailure()) return;
        longest = std::max(longest, of.polls + 1);
      }
      // The settles are as long as the chain when every driver follows its reader.
      if (drivers_first) EXPECT_GE(longest, length) << "length " << length;
      else EXPECT_LE(longest, 8u) << "length " << length;
    }
  }
}

// Designs that are known to fail, not to settle or to hold checked cells, so that those
// paths are reached whatever seeds the random test runs: each operation's outcome is the
// expected one under every schedule, with the same polls and state as the full pass.
struct KnownCase {
  const char* name;
  const char* cells;  // the "cells" object of module top, whose netnames name nets 2 .. 9
  const char* order;  // the order file's lines
  size_t checked;     // cells that name a net past the store
  std::vector<std::pair<Op, const char*>> ops;  // each with the start of its outcome
};

Op settle_op() {
  return [](HardwareDesign& d, const SettleHooks& h) { return text_of(eval(d, h)); };
}
Op set_op(NetId net, Bit v) {
  return [=](HardwareDesign& d, const SettleHooks&) {
    d.set_net(net, v);
    return std::string("ok");
  };
}
Op cycles_op(uint64_t n) {
  return [=](HardwareDesign& d, const SettleHooks& h) { return text_of(run_clock_cycles(d, n, h)); };
}
Op reset_op() {
  return [](HardwareDesign& d, const SettleHooks&) {
    reset_state(d);
    return std::string("ok");
  };
}

TEST(ScheduleDiff, FailingUnsettledAndCheckedDesigns) {
  const char* kNotSettled = "Design did not settle";
  const char* kFailure = "InternalFailure";
  // Ports: clk 2, a 3, s 7. Net 40 lies past the store.
  const KnownCase cases[] = {
      {"nand on its own output",
       R"("g":{"type":"$_NAND_","connections":{"A":[3],"B":[4],"Y":[4]}})",
       "cell g\n",
       0,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), kNotSettled}, {set_op(3, 0), "ok"},
        {settle_op(), "ok"}}},
      // Nothing changed from outside after a settle that did not end: it goes on.
      {"nand on its own output, settled again as it was",
       R"("g":{"type":"$_NAND_","connections":{"A":[3],"B":[4],"Y":[4]}})",
       "cell g\n",
       0,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), kNotSettled}, {settle_op(), kNotSettled},
        {cycles_op(1), kNotSettled}, {set_op(3, 0), "ok"}, {settle_op(), "ok"}, {settle_op(), "ok"}}},
      {"adder on its own output",
       R"("g":{"type":"$add","parameters":{"A_SIGNED":0,"B_SIGNED":0},
               "connections":{"A":[4,5,6],"B":[3],"Y":[4,5,6]}})",
       "cell g\n",
       0,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), kNotSettled}, {cycles_op(2), kNotSettled},
        {set_op(3, 0), "ok"}, {settle_op(), "ok"}}},
      {"mux that reaches past the store when selected",
       R"("m":{"type":"$mux","connections":{"A":[3],"B":[40],"S":[7],"Y":[5]}},
          "i":{"type":"$_NOT_","connections":{"A":[5],"Y":[6]}})",
       "cell i\ncell m\n",
       1,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), "ok"}, {set_op(7, 1), "ok"},
        {settle_op(), kFailure}, {set_op(7, 0), "ok"}, {settle_op(), "ok"}, {cycles_op(2), "ok"}}},
      {"flip-flop that samples past the store at its edge",
       R"("f":{"type":"$_DFF_P_","connections":{"C":[2],"D":[40],"Q":[4]}},
          "i":{"type":"$_NOT_","connections":{"A":[3],"Y":[5]}})",
       "cell i\ncell f\n",
       1,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), "ok"}, {cycles_op(1), kFailure}, {reset_op(), "ok"},
        {settle_op(), "ok"}}},
      {"register that samples past the store at its edge",
       R"("r":{"type":"$dff","parameters":{"CLK_POLARITY":1,"WIDTH":2},
               "connections":{"CLK":[2],"D":[3,40],"Q":[4,5]}},
          "a":{"type":"$and","parameters":{"A_SIGNED":0,"B_SIGNED":0},
               "connections":{"A":[4,5],"B":[3,3],"Y":[6,8]}})",
       "cell a\ncell r\n",
       1,
       {{settle_op(), "ok"}, {set_op(3, 1), "ok"}, {settle_op(), "ok"}, {cycles_op(1), kFailure}, {reset_op(), "ok"},
        {settle_op(), "ok"}}},
  };
  QuietStderr quiet;
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = std::string(R"({"modules":{"top":{"attributes":{"top":1},"ports":{)"
                                         R"("clk":{"direction":"input","bits":[2]},"a":{"direction":"input","bits":[3]},)"
                                         R"("s":{"direction":"input","bits":[7]}},"cells":{)") +
                             c.cells +
                             R"(},"netnames":{"clk":{"bits":[2]},"a":{"bits":[3]},"s":{"bits":[7]},)"
                             R"("n":{"bits":[4,5,6,8,9]}}}}})";
    testing::TempDir dir;
    const std::string n = dir.write("n.json", json), t = dir.write("t.txt", std::string("module top\n") + c.order);
    std::optional<Schedules> s = build_schedules(n, t, [](HardwareDesign& d) {
      EXPECT_TRUE(apply_port_config(d, "clk", {{1, 1}, true, false, 1}).ok());
    }, c.name);
    ASSERT_TRUE(s);
    EXPECT_EQ(checked_cells(s->full), c.checked);
    for (const auto& [name, d] : s->others) EXPECT_EQ(checked_cells(d), c.checked) << name;
    for (size_t k = 0; k < c.ops.size(); ++k) {
      const Outcome of = run_everywhere(*s, c.ops[k].first, 0, true, "operation " + std::to_string(k));
      ASSERT_FALSE(HasFailure());
      EXPECT_EQ(of.text.rfind(c.ops[k].second, 0), 0u) << "operation " << k << ": " << of.text;
    }
  }
}

TEST(ScheduleDiff, RandomNetlistsAndOperations) {
  const uint64_t cases = env_number("TESVORI_SCHEDULE_DIFF_CASES", 150);
  const uint64_t first = env_number("TESVORI_SCHEDULE_DIFF_SEED", 1);
  Counts counts;
  QuietStderr quiet;
  for (uint64_t seed = first; seed < first + cases; ++seed) {
    // Odd seeds compare the edge memory after every operation, even ones every ninth.
    run_case(seed, 60, seed % 2 ? 1 : 9, counts);
    if (::testing::Test::HasFailure()) return;
  }
  // What the seeds reached, for reading only: FailingUnsettledAndCheckedDesigns proves
  // those paths. The designs' fingerprint is the same in every build for the same seeds.
  std::printf("%llu cases, %llu operations, %llu InternalFailures, %llu unsettled, %llu interrupted, %llu designs "
              "with checked cells, %llu under the waveform schedule (longest settle %llu passes), designs %016llx\n",
              static_cast<unsigned long long>(cases), static_cast<unsigned long long>(counts.ops),
              static_cast<unsigned long long>(counts.failures), static_cast<unsigned long long>(counts.not_settled),
              static_cast<unsigned long long>(counts.interrupted), static_cast<unsigned long long>(counts.checked_designs),
              static_cast<unsigned long long>(counts.waveform_designs),
              static_cast<unsigned long long>(counts.longest_waveform_settle),
              static_cast<unsigned long long>(counts.design_hash));
}

// A store with net numbers past 16 bits: the event pass visits its table cells from their
// full records, which the other cases, all of small stores, never use.
TEST(ScheduleDiff, NetNumbersPastSixteenBits) {
  Counts counts;
  QuietStderr quiet;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    run_case(seed, 40, seed % 2 ? 1 : 9, counts, NetId{1} << 16);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace tesvori
