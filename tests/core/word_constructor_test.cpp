// word_constructor_test.cpp: the word-level constructors: lookup order, signedness,
// the debug dump, the net lists in the pool and the reset value of $adffe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/word_flip_flops.h"
#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

// Keeps the cell with the pool its spans point into, because a slot's net list can only be read
// through that pool, as list() and the reset test do.
struct Built {
  CellPool pool;
  SimCell cell;
};

// Builds through the registry; InternalFailure propagates.
Built build(const std::string& type, const ConnectionMap& conn, const ParameterMap& params,
            const OrderedMap<AttributeVal>* raw = nullptr) {
  Built out;
  // Gives nullptr for any name not registered, which KindsAndNames relies on; the test then
  // records a failure and returns an empty Built instead of calling through null.
  CellConstructor ctor = lookup_cell_constructor(type);
  if (ctor == nullptr) {
    ADD_FAILURE() << "not registered: " << type;
    return out;
  }
  CellConnections flat_conn(conn);
  CellParameters flat_params(params);
  // The constructor writes the net lists into out.pool. The raw attributes may be null. The debug
  // flag is read at each build, so DebugDumpOfPrintingKinds can switch it through the environment
  // between calls.
  CellInputs in{flat_conn, flat_params, raw, out.pool, debug_enabled()};
  // A non-ok result fails the test and leaves the default cell. A thrown InternalFailure is not
  // caught here and reaches the caller.
  auto r = ctor(in);
  EXPECT_TRUE(r.ok());
  if (r.ok()) out.cell = r.value();
  return out;
}

// Returns the thrown message, or "" when construction throws nothing, including the case where it
// merely returns a non-ok result.
std::string failure_of(const std::string& type, const ConnectionMap& conn, const ParameterMap& params) {
  try {
    build(type, conn, params);
  } catch (const InternalFailure& e) {
    return e.what();
  }
  return "";
}

// Copies the net ids the slot's span names out of the pool, so they can be compared as a vector.
std::vector<uint32_t> list(const Built& b, int slot) {
  auto v = b.pool.view(b.cell.span(slot));
  return {v.begin(), v.end()};
}

// Gives A two nets, B one and Y three; it has no S, so it suits only kinds that read A, B and Y.
const ConnectionMap kAby = {{"A", {2, 3}}, {"B", {4}}, {"Y", {5, 6, 7}}};

TEST(WordConstructor, SignednessFromEitherParameter) {
  struct Case {
    const char* type;
    ParameterMap params;
    bool is_signed;
  };
  // Any nonzero A_SIGNED or B_SIGNED sets the flag, even 2 or 4294967295. The shifts read only
  // A_SIGNED, and the logic and reduction kinds read neither. $neg with no parameters is unsigned
  // rather than a failure.
  const Case cases[] = {
      {"$add", {}, false},
      {"$add", {{"A_SIGNED", 0}, {"B_SIGNED", 1}}, true},
      {"$add", {{"A_SIGNED", 2}}, true},
      {"$mul", {{"B_SIGNED", 4294967295u}}, true},
      {"$eq", {{"A_SIGNED", 0}, {"B_SIGNED", 0}}, false},
      {"$shl", {{"B_SIGNED", 1}}, false},  // the shifts read A_SIGNED only
      {"$shr", {{"A_SIGNED", 1}}, true},
      {"$neg", {}, false},
      {"$logic_not", {{"A_SIGNED", 1}}, false},  // the logic kinds read no parameter
      {"$reduce_and", {{"A_SIGNED", 1}}, false},
  };
  for (const Case& c : cases) {
    Built b = build(c.type, kAby, c.params);
    EXPECT_EQ((b.cell.flags & kFlagSigned) != 0, c.is_signed) << c.type;
  }
}

