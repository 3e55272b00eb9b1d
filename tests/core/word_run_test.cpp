// word_run_test.cpp: the gathered forms of word-level cells on runs of consecutive nets:
// the store's bulk write against the single-bit write rule, the one-load gather against
// net-by-net reads, and cells whose output runs hold stuck bits or overlap an operand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/cell/simlib/word_access.h"
#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

// A store of `nets` nets in a random state: values random, about one net in eight
// stuck, some counted writes behind it (so counters and the log are not empty).
NetStore random_store(size_t nets, std::mt19937_64& rng) {
  NetStore s = *NetStore::create(nets);
  for (NetId n = 2; n < nets; ++n) {
    s.set_net(n, rng() & 1);
    if (rng() % 8 == 0) s.stick_net(n, rng() & 1);
  }
  s.clear_change_log();
  s.clear_changed();
  s.begin_pass();
  return s;
}

// Everything the write rule leaves behind, net by net, and the log in order.
void expect_same_store(const NetStore& got, const NetStore& want) {
  ASSERT_EQ(got.num_nets(), want.num_nets());
  for (NetId n = 0; n < got.num_nets(); ++n) {
    SCOPED_TRACE("net " + std::to_string(n));
    EXPECT_EQ(got.value(n), want.value(n));
    EXPECT_EQ(got.is_stuck(n), want.is_stuck(n));
    EXPECT_EQ(got.rising_count(n), want.rising_count(n));
    EXPECT_EQ(got.falling_count(n), want.falling_count(n));
    EXPECT_EQ(got.value_at_pass_start(n), want.value_at_pass_start(n));
  }
  EXPECT_EQ(got.changed(), want.changed());
  EXPECT_EQ(std::vector<NetId>(got.change_log().begin(), got.change_log().end()),
            std::vector<NetId>(want.change_log().begin(), want.change_log().end()));
  EXPECT_EQ(got.change_log_overflowed(), want.change_log_overflowed());
}

struct RunPlace {
  const char* name;
  size_t nets;   // the store's size; 0: the run's end plus 2
  bool at_end;   // the run flush with the store's end, else from net 2
};

const RunPlace kPlaces[] = {
    {"store start", 200, false},
    {"store end", 200, true},
    {"tiny store", 0, false},
    {"just 32 nets, at the end", 32, true},
    {"just 32 nets, at the start", 32, false},
};
const uint32_t kRunWidths[] = {0, 1, 7, 15, 16, 17, 42, 63, 64};

NetId run_first(const RunPlace& p, size_t nets, uint32_t n) {
  return p.at_end ? static_cast<NetId>(nets - n) : 2;
}
size_t store_size(const RunPlace& p, uint32_t n) { return p.nets != 0 ? std::max<size_t>(p.nets, n + 2) : n + 2; }

// The bulk write takes candidate bits as a caller that compared the run would name
// them, and also bits that turn out unchanged or stuck: either way the same state, counts,
// changed flag, pass-start values and log as write() of each named bit, lowest first.
TEST(WordRun, BulkWriteIsTheWriteRuleBitByBit) {
  std::mt19937_64 rng(21);
  for (const RunPlace& place : kPlaces) {
    for (uint32_t n : kRunWidths) {
      for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(std::string(place.name) + ", " + std::to_string(n) + " bits, trial " + std::to_string(trial));
        const size_t nets = store_size(place, n);
        const NetId first = run_first(place, nets, n);
        const uint64_t seed = rng();
        std::mt19937_64 rng_bulk(seed), rng_single(seed);
        NetStore bulk = random_store(nets, rng_bulk);
        NetStore single = random_store(nets, rng_single);
        // Two rounds within one pass (pass-start values keep the first), then a new pass.
        for (int round = 0; round < 3; ++round) {
          if (round == 2) {
            bulk.begin_pass();
            single.begin_pass();
          }
          const uint64_t v = rng();
          uint64_t stored = 0;
          for (uint32_t i = 0; i < n; ++i) stored |= static_cast<uint64_t>(single.value(first + i)) << i;
          uint64_t candidates = (stored ^ v) & word::low_mask(n);
          if (trial % 3 == 1) candidates = word::low_mask(n);                // unchanged bits named too
          if (trial % 3 == 2) candidates &= rng() | rng();                   // some changes left out
          bulk.write_run(first, candidates, v);
          for (uint32_t i = 0; i < n; ++i)
            if ((candidates >> i) & 1) single.write(first + i, static_cast<Bit>((v >> i) & 1));
          expect_same_store(bulk, single);
        }
      }
    }
  }
}

