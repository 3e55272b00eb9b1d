// cell_registry_test.cpp: the load-time registration list and the name lookup.
#include "core/cell/cell_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/cell/single_bit_cell.h"
#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::build_cell;

// Every pin name any single-bit kind has, each on its own net, so that any single-bit
// constructor succeeds and its kind shows.
ConnectionMap all_pins() {
  // Gives each pin its own net, counting up from 2, so no two pins share one; the 25 names take
  // nets 2 through 26. Pins a kind does not use are ignored by its constructor.
  ConnectionMap m;
  NetId net = 2;
  for (const char* pin : {"A", "B", "C", "D", "E", "S", "R", "Q", "Y", "H", "L", "CI", "SN", "CON", "CLK", "QN",
                          "A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"})
    m[pin] = {net++};
  return m;
}

// Built once on first call and returned by reference, so both callers share one map.
const std::map<std::string, CellKind>& gate_names() {
  static const std::map<std::string, CellKind> names = {
      {"$_BUF_", CellKind::GateBuf},       {"$_NOT_", CellKind::GateNot},
      {"$_AND_", CellKind::GateAnd},       {"$_ANDNOT_", CellKind::GateAndnot},
      {"$_NAND_", CellKind::GateNand},     {"$_NOR_", CellKind::GateNor},
      {"$_OR_", CellKind::GateOr},         {"$_ORNOT_", CellKind::GateOrnot},
      {"$_XNOR_", CellKind::GateXnor},     {"$_XOR_", CellKind::GateXor},
      {"$_AOI3_", CellKind::GateAoi3},     {"$_MUX_", CellKind::GateMux},
      {"$_NMUX_", CellKind::GateNmux},     {"$_OAI3_", CellKind::GateOai3},
      {"$_DFF_P_", CellKind::GateDffP},    {"$_SDFF_PP0_", CellKind::GateSdffPp0},
  };
  return names;
}

// The single-bit names: the 172 standard-cell names of the table and the 16 gate names.
std::map<std::string, CellKind> single_bit_names() {
  // Starts from the 16 gate names and adds every alias of each standard-cell kind. emplace keeps
  // the first entry for a repeated name, so a duplicate alias would bring the count below 188 and
  // fail the size check.
  std::map<std::string, CellKind> names = gate_names();
  for (const SingleBitKindInfo& info : std_cell_kinds())
    for (size_t i = 0; i < info.name_count; ++i) names.emplace(info.names[i], info.kind);
  return names;
}

TEST(CellRegistryTest, RegistrationListHoldsEveryKindOnce) {
  const auto single_bit = single_bit_names();
  ASSERT_EQ(single_bit.size(), 188u);
  size_t records = 0, single_bit_records = 0;
  std::set<std::string> all_names, seen_single_bit;
  std::set<CellConstructor> constructors;
  size_t name_count = 0;
  // Walks the registration list from its head until next is null.
  for (const RegistrationNode* node = registration_list(); node; node = node->next) {
    ++records;
    const CellRegistration& r = *node->record;
    ASSERT_GE(r.name_count, 1u);
    ASSERT_LE(r.name_count, 21u);
    // insert().second is false when a constructor appears in two records.
    EXPECT_TRUE(constructors.insert(r.constructor).second) << r.names[0];
    // A record's first name decides whether the whole record counts as single-bit; the loop below
    // checks that every other name agrees.
    bool is_single_bit = single_bit.count(r.names[0]) > 0;
    single_bit_records += is_single_bit;
    for (size_t i = 0; i < r.name_count; ++i) {
      ++name_count;
      all_names.insert(r.names[i]);
      // A record is wholly single-bit or wholly word-level.
      EXPECT_EQ(single_bit.count(r.names[i]) > 0, is_single_bit) << r.names[i];
      if (is_single_bit) seen_single_bit.insert(r.names[i]);
    }
  }
  // 96 records carry all 188 single-bit names, so aliases share records.
  EXPECT_EQ(single_bit_records, 96u);
  EXPECT_EQ(seen_single_bit.size(), 188u);
  // The counts match only if no name appears twice anywhere, since the set drops repeats.
  EXPECT_EQ(name_count, all_names.size()) << "a name is registered twice";
  // The word-level kinds register from their own files; once any is there, all are.
  if (records > single_bit_records) {
    // Thirty word-level records (126 − 96) hold 31 names (219 − 188). That fits one record holding
    // two names, as $reduce_bool and $reduce_or sharing a constructor shows below.
    EXPECT_EQ(records, 126u);
    EXPECT_EQ(all_names.size(), 219u);
  }
}