TEST(WordConstructor, KindsAndNames) {
  struct Case {
    const char* type;
    CellKind kind;
  };
  const Case cases[] = {
      {"$add", CellKind::Add},         {"$sub", CellKind::Sub},           {"$mul", CellKind::Mul},
      {"$div", CellKind::Div},         {"$mod", CellKind::Mod},           {"$eq", CellKind::Eq},
      {"$ne", CellKind::Ne},           {"$lt", CellKind::Lt},             {"$le", CellKind::Le},
      {"$gt", CellKind::Gt},           {"$ge", CellKind::Ge},             {"$and", CellKind::And},
      {"$or", CellKind::Or},           {"$xor", CellKind::Xor},           {"$shl", CellKind::Shl},
      {"$shr", CellKind::Shr},         {"$logic_and", CellKind::LogicAnd}, {"$logic_or", CellKind::LogicOr},
      {"$neg", CellKind::Neg},         {"$logic_not", CellKind::LogicNot}, {"$reduce_and", CellKind::ReduceAnd},
      {"$reduce_or", CellKind::ReduceOr}, {"$reduce_bool", CellKind::ReduceOr},
  };
  for (const Case& c : cases) {
    Built b = build(c.type, kAby, {});
    EXPECT_EQ(b.cell.kind, c.kind) << c.type;
  }
  EXPECT_EQ(lookup_cell_constructor("$reduce_or"), lookup_cell_constructor("$reduce_bool"));
  // Lookup is exact: case differs in "$ADD", and "$add " has a trailing space.
  for (const char* absent : {"$xnor", "$reduce_xor", "$sshr", "$pow", "$ADD", "$add "})
    EXPECT_EQ(lookup_cell_constructor(absent), nullptr) << absent;
}

TEST(WordConstructor, NetListsGoToThePoolUnchanged) {
  // A is descending, so it is not a run. B's 10..12 and Y's 20..23 ascend by one, so only their
  // run flags are set, while every list keeps its given order in the pool.
  Built b = build("$add", {{"A", {9, 8, 7, 6, 5, 4, 3, 2}}, {"B", {10, 11, 12}}, {"Y", {20, 21, 22, 23}}}, {});
  EXPECT_EQ(list(b, word::kSlotA), (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(list(b, word::kSlotB), (std::vector<uint32_t>{10, 11, 12}));
  EXPECT_EQ(list(b, word::kSlotY), (std::vector<uint32_t>{20, 21, 22, 23}));
  EXPECT_EQ(b.cell.flags & (word::kShapeRunA | word::kShapeRunB | word::kShapeRunY),
            word::kShapeRunB | word::kShapeRunY);
  // An empty A is accepted and stored as a zero-length span.
  Built e = build("$logic_not", {{"A", {}}, {"Y", {3}}}, {});
  EXPECT_EQ(e.cell.span(word::kSlotA).size, 0u);
}

TEST(WordConstructor, MuxTakesFirstSelectBit) {
  // $mux stores S[0], here net 7, directly in slot 6 and drops net 8. $pmux and $bmux keep slot 6
  // as a span, which may be empty.
  Built b = build("$mux", {{"A", {2}}, {"B", {3}}, {"S", {7, 8}}, {"Y", {4}}}, {});
  EXPECT_EQ(b.cell.slots[6], 7u);
  Built p = build("$pmux", {{"A", {2}}, {"B", {}}, {"S", {}}, {"Y", {4}}}, {});
  EXPECT_EQ(p.cell.span(6).size, 0u);
  Built m = build("$bmux", {{"A", {2}}, {"S", {}}, {"Y", {4}}}, {});
  EXPECT_EQ(m.cell.span(6).size, 0u);
}

// The first failing entry in lookup order (parameters, then ports) decides.
TEST(WordConstructor, RequiredEntries) {
  // Parameters come before ports: $pos with no connections fails on A_SIGNED, not A. The $adffe
  // cases fail on WIDTH or ARST_VALUE before any polarity is asked for. A $mux or $dff with an
  // empty S or CLK fails on taking bit 0, not on a missing key.
  const std::string missing = "no entry found for key `";
  struct Case {
    const char* type;
    ConnectionMap conn;
    ParameterMap params;
    std::string failure;
  };
  const ParameterMap ff = {{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}, {"EN_POLARITY", 1},
                           {"ARST_POLARITY", 1}, {"WIDTH", 1},        {"ARST_VALUE", 0}};
  const std::vector<Case> cases = {
      {"$add", {}, {}, missing + "A`"},
      {"$add", {{"A", {2}}, {"Y", {3}}}, {}, missing + "B`"},
      {"$not", kAby, {}, missing + "A_SIGNED`"},
      {"$pos", {}, {}, missing + "A_SIGNED`"},
      {"$neg", {{"A", {2}}, {"Y", {3}}}, {}, ""},
      {"$mux", {{"A", {2}}, {"B", {3}}, {"S", {}}, {"Y", {4}}}, {}, "index out of bounds: the len is 0 but the index is 0"},
      {"$mux", {{"A", {2}}, {"B", {3}}, {"Y", {4}}}, {}, missing + "S`"},
      {"$pmux", {{"B", {3}}, {"S", {}}, {"Y", {4}}}, {}, missing + "A`"},
      {"$bmux", {{"A", {3}}, {"Y", {4}}}, {}, missing + "S`"},
      {"$dff", {{"CLK", {4, 5}}, {"D", {2}}, {"Q", {3}}}, {}, missing + "CLK_POLARITY`"},
      {"$dff", {{"CLK", {}}, {"D", {2}}, {"Q", {3}}}, ff, "index out of bounds: the len is 0 but the index is 0"},
      {"$aldff",
       {{"CLK", {4}}, {"ALOAD", {5}}, {"AD", {2}}, {"D", {2}}, {"Q", {3}}},
       {{"CLK_POLARITY", 1}},
       missing + "ALOAD_POLARITY`"},
      {"$adffe", {}, {{"WIDTH", 1}}, missing + "ARST_VALUE`"},
      {"$adffe", {}, {{"ARST_VALUE", 1}}, missing + "WIDTH`"},
      {"$adffe", {{"CLK", {4}}, {"ARST", {5}}, {"D", {2}}, {"Q", {3}}}, ff, missing + "EN`"},
  };
  // Each case is a separate construction, so a failing case does not stop the later ones.
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.type, c.conn, c.params), c.failure) << c.type;
}