// A full change log: the bulk write overflows it where single writes would.
TEST(WordRun, BulkWriteOverflowsTheLogAsSingleWritesDo) {
  std::mt19937_64 rng(5);
  NetStore bulk = random_store(300, rng);
  std::mt19937_64 rng2(5);
  NetStore single = random_store(300, rng2);
  bulk.unstick_net(2);
  single.unstick_net(2);
  for (NetId n = 100; n < 164; ++n) bulk.unstick_net(n), single.unstick_net(n);
  bulk.clear_change_log();
  single.clear_change_log();
  const size_t room = bulk.change_log_capacity() - 10;
  for (size_t k = 0; k < room; ++k) {
    bulk.set_net(2, bulk.value(2) ^ 1);
    single.set_net(2, single.value(2) ^ 1);
  }
  ASSERT_FALSE(bulk.change_log_overflowed());
  uint64_t stored = 0;
  for (uint32_t i = 0; i < 64; ++i) stored |= static_cast<uint64_t>(single.value(100 + i)) << i;
  bulk.write_run(100, ~uint64_t{0}, ~stored);  // every bit flips
  for (uint32_t i = 0; i < 64; ++i) single.write(100 + i, static_cast<Bit>((~stored >> i) & 1));
  EXPECT_TRUE(bulk.change_log_overflowed());
  expect_same_store(bulk, single);
}

// The one-load gather reads only the run's bits, wherever the run lies in the store,
// stuck flags and neighbours notwithstanding.
TEST(WordRun, GatherReadsExactlyTheRun) {
  std::mt19937_64 rng(3);
  for (const RunPlace& place : kPlaces) {
    for (uint32_t n : kRunWidths) {
      for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(std::string(place.name) + ", " + std::to_string(n) + " bits");
        const size_t nets = store_size(place, n);
        const NetId first = run_first(place, nets, n);
        NetStore s = random_store(nets, rng);
        uint64_t want = 0;
        for (uint32_t i = 0; i < n; ++i) want |= static_cast<uint64_t>(s.value(first + i)) << i;
        EXPECT_EQ(word::gather_run64(s, first, n), want);
      }
    }
  }
}

// ---- Cells on runs: stuck bits inside an output run, and an output run over an operand. ----

struct RunCell {
  std::string type;
  bool has_b, has_s;
};
const RunCell kRunCells[] = {
    {"$add", true, false}, {"$sub", true, false}, {"$xor", true, false}, {"$not", false, false},
    {"$neg", false, false}, {"$shl", true, false}, {"$shr", true, false}, {"$mux", true, true},
};
const uint32_t kCellWidths[] = {0, 1, 42, 63, 64, 65, 100};

// The nets a cell reads (A, B, S) and writes (Y), laid out in a store of `nets`.
struct Wiring {
  std::vector<NetId> a, b, s, y;
  size_t nets;
};

// Builds the cell on `w`, sets A, B, S and the old Y, sticks the listed Y positions,
// evaluates, and checks every Y net against the reference: written where not stuck,
// counted once per change, the old value where stuck.
// The levels of the constant nets 0 and 1 for a test; `written` unsticks them and
// writes those levels, as a caller may.
struct Constants {
  Bit net0 = 0, net1 = 1;
  bool written = false;
};

