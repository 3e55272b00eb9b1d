// cell_constructor_test.cpp: the constructor contract of the single-bit kinds (required
// and optional ports, lookup order, first bits), the flat inputs' order and repeats, the
// debug switch and the connection dump.
#include "core/cell/cell_constructor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/internal_failure.h"

namespace tesvori {
namespace {

// Sets or unsets TESVORI_DEBUG for one scope.
class DebugEnv {
 public:
  // Saves the variable's current value before changing it, so the destructor can put it back;
  // nullptr unsets the variable, while any other pointer sets it, including to the empty string.
  explicit DebugEnv(const char* value) {
    if (const char* old = std::getenv("TESVORI_DEBUG")) saved_ = old;
    if (value)
      setenv("TESVORI_DEBUG", value, 1);
    else
      unsetenv("TESVORI_DEBUG");
  }
  // Restores the variable as it was before this scope, so later tests see the original setting
  // whatever this scope did.
  ~DebugEnv() {
    if (saved_)
      setenv("TESVORI_DEBUG", saved_->c_str(), 1);
    else
      unsetenv("TESVORI_DEBUG");
  }

 private:
  // Empty when the variable was unset at construction. The destructor uses this to tell "unset"
  // apart from "set to the empty string".
  std::optional<std::string> saved_;
};

// Builds through the registry; gives the cell, or the InternalFailure text.
struct Built {
  // Filled only when the constructor returned ok. When it threw, this stays empty and failure
  // holds the text.
  std::optional<SimCell> cell;
  std::string failure;
};

// Builds one cell through the registry's constructor for the type name. debug_enabled() is read at
// call time, so the DebugEnv in force decides whether the connection dump prints. An
// InternalFailure is caught and its text kept rather than failing the test.
Built construct(const char* type, const ConnectionMap& conns, const ParameterMap& params = {}) {
  // A fresh pool per construction, so no case sees pool contents left by another.
  CellPool pool;
  CellConstructor ctor = lookup_cell_constructor(type);
  EXPECT_NE(ctor, nullptr) << type;
  Built b;
  try {
    auto r = ctor(CellInputs{CellConnections(conns), CellParameters(params), nullptr, pool, debug_enabled()});
    EXPECT_TRUE(r.ok());
    if (r.ok()) b.cell = *r;
  } catch (const InternalFailure& e) {
    b.failure = e.what();
  }
  return b;
}

// Captures standard output around one construction and returns it, so the connection dump, if any,
// can be compared as text; the built cell and any failure are dropped.
std::string captured_dump(const char* type, const ConnectionMap& conns) {
  testing::internal::CaptureStdout();
  construct(type, conns);
  return testing::internal::GetCapturedStdout();
}

// Prefix of the text for a required port absent from the map. The cases append the port name and a
// closing backquote, e.g. kMissing + "A`" when A is not there.
constexpr const char* kMissing = "no entry found for key `";
// Text for a port that is present but has no nets, i.e. its first bit is taken from an empty list.
constexpr const char* kEmpty = "index out of bounds: the len is 0 but the index is 0";

struct ConstructCase {
  const char* type;
  ConnectionMap conns;
  // Slots past this list are expected to be 0 up to slot 9; e.g. {5, 6, 0} means the optional Y
  // was absent.
  std::vector<NetId> fields;  // slots[0..n) when built
  std::string failure;        // when not: the failure text
};

// The table shows several rules. Only a port's first net is kept (A {5, 9} gives 5), and unknown
// ports such as CLK on a NAND are ignored. Lookup is case-sensitive: "y" does not stand for Y, so
// B becomes the first missing port.
TEST(CellConstructorTest, PortsAndFields) {
  const ConstructCase cases[] = {
      {"NAND2x1_ASAP7_75t_R", {{"A", {5, 9}}, {"B", {6}}, {"Y", {7}}}, {5, 6, 7}, ""},
      {"NAND2xp33_ASAP7_75t_R", {{"A", {5}}, {"B", {6}}, {"Y", {7}}, {"CLK", {8}}}, {5, 6, 7}, ""},
      {"NAND2xp5_ASAP7_75t_R", {{"A", {5}}, {"B", {6}}}, {5, 6, 0}, ""},
      {"NAND2xp5_ASAP7_75t_R", {{"A", {5}}, {"B", {6}}, {"Y", {}}}, {}, kEmpty},
      {"NAND2xp5_ASAP7_75t_R", {{"A", {5}}, {"B", {}}, {"Y", {7}}}, {}, kEmpty},
      // Y is looked up first, then the inputs in pin order.
      {"NAND2xp5_ASAP7_75t_R", {{"Y", {}}}, {}, kEmpty},
      {"NAND2xp5_ASAP7_75t_R", {}, {}, std::string(kMissing) + "A`"},
      {"NAND2xp5_ASAP7_75t_R", {{"A", {5}}, {"y", {7}}}, {}, std::string(kMissing) + "B`"},
      {"OA31x2_ASAP7_75t_R", {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B", {5}}, {"Y", {6}}}, {},
       std::string(kMissing) + "B1`"},
      {"OA31x2_ASAP7_75t_R", {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B1", {5}}, {"Y", {6}}}, {2, 3, 4, 5, 6}, ""},
      {"OAI31xp33_ASAP7_75t_R", {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B", {5}}, {"Y", {6}}}, {2, 3, 4, 5, 6}, ""},
      {"AO331x1_ASAP7_75t_R",
       {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B1", {5}}, {"B2", {6}}, {"B3", {7}}, {"C", {8}}, {"Y", {9}}},
       {2, 3, 4, 5, 6, 7, 8, 9}, ""},
      {"AO331x1_ASAP7_75t_R",
       {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B1", {5}}, {"B2", {6}}, {"B3", {7}}, {"C1", {8}}, {"Y", {9}}}, {},
       std::string(kMissing) + "C`"},
      {"OAI311xp33_ASAP7_75t_R", {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B1", {5}}, {"C1", {6}}}, {2, 3, 4, 5, 6, 0}, ""},
      {"AOI333xp33_ASAP7_75t_R",
       {{"A1", {2}}, {"A2", {3}}, {"A3", {4}}, {"B1", {5}}, {"B2", {6}}, {"B3", {7}}, {"C1", {8}}, {"C2", {9}},
        {"C3", {10}}, {"Y", {11}}},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
      // The adders' outputs are required and looked up after the inputs, SN before CON.
      {"HAxp5_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"SN", {4}}}, {}, std::string(kMissing) + "CON`"},
      {"HAxp5_ASAP7_75t_R", {{"CON", {5}}}, {}, std::string(kMissing) + "A`"},
      {"HAxp5_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"SN", {4}}, {"CON", {5}}}, {2, 3, 4, 5}, ""},
      {"FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"CI", {4}}, {"CON", {6}}, {"SN", {5}}}, {2, 3, 4, 5, 6}, ""},
      {"FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"C", {4}}, {"CON", {6}}, {"SN", {5}}}, {},
       std::string(kMissing) + "CI`"},
      {"TIEHIx1_ASAP7_75t_R", {{"H", {8}}, {"A", {3}}}, {8}, ""},
      {"TIEHIx1_ASAP7_75t_R", {{"Y", {8}}}, {}, std::string(kMissing) + "H`"},
      {"TIELOx1_ASAP7_75t_R", {{"L", {8, 9}}}, {8}, ""},
      {"DFFHQNx1_ASAP7_75t_R", {{"CLK", {3}}, {"D", {4}}, {"QN", {5}}}, {3, 4, 5}, ""},
      {"DFFHQNx2_ASAP7_75t_R", {{"CLK", {3}}, {"D", {4}}}, {}, std::string(kMissing) + "QN`"},
      {"$_MUX_", {{"A", {2}}, {"B", {3}}, {"S", {9, 10}}, {"Y", {4}}}, {2, 3, 9, 4}, ""},
      {"$_AND_", {{"A", {2}}, {"B", {3}}}, {2, 3, 0}, ""},
      {"$_DFF_P_", {{"C", {5}}, {"D", {6}}, {"Q", {7}}}, {5, 6, 7}, ""},
      {"$_DFF_P_", {{"CLK", {5}}, {"D", {6}}, {"Q", {7}}}, {}, std::string(kMissing) + "C`"},
      {"$_SDFF_PP0_", {{"C", {5}}, {"R", {6}}, {"D", {7}}, {"Q", {8}}}, {5, 6, 7, 8}, ""},
      {"$_SDFF_PP0_", {{"C", {5}}, {"D", {7}}, {"Q", {8}}}, {}, std::string(kMissing) + "R`"},
  };
  for (const ConstructCase& c : cases) {
    std::string conns;
    // Joins the port names into the trace, so a failing case can be told apart from others of the
    // same type.
    for (const auto& [k, v] : c.conns) conns += k + " ";
    SCOPED_TRACE(std::string(c.type) + " with " + conns);
    // Every case gets the same parameters, which single-bit kinds don't use. This shows that stray
    // parameters neither change their fields nor make them fail.
    Built b = construct(c.type, c.conns, {{"WIDTH", 4}, {"CLK_POLARITY", 0}});
    // A failing case must yield no cell and exactly the expected text.
    if (!c.failure.empty()) {
      EXPECT_FALSE(b.cell.has_value());
      EXPECT_EQ(b.failure, c.failure);
      continue;
    }
    ASSERT_TRUE(b.cell.has_value()) << b.failure;
    // Checks all ten slots, so a kind that writes past its pins shows up as a nonzero field. For
    // example, NAND2 with fields {5, 6, 7} expects slots 3 to 9 to be 0.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(b.cell->slots[i], i < c.fields.size() ? c.fields[i] : 0) << "field " << i;
    // Every built case starts with zero state and without the range-check flag.
    EXPECT_EQ(b.cell->state, 0);
    EXPECT_EQ(b.cell->needs_range_check, 0);
  }
}

TEST(CellConstructorTest, GateFlipFlopsHaveFixedPositiveClock) {
  // CLK_POLARITY is 0, yet the flags say positive: the gate kind sets its clock polarity itself
  // and ignores the parameter.
  Built b = construct("$_DFF_P_", {{"C", {5}}, {"D", {6}}, {"Q", {7}}}, {{"CLK_POLARITY", 0}});
  ASSERT_TRUE(b.cell);
  EXPECT_EQ(b.cell->kind, CellKind::GateDffP);
  EXPECT_EQ(b.cell->flags, kFlagClkPolarity);
  EXPECT_EQ(b.cell->state, 0);
}

using PortList = std::vector<std::pair<std::string, std::vector<NetId>>>;

// Lists the ports in iteration order with copies of their nets. It also checks that find() on each
// name returns a view of the same storage as port(i), by comparing data pointers, not just values.
PortList ports_of(const CellConnections& c) {
  PortList out;
  for (size_t i = 0; i < c.size(); ++i) {
    auto [name, nets] = c.port(i);
    out.emplace_back(std::string(name), std::vector<NetId>(nets.begin(), nets.end()));
    auto found = c.find(name);
    EXPECT_TRUE(found && found->data() == nets.data()) << name;
  }
  return out;
}

TEST(CellConnectionsTest, ByteOrderAndRepeatedNames) {
  struct Case {
    const char* what;
    PortList inserts, expected;
  };
  // Forty ports, named p99 down to p60, with 1, 8, …, 274 distinct nets each. They are inserted in
  // descending name order, so each is prepended to the expected list to get ascending order. Every
  // name has two digits, so byte order matches numeric order.
  PortList wide, wide_sorted;
  for (int i = 0; i < 40; ++i) {
    std::vector<NetId> nets(1 + i * 7);
    for (size_t k = 0; k < nets.size(); ++k) nets[k] = NetId(i * 1000 + k);
    wide.emplace_back(std::string("p").append(std::to_string(99 - i)), nets);
    wide_sorted.insert(wide_sorted.begin(), wide.back());
  }
  // Ordering is by bytes: the empty name comes first, a prefix before its extensions, and bytes
  // from 0x80 after ASCII. A repeated name keeps its first place but takes the last nets, even an
  // empty list.
  const Case cases[] = {
      {"out of order", {{"Y", {4}}, {"B", {3}}, {"A", {2}}}, {{"A", {2}}, {"B", {3}}, {"Y", {4}}}},
      {"a prefix first", {{"AB", {1}}, {"A", {2}}, {"", {}}}, {{"", {}}, {"A", {2}}, {"AB", {1}}}},
      {"bytes from 0x80 after ASCII", {{"\xc3\xa9", {5}}, {"z", {6}}}, {{"z", {6}}, {"\xc3\xa9", {5}}}},
      {"a repeat keeps its place and takes the last nets",
       {{"A", {2}}, {"B", {3}}, {"A", {7, 8}}, {"B", {}}},
       {{"A", {7, 8}}, {"B", {}}}},
      {"nets kept while the buffer grows", wide, wide_sorted},
  };
  // One object is reused with clear() between cases, so anything left over from a previous case
  // would show up in the next.
  CellConnections reused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reused.clear();
    for (const auto& [name, nets] : c.inserts) reused.insert_or_assign(name, nets);
    EXPECT_EQ(ports_of(reused), c.expected);
    // A name never inserted is reported absent.
    EXPECT_FALSE(reused.find("none"));
  }
}

TEST(CellConnectionsTest, Rename) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> renames;
    PortList expected;
  };
  // Renamed from A:[2], B:[3], C:[4].
  const Case cases[] = {
      {"order follows the new names", {{"A", "Z"}, {"B", "Y"}, {"C", "X"}}, {{"X", {4}}, {"Y", {3}}, {"Z", {2}}}},
      {"two alike: the later old name wins", {{"A", "Q"}, {"B", "P"}, {"C", "Q"}}, {{"P", {3}}, {"Q", {4}}}},
      {"a swap", {{"A", "B"}, {"B", "A"}, {"C", "C"}}, {{"A", {3}}, {"B", {2}}, {"C", {4}}}},
  };
  CellConnections reused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reused.clear();
    // Each case starts from C, A and B inserted out of order, so the resulting order comes only
    // from the new names. When two old names map to one new name, the later old name in sorted
    // order wins: C's [4] goes to Q, not A's [2].
    const std::vector<NetId> a{2}, b{3}, cc{4};
    reused.insert_or_assign("C", cc);
    reused.insert_or_assign("A", a);
    reused.insert_or_assign("B", b);
    std::map<std::string, std::string, std::less<>> map(c.renames.begin(), c.renames.end());
    // find(old)->second needs every old name in the map; each case lists all three.
    reused.rename([&](std::string_view old) -> std::string_view { return map.find(old)->second; });
    EXPECT_EQ(ports_of(reused), c.expected);
  }
}

TEST(CellParametersTest, RepeatedNameTakesTheLastValue) {
  const ParameterMap map{{"A", 1}, {"B", 2}};
  CellParameters p(map);
  // Assigning to an existing name replaces its value in place; B keeps 2.
  p.insert_or_assign("A", 7);
  ASSERT_TRUE(p.find("A") && p.find("B"));
  EXPECT_EQ(*p.find("A"), 7u);
  EXPECT_EQ(*p.find("B"), 2u);
  // find() gives nullptr for an absent name, and after clear() for every name.
  EXPECT_EQ(p.find("C"), nullptr);
  p.clear();
  EXPECT_EQ(p.find("A"), nullptr);
}

// Unset means off. Any value that is valid UTF-8 means on, even the empty string or "0", since the
// content is not interpreted. A value that is not valid UTF-8 means off.
TEST(CellConstructorTest, DebugSwitch) {
  {
    DebugEnv env(nullptr);
    EXPECT_FALSE(debug_enabled());
  }
  {
    DebugEnv env("");
    EXPECT_TRUE(debug_enabled());
  }
  {
    DebugEnv env("0");
    EXPECT_TRUE(debug_enabled());
  }
  {
    DebugEnv env("\xff");
    EXPECT_FALSE(debug_enabled());
  }
  {
    DebugEnv env("caf\xc3\xa9");
    EXPECT_TRUE(debug_enabled());
  }
  {
    DebugEnv env("\xed\xa0\x80");  // an encoded surrogate is no valid UTF-8
    EXPECT_FALSE(debug_enabled());
  }
}

TEST(CellConstructorTest, ConnectionDump) {
  // In the expected dump, ports appear in order and each net sits on its own line with a trailing
  // comma. An empty list prints as [] on the port's line.
  const ConnectionMap nand = {{"A", {2, 3}}, {"B", {}}, {"Y", {4}}};
  const std::string nand_dump =
      "Parsing connections: {\n"
      "    \"A\": [\n"
      "        2,\n"
      "        3,\n"
      "    ],\n"
      "    \"B\": [],\n"
      "    \"Y\": [\n"
      "        4,\n"
      "    ],\n"
      "}\n";
  {
    DebugEnv env("");
    EXPECT_EQ(captured_dump("$_NAND_", nand), nand_dump);
    // The dump comes before the lookups, so a failing construction shows it too.
    EXPECT_EQ(captured_dump("NAND2x1_ASAP7_75t_R", nand), nand_dump);
    // An empty connection map prints as {} on the header line.
    EXPECT_EQ(captured_dump("$_AND_", {}), "Parsing connections: {}\n");
    EXPECT_EQ(captured_dump("HAxp5_ASAP7_75t_R", {{"q\"\\\t\n", {4294967295u}}, {"A\xcc\x81", {7}}}),
              "Parsing connections: {\n"
              "    \"A\\u{301}\": [\n"
              "        7,\n"
              "    ],\n"
              "    \"q\\\"\\\\\\t\\n\": [\n"
              "        4294967295,\n"
              "    ],\n"
              "}\n");
    // The flip-flops never dump.
    EXPECT_EQ(captured_dump("DFFHQNx1_ASAP7_75t_R", {{"CLK", {3}}, {"D", {4}}, {"QN", {5}}}), "");
    EXPECT_EQ(captured_dump("$_DFF_P_", {{"C", {3}}, {"D", {4}}, {"Q", {5}}}), "");
    EXPECT_EQ(captured_dump("$_SDFF_PP0_", {{"C", {3}}, {"D", {4}}, {"Q", {5}}, {"R", {6}}}), "");
  }
  {
    // With the variable unset, debug is off and construction prints nothing.
    DebugEnv env(nullptr);
    EXPECT_EQ(captured_dump("$_NAND_", nand), "");
  }
  {
    // A value that is not valid UTF-8 turns debug off, as DebugSwitch shows, so nothing prints.
    DebugEnv env("\xc3");
    EXPECT_EQ(captured_dump("$_NAND_", nand), "");
  }
}

}  // namespace
}  // namespace tesvori
