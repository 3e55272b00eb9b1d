// ordered_map_test.cpp: first-appearance order and lookups, below and above the size
// at which the map starts indexing its keys, and its exact-size hand-over.
#include "core/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesvori {
namespace {

std::vector<std::string> keys(const OrderedMap<int>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k.str());
  return out;
}

TEST(OrderedMapTest, RepeatedKeysKeepFirstPositionAtEverySize) {
  for (int n : {1, 12, 13, 64, 1000, 5000}) {
    SCOPED_TRACE(n);
    OrderedMap<int> m;
    std::vector<std::string> expected;
    for (int i = 0; i < n; ++i) {
      m.insert_or_assign("k" + std::to_string(i), i);
      expected.push_back("k" + std::to_string(i));
      // Every third key comes again at once, and the first key again and again.
      if (i % 3 == 0) m.insert_or_assign("k" + std::to_string(i), -i);
      m.insert_or_assign("k0", i);
    }
    EXPECT_EQ(keys(m), expected);
    ASSERT_EQ(m.size(), static_cast<size_t>(n));
    for (int i = 1; i < n; ++i) {
      ASSERT_NE(m.find("k" + std::to_string(i)), nullptr);
      EXPECT_EQ(*m.find("k" + std::to_string(i)), i % 3 == 0 ? -i : i);
      EXPECT_EQ(m.index_of("k" + std::to_string(i)), i);
    }
    EXPECT_EQ(*m.find("k0"), n - 1);
    EXPECT_EQ(m.find("k"), nullptr);
    EXPECT_EQ(m.index_of("k" + std::to_string(n)), -1);
  }
}

TEST(OrderedMapTest, MoveExactIntoHandsOverEntriesAndEmpties) {
  for (int n : {0, 3, 12, 13, 100}) {
    SCOPED_TRACE(n);
    OrderedMap<int> scratch, out, expected;
    out.insert_or_assign("old", 1);
    for (int i = 0; i < n; ++i) {
      scratch.insert_or_assign(std::to_string(i), i);
      expected.insert_or_assign(std::to_string(i), i);
    }
    scratch.move_exact_into(out);
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(scratch.empty());
    if (n > 0) {
      EXPECT_EQ(*out.find(std::to_string(n - 1)), n - 1);
    }
    EXPECT_EQ(out.find("old"), nullptr);
    scratch.insert_or_assign("again", 2);  // the emptied map is usable
    EXPECT_EQ(*scratch.find("again"), 2);
  }
}

// Entries take their new places; lookups, and insertions after, find the moved keys.
TEST(OrderedMapTest, ReorderMovesEntriesAndKeepsLookups) {
  for (uint32_t n : {0u, 5u, 13u, 300u}) {  // below and above the size that gets an index
    SCOPED_TRACE(n);
    OrderedMap<int> map;
    for (uint32_t i = 0; i < n; ++i) map.insert_or_assign("k" + std::to_string(i), static_cast<int>(i));
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = (i * 7 + 3) % n;  // 7 is prime to every n here
    map.reorder(order);
    ASSERT_EQ(map.size(), n);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(map.at_index(i).first, "k" + std::to_string(order[i]));
      EXPECT_EQ(map.index_of("k" + std::to_string(order[i])), static_cast<int64_t>(i));
    }
    map.insert_or_assign("new", -2);
    EXPECT_EQ(map.size(), n + 1);
    EXPECT_EQ(*map.find("new"), -2);
    if (n == 0) continue;
    map.insert_or_assign("k0", -1);  // repeated: stays where it moved to
    EXPECT_EQ(map.size(), n + 1);
    EXPECT_EQ(map.at_index(static_cast<size_t>(map.index_of("k0"))).second, -1);
    EXPECT_EQ(map.at_index(static_cast<size_t>(map.index_of("k0"))).first, "k0");
  }
  OrderedMap<int> two;
  two.insert_or_assign("a", 1);
  two.insert_or_assign("b", 2);
  EXPECT_THROW(two.reorder(std::vector<uint32_t>{0}), std::invalid_argument);
}

// The ways of inserting that the reader uses give what insert_or_assign gives, below and
// above the size at which the index starts.
TEST(OrderedMapTest, InPlaceInsertsMatchInsertOrAssign) {
  for (int n : {1, 12, 13, 64, 1000}) {
    SCOPED_TRACE(n);
    OrderedMap<int> expected, absent, unsettled;
    for (int i = 0; i < n; ++i) {
      // Every fourth key is one met before.
      std::string key = "k" + std::to_string(i % 4 == 3 ? i / 2 : i);
      bool again = expected.contains(key);
      expected.insert_or_assign(key, i);
      if (!again) absent.emplace_absent(Text(key)) = i;
      unsettled.append_unsettled(Text(key)) = i;
    }
    unsettled.settle_appended();
    EXPECT_EQ(unsettled, expected);
    EXPECT_EQ(keys(absent), keys(expected));
    for (const auto& [key, value] : expected) {
      EXPECT_EQ(*unsettled.find(key), value);
      EXPECT_EQ(absent.index_of(key), expected.index_of(key));
      EXPECT_EQ(unsettled.index_of(key), expected.index_of(key));
    }
  }
}

// Copies share their entries until one changes; a change, through any non-const access,
// must never show in another copy.
TEST(OrderedMapTest, CopiesStayApartWhenOneChanges) {
  using Change = void (*)(OrderedMap<int>&);
  const std::pair<const char*, Change> changes[] = {
      {"insert", [](OrderedMap<int>& m) { m.insert_or_assign("new", 7); }},
      {"assign", [](OrderedMap<int>& m) { m.insert_or_assign("k1", 7); }},
      {"find", [](OrderedMap<int>& m) { *m.find("k1") = 7; }},
      {"at_index", [](OrderedMap<int>& m) { m.at_index(1).second = 7; }},
      {"iterate", [](OrderedMap<int>& m) { m.begin()[1].second = 7; }},
      {"clear", [](OrderedMap<int>& m) { m.clear(); }},
      {"move out", [](OrderedMap<int>& m) {
         OrderedMap<int> out;
         m.move_exact_into(out);
       }},
      {"reorder", [](OrderedMap<int>& m) {
         std::vector<uint32_t> order(m.size());
         for (uint32_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(order.size()) - 1 - i;
         m.reorder(order);
       }},
  };
  for (int n : {2, 13, 100}) {  // below and above the size that gets an index
    for (const auto& [what, change] : changes) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(n));
      OrderedMap<int> original;
      for (int i = 0; i < n; ++i) original.insert_or_assign(std::string("k").append(std::to_string(i)), i);
      OrderedMap<int> copy = original, second = original;
      change(copy);
      EXPECT_EQ(original, second);
      ASSERT_EQ(original.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) EXPECT_EQ(*original.find(std::string("k").append(std::to_string(i))), i);
      EXPECT_EQ(original.find("new"), nullptr);
      change(second);
      EXPECT_EQ(copy, second);  // the same change gives equal maps
    }
  }
}

}  // namespace
}  // namespace tesvori