void check_cell(const RunCell& k, const Wiring& w, const std::vector<size_t>& stuck, std::mt19937_64& rng,
                bool checked, Constants constants = {}) {
  CellPool pool;
  ConnectionMap conn{{"A", w.a}, {"Y", w.y}};
  if (k.has_b) conn["B"] = w.b;
  if (k.has_s) conn["S"] = w.s;
  ParameterMap params;
  if (k.type == "$not") params["A_SIGNED"] = 0;
  CellConnections flat(conn);
  CellParameters flat_params(params);
  auto built = lookup_cell_constructor(k.type)(CellInputs{flat, flat_params, nullptr, pool, false});
  ASSERT_TRUE(built.ok());
  SimCell cell = built.value();
  cell.needs_range_check = checked ? 1 : 0;
  NetStore store = *NetStore::create(w.nets);
  for (NetId n = 2; n < w.nets; ++n) store.set_net(n, rng() & 1);
  // A shift amount that keeps some of A.
  if (k.type == "$shl" || k.type == "$shr")
    for (size_t i = 0; i < w.b.size(); ++i) store.set_net(w.b[i], i < 3 ? rng() & 1 : 0);
  for (size_t i : stuck) store.stick_net(w.y[i], rng() & 1);
  if (constants.written) {
    store.unstick_net(kConst0Net);
    store.unstick_net(kConst1Net);
    store.set_net(kConst0Net, constants.net0);
    store.set_net(kConst1Net, constants.net1);
  }
  auto read = [&](const std::vector<NetId>& nets) {
    Bits b;
    for (NetId n : nets) b.push_back(store.value(n));
    return b;
  };
  std::vector<NetId> all(w.nets);
  for (NetId n = 0; n < w.nets; ++n) all[n] = n;
  const Bits a = read(w.a), b = read(w.b), s = read(w.s), y_before = read(w.y), every_before = read(all);
  ASSERT_EQ(store.value(kConst0Net), constants.net0);
  ASSERT_EQ(store.value(kConst1Net), constants.net1);
  std::vector<uint64_t> rising(w.nets), falling(w.nets);
  for (NetId n = 0; n < w.nets; ++n) rising[n] = store.rising_count(n), falling[n] = store.falling_count(n);
  Bits ref = reference(k.type, a, b, s, w.y.size(), false);
  size_t written = w.y.size();
  if (k.type == "$mux") written = std::min(written, (s.at(0) ? b : a).size());
  if (k.type == "$pmux" && std::all_of(s.begin(), s.end(), [](uint8_t v) { return v == 0; }))
    written = std::min(written, a.size());
  store.begin_pass();
  EvalContext ctx{store, pool};
  eval_word_cell(cell, ctx);
  SCOPED_TRACE(k.type + " A=" + to_text(a) + " B=" + to_text(b) + " S=" + to_text(s) + " Y before=" +
               to_text(y_before));
  for (size_t i = 0; i < w.y.size(); ++i) {
    const NetId n = w.y[i];
    const bool is_stuck = std::find(stuck.begin(), stuck.end(), i) != stuck.end();
    const Bit want = i < written && !is_stuck ? ref[i] : y_before[i];
    ASSERT_EQ(store.value(n), want) << "Y bit " << i;
    const bool changed = want != y_before[i];
    EXPECT_EQ(store.rising_count(n) - rising[n], changed && want ? 1u : 0u) << "Y bit " << i;
    EXPECT_EQ(store.falling_count(n) - falling[n], changed && !want ? 1u : 0u) << "Y bit " << i;
  }
  // No net outside Y is touched, the ones next to the run included.
  for (NetId n = 0; n < w.nets; ++n) {
    if (std::find(w.y.begin(), w.y.end(), n) != w.y.end()) continue;
    ASSERT_EQ(store.value(n), every_before[n]) << "net " << n << " outside Y";
    ASSERT_EQ(store.total_count(n), rising[n] + falling[n]) << "net " << n << " outside Y";
  }
}

std::vector<NetId> run_of(NetId first, size_t n) {
  std::vector<NetId> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = first + static_cast<NetId>(i);
  return r;
}

// Consecutive nets from `next` on, handed out list by list; take() shuffles a list when
// `spread`, run() never does.
struct NetTaker {
  NetId next;
  bool spread;
  std::mt19937_64& rng;
  std::vector<NetId> run(size_t m) {
    auto r = run_of(next, m);
    next += static_cast<NetId>(m);
    return r;
  }
  std::vector<NetId> operator()(size_t m) {
    auto r = run(m);
    if (spread) std::shuffle(r.begin(), r.end(), rng);
    return r;
  }
};