TEST(CellRegistryTest, EveryNameGivesItsKind) {
  const ConnectionMap pins = all_pins();
  // Builds every name on the shared pin map and checks that the kind it reports matches the table.
  for (const auto& [name, kind] : single_bit_names()) {
    SCOPED_TRACE(name);
    ASSERT_NE(lookup_cell_constructor(name), nullptr);
    EXPECT_EQ(build_cell(name, pins).kind, kind);
  }
}

TEST(CellRegistryTest, NamesOfOneRecordShareTheConstructor) {
  for (const SingleBitKindInfo& info : std_cell_kinds()) {
    // Every alias of a standard-cell record resolves to the same constructor pointer, while
    // different kinds get different ones.
    CellConstructor first = lookup_cell_constructor(info.names[0]);
    for (size_t i = 1; i < info.name_count; ++i) EXPECT_EQ(lookup_cell_constructor(info.names[i]), first) << info.names[i];
  }
  EXPECT_NE(lookup_cell_constructor("NAND2x1_ASAP7_75t_R"), lookup_cell_constructor("NOR2x1_ASAP7_75t_R"));
}

// The kind list's cell types are the registered names: the gate kinds' as written above,
// and every word-level kind's under its own constructor.
TEST(CellRegistryTest, KindListTypesAreRegistered) {
  for (const auto& [name, kind] : gate_names()) {
    // Each gate kind lists exactly one cell type: its own name.
    auto types = cell_types(kind);
    ASSERT_EQ(types.size(), 1u) << name;
    EXPECT_EQ(std::string(types[0]), name);
  }
  std::set<CellConstructor> word_constructors;
  size_t word_kinds = 0;
  for (size_t k = 0; k < kCellKindCount; ++k) {
    // Standard-cell kinds list no types. Gate kinds were checked above and are skipped here.
    if (kCellFamily[k] != CellFamily::Word) {
      if (kCellFamily[k] == CellFamily::Std) {
        EXPECT_TRUE(cell_types(static_cast<CellKind>(k)).empty());
      }
      continue;
    }
    ++word_kinds;
    auto types = cell_types(static_cast<CellKind>(k));
    ASSERT_FALSE(types.empty()) << kCellKindName[k];
    CellConstructor first = lookup_cell_constructor(types[0]);
    ASSERT_NE(first, nullptr) << types[0];
    // No two word-level kinds share a constructor, yet all types of one kind resolve to the same
    // one.
    EXPECT_TRUE(word_constructors.insert(first).second) << types[0];
    for (const char* type : types) EXPECT_EQ(lookup_cell_constructor(type), first) << type;
  }
  EXPECT_EQ(word_kinds, 30u);
  EXPECT_EQ(lookup_cell_constructor("$reduce_bool"), lookup_cell_constructor("$reduce_or"));
}

TEST(CellRegistryTest, LookupIsExact) {
  // Case, surrounding spaces, truncation and the empty name all miss: matching is exact on the
  // bytes.
  for (const char* name : {"$ADD", " $add", "$add ", "$ad", "", "$_and_", "$_AND", "NAND2x1_ASAP7_75t_r",
                           "NAND2x1_ASAP7_75t_R ", "NAND2x1"})
    EXPECT_EQ(lookup_cell_constructor(name), nullptr) << '"' << name << '"';
  // A 7-byte view ending in a NUL byte also misses, so lookup compares the view's full length
  // rather than stopping at the NUL.
  EXPECT_EQ(lookup_cell_constructor(std::string_view("$_AND_\0", 7)), nullptr);
}

}  // namespace
}  // namespace tesvori