// Captures what a construction writes to file descriptor 1.
std::string dump_of(const std::string& type, const ConnectionMap& conn, const ParameterMap& params) {
  // Any throw is swallowed because the dump is written before the failing lookup; only the
  // captured text matters.
  testing::internal::CaptureStdout();
  try {
    build(type, conn, params);
  } catch (const InternalFailure&) {
  }
  return testing::internal::GetCapturedStdout();
}

TEST(WordConstructor, DebugDumpOfPrintingKinds) {
  // Even an empty value turns the dump on.
  setenv("TESVORI_DEBUG", "", 1);
  const ConnectionMap conn = {{"A", {2, 3}}, {"Y", {4}}};
  // Keys appear in map order, and each net is on its own indented line with a trailing comma.
  const std::string dump = "Parsing connections: {\n    \"A\": [\n        2,\n        3,\n    ],\n"
                           "    \"Y\": [\n        4,\n    ],\n}\n";
  for (const char* type : {"$add", "$sub", "$mul", "$div", "$mod", "$neg", "$eq", "$ne", "$lt", "$le", "$gt",
                           "$ge", "$and", "$or", "$xor", "$shl", "$shr", "$logic_and", "$logic_or",
                           "$logic_not", "$reduce_and", "$reduce_or", "$reduce_bool"}) {
    // Printed before any lookup, so also for a cell that then fails (these lack B).
    EXPECT_EQ(dump_of(type, conn, {}), dump) << type;
  }
  // Supplies every parameter these kinds ask for, so only ports can be missing. Either way, these
  // kinds print nothing with debug on.
  const ParameterMap all = {{"A_SIGNED", 0},    {"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}, {"EN_POLARITY", 1},
                            {"ARST_POLARITY", 1}, {"WIDTH", 1},      {"ARST_VALUE", 0}};
  for (const char* type : {"$mux", "$pmux", "$bmux", "$not", "$pos", "$dff", "$aldff", "$adffe"})
    EXPECT_EQ(dump_of(type, conn, all), "") << type;
  unsetenv("TESVORI_DEBUG");
  // Once the variable is unset, even the printing kinds stay silent.
  EXPECT_EQ(dump_of("$add", conn, {}), "");
}

// ---- $adffe's reset value ----

struct ResetCase {
  const char* label;
  // Left out when the netlist has no ARST_VALUE entry, so the raw map stays empty.
  std::optional<AttributeVal> raw;  // ARST_VALUE as the netlist gives it
  // Empty when the 32-bit conversion gave nothing, as for 64 ones or "1x0z1".
  std::optional<uint32_t> converted;  // ... and as the 32-bit conversion gives it
  uint32_t width;
  size_t q_bits;
  const char* reset_bits;  // what a reset writes into Q, bit 0 first
  // Can be fewer than the written bits. For example, with WIDTH 40 and value 5 the record keeps 32
  // bits, and the remaining eight reset bits come out 0.
  size_t kept_bits;        // how many reset bits the record keeps
};

// The Q nets start at 10, above CLK 2, ARST 3, EN 4 and D 5, so a store of 10 + q_bits nets holds
// every net.
Built build_adffe(const ResetCase& c) {
  OrderedMap<AttributeVal> raw;
  if (c.raw) raw.insert_or_assign("ARST_VALUE", *c.raw);
  ParameterMap params = {{"WIDTH", c.width}, {"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}};
  if (c.converted) params["ARST_VALUE"] = *c.converted;
  std::vector<NetId> q;
  for (size_t i = 0; i < c.q_bits; ++i) q.push_back(static_cast<NetId>(10 + i));
  return build("$adffe", {{"CLK", {2}}, {"ARST", {3}}, {"EN", {4}}, {"D", {5}}, {"Q", q}}, params, &raw);
}

TEST(WordConstructor, AdffeResetValue) {
  // Worked example: 11 is 1011 in binary, and written bit 0 first at WIDTH 4 it becomes "1101".
  // For "cut by |Q|", WIDTH 33 with two Q nets gives two reset bits. For "plus sign", the text is
  // no bit pattern, so the converted 5 is used.
  const std::string ones64(64, '1');
  const ResetCase cases[] = {
      {"number", AttributeVal::make_number(11), 11, 4, 4, "1101", 4},
      {"number cut by WIDTH", AttributeVal::make_number(15), 15, 3, 4, "111", 3},
      {"WIDTH 0", AttributeVal::make_number(15), 15, 0, 4, "", 0},
      {"WIDTH beyond 32", AttributeVal::make_number(5), 5, 40, 40, "1010000000000000000000000000000000000000", 32},
      {"cut by |Q|", AttributeVal::make_number(0xFFFFFFFF), 0xFFFFFFFF, 33, 2, "11", 2},
      {"64 ones as text", AttributeVal::make_string(ones64), std::nullopt, 64, 64, nullptr, 64},
      {"x and z reset to 0", AttributeVal::make_string("1x0z1"), std::nullopt, 5, 5, "10001", 5},
      {"text shorter than WIDTH", AttributeVal::make_string("11"), 3, 4, 4, "1100", 2},
      {"empty text", AttributeVal::make_string(""), 0, 3, 3, "000", 0},
      {"plus sign: the converted value", AttributeVal::make_string("+101"), 5, 3, 3, "101", 3},
      {"no raw parameters", std::nullopt, 6, 3, 3, "011", 3},
      {"huge WIDTH, small Q", AttributeVal::make_string(ones64), std::nullopt, 0xFFFFFFFF, 3, "111", 3},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.label);
    Built b = build_adffe(c);
    // A null reset_bits stands for the 64 ones of the text case, too long to write out.
    std::string expect = c.reset_bits ? c.reset_bits : std::string(64, '1');
    // The reset count is the number of Q bits a reset writes, the smaller of WIDTH and |Q| in
    // these cases.
    EXPECT_EQ(b.cell.slots[word::kSlotResetCount], expect.size());
    EXPECT_EQ(b.cell.span(word::kSlotResetBits).size, c.kept_bits);
    // Evaluate a reset: ARST rises with Q all 0 (bit 0 of the text is its last digit).
    CellBench bench;
    // Copies the pool along with the cell, since the cell's spans index into it.
    bench.pool = b.pool;
    bench.cell = b.cell;
    bench.store = NetStore::create(10 + c.q_bits).value();
    // Only ARST is raised. Q starts at 0, so every 1 read back was written by the reset.
    bench.store.set_net(3, 1);
    bench.eval();
    std::string got;
    // Reads Q from bit 0 upward, the same order as reset_bits.
    for (size_t i = 0; i < expect.size(); ++i) got += static_cast<char>('0' + bench.store.get_net(10 + i));
    EXPECT_EQ(got, expect);
  }
}

TEST(WordConstructor, AdffeWithoutResetValueFails) {
  // A text the conversion dropped and that is no bit pattern either, or no entry at all.
  for (std::optional<AttributeVal> raw : {std::optional<AttributeVal>(AttributeVal::make_string("abc")),
                                          std::optional<AttributeVal>()}) {
    // Both cases lack a converted value. "abc" is not a bit pattern either, and the second has no
    // raw entry at all, so construction must throw.
    ResetCase c{"", raw, std::nullopt, 4, 4, "", 0};
    EXPECT_THROW(build_adffe(c), InternalFailure);
  }
}

}  // namespace
}  // namespace tesvori