// Each stuck position set: none, the first, the last, and a few inside the run.
std::vector<std::vector<size_t>> stuck_sets(size_t n, std::mt19937_64& rng) {
  std::vector<std::vector<size_t>> sets{{}};
  if (n == 0) return sets;
  sets.push_back({0});
  sets.push_back({n - 1});
  std::vector<size_t> inside;
  for (size_t i = 0; i < n; ++i)
    if (rng() % 5 == 0) inside.push_back(i);
  sets.push_back(inside);
  return sets;
}

TEST(WordRun, StuckBitsInsideAnOutputRun) {
  std::mt19937_64 rng(8);
  for (const RunCell& k : kRunCells) {
    for (uint32_t n : kCellWidths) {
      for (bool spread : {false, true}) {
        for (const auto& stuck : stuck_sets(n, rng)) {
          SCOPED_TRACE(std::to_string(n) + " bits, " + (spread ? "operands spread" : "operands runs") + ", " +
                       std::to_string(stuck.size()) + " stuck");
          Wiring w;
          NetTaker take{2, spread, rng};
          w.a = take(n);
          w.b = take(k.type == "$shl" || k.type == "$shr" ? 6 : n);
          w.s = take(k.has_s ? 1 : 0);
          w.y = take.run(n);  // the output always a run
          w.nets = take.next + 3;
          check_cell(k, w, stuck, rng, false);
        }
      }
    }
  }
}

// The multiplexers with lists of other lengths than Y, on runs or spread, with stuck
// bits in Y: $mux writes the first min(|source|, |Y|) bits of the source it picks, $pmux
// the slice of B its highest select bit picks (0 past B's end) or, with no select bit,
// the first min(|A|, |Y|) bits of A. Each shape runs with many select values.
TEST(WordRun, MultiplexerListLengths) {
  std::mt19937_64 rng(21);
  struct Shape {
    const char* type;
    uint32_t a, b, s, y;
  };
  std::vector<Shape> shapes;
  for (uint32_t n : kCellWidths) {
    shapes.push_back({"$mux", n, n, 1, n});
    shapes.push_back({"$mux", n, n / 2, 1, n});
    shapes.push_back({"$mux", n + 3, n, 1, n});
    shapes.push_back({"$pmux", n, 3 * n, 3, n});
    shapes.push_back({"$pmux", n / 2, 2 * n + n / 2, 3, n});  // B ends inside the last slice
    shapes.push_back({"$pmux", n + 5, n, 1, n});
  }
  shapes.push_back({"$pmux", 8, 8 * 64, 64, 8});
  for (const Shape& sh : shapes) {
    for (bool spread : {false, true}) {
      for (const auto& stuck : stuck_sets(sh.y, rng)) {
        for (int trial = 0; trial < 6; ++trial) {
          SCOPED_TRACE(std::string(sh.type) + " |A|=" + std::to_string(sh.a) + " |B|=" + std::to_string(sh.b) +
                       " |S|=" + std::to_string(sh.s) + " |Y|=" + std::to_string(sh.y) +
                       (spread ? ", spread" : ", runs") + ", " + std::to_string(stuck.size()) + " stuck");
          Wiring w;
          NetTaker take{2, spread, rng};
          w.a = take(sh.a);
          w.b = take(sh.b);
          w.s = take(sh.s);
          w.y = take.run(sh.y);
          w.nets = take.next + 3;
          check_cell(RunCell{sh.type, true, true}, w, stuck, rng, false);
        }
      }
    }
  }
}

