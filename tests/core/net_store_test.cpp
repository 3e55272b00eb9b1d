// net_store_test.cpp: the write rule, sticking, clearing and the pass-start values.
#include "core/net_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/internal_failure.h"

namespace tesvori {
namespace {

// The store has 8 nets, and ops runs after clear_changed; the test then checks net's value, both
// counters and the changed flag.
struct WriteCase {
  const char* name;
  std::function<void(NetStore&)> ops;  // run after clear_changed on a fresh store of 8 nets
  NetId net;
  Bit value;
  uint64_t rising, falling;
  bool changed;
};

// Writing the value a net already has counts nothing; each real change adds to the rising or
// falling count; a stuck net refuses writes without counting; stick_net sets a value uncounted.
// Nets 0 and 1 start stuck at 0 and 1, and clear_nets zeroes values and counters, unsticks every
// net and sticks the two constants again.
TEST(NetStoreTest, WriteRule) {
  const WriteCase cases[] = {
      {"fresh", [](NetStore&) {}, 5, 0, 0, 0, false},
      {"write of the current value", [](NetStore& s) { s.set_net(5, 0); }, 5, 0, 0, 0, false},
      {"rise", [](NetStore& s) { s.set_net(5, 1); }, 5, 1, 1, 0, true},
      {"rise, fall, rise", [](NetStore& s) { s.set_net(5, 1); s.set_net(5, 0); s.set_net(5, 1); }, 5, 1, 2, 1, true},
      {"stuck net written", [](NetStore& s) { s.stick_net(5, 0); s.set_net(5, 1); }, 5, 0, 0, 0, false},
      {"stuck at 1 written 0", [](NetStore& s) { s.stick_net(5, 1); s.set_net(5, 0); }, 5, 1, 0, 0, false},
      {"stick is not counted", [](NetStore& s) { s.stick_net(5, 1); }, 5, 1, 0, 0, false},
      {"unstick keeps the value", [](NetStore& s) { s.stick_net(5, 1); s.unstick_net(5); }, 5, 1, 0, 0, false},
      {"write after unstick counts",
       [](NetStore& s) { s.stick_net(5, 1); s.unstick_net(5); s.set_net(5, 0); }, 5, 0, 0, 1, true},
      {"constant net 0 unprotected", [](NetStore& s) { s.unstick_net(0); s.set_net(0, 1); }, 0, 1, 1, 0, true},
      {"constant net 1 stuck", [](NetStore& s) { s.set_net(1, 0); }, 1, 1, 0, 0, false},
      {"clear restores the constants",
       [](NetStore& s) { s.unstick_net(1); s.set_net(1, 0); s.set_net(4, 1); s.clear_nets(); s.set_net(1, 0); }, 1, 1,
       0, 0, false},
      {"clear zeroes counters and values", [](NetStore& s) { s.set_net(4, 1); s.stick_net(4, 1); s.clear_nets(); }, 4,
       0, 0, 0, false},
      {"clear unsticks", [](NetStore& s) { s.stick_net(4, 1); s.clear_nets(); s.set_net(4, 1); }, 4, 1, 1, 0, true},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, so that no case sees another's writes.
    NetStore s = *NetStore::create(8);
    // Clearing first makes changed() answer for the case's own ops alone.
    s.clear_changed();
    c.ops(s);
    EXPECT_EQ(s.get_net(c.net), c.value);
    EXPECT_EQ(s.rising_count(c.net), c.rising);
    EXPECT_EQ(s.falling_count(c.net), c.falling);
    EXPECT_EQ(s.total_count(c.net), c.rising + c.falling);
    EXPECT_EQ(s.changed(), c.changed);
  }
}

// A new store has net 1 at 1, every other net at 0, only nets 0 and 1 stuck, no counts and changed
// false; clear_nets after writes returns to that same state.
TEST(NetStoreTest, CreationAndClearing) {
  NetStore s = *NetStore::create(6);
  EXPECT_EQ(s.num_nets(), 6u);
  EXPECT_FALSE(s.changed());
  for (NetId n = 0; n < 6; ++n) {
    EXPECT_EQ(s.get_net(n), n == 1 ? 1 : 0) << n;
    EXPECT_EQ(s.is_stuck(n), n < 2) << n;
    EXPECT_EQ(s.total_count(n), 0u) << n;
  }
  for (NetId n = 2; n < 6; ++n) s.set_net(n, 1);
  s.clear_nets();
  EXPECT_FALSE(s.changed());
  for (NetId n = 0; n < 6; ++n) {
    EXPECT_EQ(s.get_net(n), n == 1 ? 1 : 0) << n;
    EXPECT_EQ(s.total_count(n), 0u) << n;
  }
}

// Fewer than two nets leaves no room for the constants; any index at num_nets or above throws
// InternalFailure, and the failing calls leave changed() false.
TEST(NetStoreTest, OutOfRangeFailsBeforeAnyWrite) {
  EXPECT_THROW(NetStore::create(1), InternalFailure);
  EXPECT_THROW(NetStore::create(0), InternalFailure);
  NetStore s = *NetStore::create(4);
  s.clear_changed();
  EXPECT_THROW(s.set_net(4, 1), InternalFailure);
  EXPECT_THROW(s.get_net(4), InternalFailure);
  EXPECT_THROW(s.stick_net(7, 1), InternalFailure);
  EXPECT_THROW(s.unstick_net(4), InternalFailure);
  EXPECT_THROW((void)s.total_count(4), InternalFailure);
  EXPECT_FALSE(s.changed());
}

// value_at_pass_start answers as of the last begin_pass: net 2 is set to 1, the pass starts, then
// net 2 goes 0, 1, 0, yet reads 1 until the next begin_pass makes it 0.
TEST(NetStoreTest, ValueAtPassStartIgnoresWritesOfThePass) {
  NetStore s = *NetStore::create(4);
  s.set_net(2, 1);  // before any pass: part of the first pass's start
  s.begin_pass();
  EXPECT_EQ(s.value_at_pass_start(2), 1);
  s.set_net(2, 0);
  s.set_net(2, 1);
  s.set_net(2, 0);
  s.set_net(3, 1);
  EXPECT_EQ(s.value_at_pass_start(2), 1);
  EXPECT_EQ(s.value_at_pass_start(3), 0);
  EXPECT_EQ(s.value(3), 1);
  s.begin_pass();
  EXPECT_EQ(s.value_at_pass_start(2), 0);
  EXPECT_EQ(s.value_at_pass_start(3), 1);
  // A stuck net's refused write leaves its pass-start value alone.
  s.stick_net(3, 1);
  s.set_net(3, 0);
  EXPECT_EQ(s.value_at_pass_start(3), 1);
  // Clearing starts afresh.
  s.set_net(2, 1);
  // clear_nets zeroes the values, and begin_pass then takes those zeros as the new start.
  s.clear_nets();
  s.begin_pass();
  EXPECT_EQ(s.value_at_pass_start(2), 0);
}

}  // namespace
}  // namespace tesvori
