// cell_constructor_test.cpp: the constructor contract of the single-bit kinds (required
// and optional ports, lookup order, first bits), the debug switch and the connection
// dump.
#include "core/cell/cell_constructor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/internal_failure.h"

namespace tesvori {
namespace {

// Sets or unsets TESVORI_DEBUG for one scope.
class DebugEnv {
 public:
  explicit DebugEnv(const char* value) {
    if (const char* old = std::getenv("TESVORI_DEBUG")) saved_ = old;
    if (value)
      setenv("TESVORI_DEBUG", value, 1);
    else
      unsetenv("TESVORI_DEBUG");
  }
  ~DebugEnv() {
    if (saved_)
      setenv("TESVORI_DEBUG", saved_->c_str(), 1);
    else
      unsetenv("TESVORI_DEBUG");
  }

 private:
  std::optional<std::string> saved_;
};

// Builds through the registry; gives the cell, or the InternalFailure text.
struct Built {
  std::optional<SimCell> cell;
  std::string failure;
};

Built construct(const char* type, const ConnectionMap& conns, const ParameterMap& params = {}) {
  CellPool pool;
  CellConstructor ctor = lookup_cell_constructor(type);
  EXPECT_NE(ctor, nullptr) << type;
  Built b;
  try {
    auto r = ctor(CellInputs{conns, params, nullptr, pool});
    EXPECT_TRUE(r.ok());
    if (r.ok()) b.cell = *r;
  } catch (const InternalFailure& e) {
    b.failure = e.what();
  }
  return b;
}

std::string captured_dump(const char* type, const ConnectionMap& conns) {
  testing::internal::CaptureStdout();
  construct(type, conns);
  return testing::internal::GetCapturedStdout();
}

constexpr const char* kMissing = "no entry found for key `";
constexpr const char* kEmpty = "index out of bounds: the len is 0 but the index is 0";

struct ConstructCase {
  const char* type;
  ConnectionMap conns;
  std::vector<NetId> fields;  // f[0..n) when built
  std::string failure;        // when not: the failure text
};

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
    for (const auto& [k, v] : c.conns) conns += k + " ";
    SCOPED_TRACE(std::string(c.type) + " with " + conns);
    Built b = construct(c.type, c.conns, {{"WIDTH", 4}, {"CLK_POLARITY", 0}});
    if (!c.failure.empty()) {
      EXPECT_FALSE(b.cell.has_value());
      EXPECT_EQ(b.failure, c.failure);
      continue;
    }
    ASSERT_TRUE(b.cell.has_value()) << b.failure;
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(b.cell->f[i], i < c.fields.size() ? c.fields[i] : 0) << "field " << i;
    EXPECT_EQ(b.cell->state, 0);
    EXPECT_EQ(b.cell->checked, 0);
  }
}

TEST(CellConstructorTest, GateFlipFlopsHaveFixedPositiveClock) {
  Built b = construct("$_DFF_P_", {{"C", {5}}, {"D", {6}}, {"Q", {7}}}, {{"CLK_POLARITY", 0}});
  ASSERT_TRUE(b.cell);
  EXPECT_EQ(b.cell->kind, CellKind::GateDffP);
  EXPECT_EQ(b.cell->flags, kFlagClkPolarity);
  EXPECT_EQ(b.cell->state, 0);
}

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
    DebugEnv env(nullptr);
    EXPECT_EQ(captured_dump("$_NAND_", nand), "");
  }
  {
    DebugEnv env("\xc3");
    EXPECT_EQ(captured_dump("$_NAND_", nand), "");
  }
}

}  // namespace
}  // namespace tesvori