// Y a run shifted by `offset` over the run of A (before or after it): every operand bit
// is read before the first write, so the result is the reference on A's old value.
TEST(WordRun, OutputRunOverlapsOperandRun) {
  std::mt19937_64 rng(13);
  for (const RunCell& k : kRunCells) {
    for (uint32_t n : kCellWidths) {
      if (n == 0) continue;
      for (int64_t offset : {int64_t{1}, int64_t{-1}, int64_t{n / 2}, -int64_t{n / 2}, int64_t{0}}) {
        for (bool checked : {false, true}) {
          SCOPED_TRACE(std::to_string(n) + " bits, Y at A + " + std::to_string(offset) +
                       (checked ? ", checked" : ""));
          Wiring w;
          const NetId a_first = 2 + static_cast<NetId>(n);
          w.a = run_of(a_first, n);
          w.y = run_of(static_cast<NetId>(a_first + offset), n);
          NetId next = a_first + 2 * static_cast<NetId>(n) + 2;
          w.b = run_of(next, k.type == "$shl" || k.type == "$shr" ? 6 : n);
          next += static_cast<NetId>(w.b.size());
          w.s = run_of(next, k.has_s ? 1 : 0);
          next += static_cast<NetId>(w.s.size());
          w.nets = next + 1;
          check_cell(k, w, {}, rng, checked);
        }
      }
    }
  }
}

// Operands made of the constant nets only (as Yosys writes a constant operand), read from
// the two nets as they stand: stuck at 0 and 1, or unstuck and written otherwise. Up to
// 32 bits take the constant form, longer ones the list form.
TEST(WordRun, ConstantOperandLists) {
  std::mt19937_64 rng(17);
  const RunCell kinds[] = {{"$add", true, false}, {"$sub", true, false}, {"$and", true, false},
                           {"$xor", true, false}, {"$not", false, false}, {"$shl", true, false},
                           {"$mux", true, true}};
  const Constants levels[] = {{0, 1, false}, {1, 0, true}, {1, 1, true}, {0, 0, true}};
  for (const RunCell& k : kinds) {
    for (uint32_t n : {1u, 2u, 8u, 31u, 32u, 33u, 64u}) {
      for (int which = 0; which < 3; ++which) {  // A constant, B constant, both
        for (const Constants& level : levels) {
          SCOPED_TRACE(std::to_string(n) + " bits, constant " + (which == 0 ? "A" : which == 1 ? "B" : "A and B") +
                       ", nets 0 and 1 at " + std::to_string(level.net0) + std::to_string(level.net1));
          auto constants = [&](size_t m) {
            std::vector<NetId> r(m);
            for (NetId& x : r) x = rng() & 1 ? kConst1Net : kConst0Net;
            if (m >= 2) r[0] = kConst1Net, r[1] = kConst1Net;  // never the run 0, 1
            return r;
          };
          Wiring w;
          NetId next = 2;
          const size_t nb = k.type == "$shl" ? 6 : n;
          w.a = which != 1 ? constants(n) : run_of(next, n);
          next += static_cast<NetId>(n);
          w.b = which != 0 ? constants(nb) : run_of(next, nb);
          next += static_cast<NetId>(nb);
          w.s = run_of(next, k.has_s ? 1 : 0);
          next += static_cast<NetId>(w.s.size());
          // A $mux writes only as many bits as the shorter list holds.
          const size_t ny = k.has_s && level.written ? (n + 1) / 2 : n;
          w.y = run_of(next, ny);
          next += static_cast<NetId>(ny);
          w.nets = next + 2;
          for (int round = 0; round < 2; ++round) check_cell(k, w, {}, rng, false, level);
        }
      }
    }
  }
}

// A constant list is its own shape: the positions naming net 1 in the record, not a run.
TEST(WordRun, ConstantListShape) {
  CellPool pool;
  ConnectionMap conn{{"A", {1, 0, 1, 1}}, {"B", {0, 1}}, {"Y", {5, 6, 7, 8}}};
  CellConnections flat(conn);
  ParameterMap none;
  CellParameters params(none);
  SimCell c = lookup_cell_constructor("$add")(CellInputs{flat, params, nullptr, pool, false}).value();
  EXPECT_EQ(c.flags & (word::kShapeConstA | word::kShapeConstB | word::kShapeRunA | word::kShapeRunB),
            word::kShapeConstA | word::kShapeRunB);  // B, nets 0 then 1, is a run
  EXPECT_EQ(c.slots[word::kSlotFirstA], 0b1101u);
}

}  // namespace
}  // namespace tesvori
