// settle_test.cpp: the settle loop: pass counts, stuck outputs, oscillation, interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::Bench;
using testing_support::settle;

TEST(SettleTest, NoCellsMakeOnePass) {
  Bench b(2);
  EXPECT_EQ(b.settle_passes(), 1u);
  EXPECT_FALSE(b.store.changed());
}

// Two inverters in = 2 -> mid = 3 -> out = 4, stored as the design stores a file that
// lists the driver first: user first.
TEST(SettleTest, InverterChainPassesAndCounts) {
  Bench b(5);
  b.add("INVx1_ASAP7_75t_R", {{"A", {3}}, {"Y", {4}}});
  b.add("$_NOT_", {{"A", {2}}, {"Y", {3}}});
  b.prepare();
  // From all-zero: out rises in pass 1 (mid still 0), falls in pass 2.
  EXPECT_EQ(b.settle_passes(), 3u);
  EXPECT_EQ(b.store.get_net(3), 1);
  EXPECT_EQ(b.store.get_net(4), 0);
  EXPECT_EQ(b.store.total_count(3), 1u);
  EXPECT_EQ(b.store.total_count(4), 2u);
  // Settled: one pass, nothing counted.
  EXPECT_EQ(b.settle_passes(), 1u);
  EXPECT_EQ(b.store.total_count(4), 2u);
  // A port write: pass 1 changes mid only, pass 2 out, pass 3 nothing.
  b.store.set_net(2, 1);
  EXPECT_EQ(b.settle_passes(), 3u);
  EXPECT_EQ(b.store.get_net(4), 1);
  EXPECT_EQ(b.store.total_count(3), 2u);
  EXPECT_EQ(b.store.total_count(4), 3u);
}

TEST(SettleTest, StuckOutputKeepsValueAndCounts) {
  Bench b(4);
  b.add("$_NOT_", {{"A", {2}}, {"Y", {3}}});
  b.prepare();
  b.store.stick_net(3, 0);
  for (int i = 0; i < 3; ++i) {
    b.store.set_net(2, i & 1);
    EXPECT_EQ(b.settle_passes(), 1u);
    EXPECT_EQ(b.store.get_net(3), 0);
    EXPECT_EQ(b.store.total_count(3), 0u);
  }
}

TEST(SettleTest, OscillationEndsAtThePassLimit) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, ConnectionMap>> cells;
  };
  const Case cases[] = {
      {"disagreeing drivers", {{"INVx1_ASAP7_75t_R", {{"A", {2}}, {"Y", {3}}}}, {"$_BUF_", {{"A", {2}}, {"Y", {3}}}}}},
      {"inverter on its own input", {{"$_NOT_", {{"A", {3}}, {"Y", {3}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(4);
    for (const auto& [type, conns] : c.cells) b.add(type, conns);
    b.prepare();
    auto [status, passes] = b.settle_counting();
    ASSERT_FALSE(status.ok());
    const uint64_t limit = settle_pass_limit(b.cells.size());
    EXPECT_EQ(passes, limit);
    EXPECT_EQ(sim_error_message(status.error()),
              "Design did not settle within " + std::to_string(limit) + " passes");
    // Every pass changed the net once.
    EXPECT_EQ(b.store.total_count(3), c.cells.size() == 2 ? 2 * limit : limit);
  }
  // Agreeing drivers settle; the later one in the array wins within a pass.
  Bench b(4);
  b.add("INVx1_ASAP7_75t_R", {{"A", {2}}, {"Y", {3}}});
  b.add("$_AND_", {{"A", {2}}, {"B", {2}}, {"Y", {3}}});
  b.prepare();
  b.pass();
  EXPECT_EQ(b.store.get_net(3), 0);
  EXPECT_EQ(b.store.rising_count(3), 1u);
}

TEST(SettleTest, PollCanInterrupt) {
  Bench b(4);
  b.add("$_NOT_", {{"A", {3}}, {"Y", {3}}});
  b.prepare();
  struct Poll {
    int calls = 0;
  } poll;
  SettleHooks hooks;
  hooks.poll = [](void* user) { return ++static_cast<Poll*>(user)->calls < 5; };
  hooks.user = &poll;
  hooks.poll_interval = 10;
  EvalContext ctx{b.store, b.pool};
  auto status = settle(b.cells, ctx, hooks);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), SimError::Kind::Interrupted);
  EXPECT_EQ(poll.calls, 5);
  EXPECT_EQ(b.store.total_count(3), 50u);
  // Without a poll, or with one that never stops, the limit ends it.
  EXPECT_EQ(settle(b.cells, ctx).error().kind(), SimError::Kind::NotSettled);
}

}  // namespace
}  // namespace tesvori
