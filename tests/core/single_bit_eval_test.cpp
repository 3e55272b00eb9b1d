// single_bit_eval_test.cpp: the 93 single-bit combinational kinds evaluated by the pass,
// against their formulas and against the ASAP7 cell models; reads before writes; the
// checked path of cells with nets outside the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/internal_failure.h"
#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::Bench;
using testing_support::build_cell;

using Formula = unsigned (*)(const unsigned* v);  // bit k of the result: output k

struct FunctionCase {
  const char* type;
  std::vector<const char*> inputs;
  std::vector<const char*> outputs;
  Formula formula;
};

unsigned maj(unsigned a, unsigned b, unsigned c) { return (a & b) | (a & c) | (b & c); }

// The formulas as the cells' documentation writes them, inputs in pin order.
#define F(expr) [](const unsigned* v) -> unsigned { return (expr) & 1; }
#define F2(sn, con) [](const unsigned* v) -> unsigned { return ((sn) & 1) | (((con) & 1) << 1); }
const std::vector<FunctionCase>& function_cases() {
  static const std::vector<FunctionCase> cases = {
      {"BUFx2_ASAP7_75t_R", {"A"}, {"Y"}, F(v[0])},
      {"INVx1_ASAP7_75t_R", {"A"}, {"Y"}, F(!v[0])},
      {"AND2x2_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(v[0] & v[1])},
      {"AND3x1_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(v[0] & v[1] & v[2])},
      {"AND4x1_ASAP7_75t_R", {"A", "B", "C", "D"}, {"Y"}, F(v[0] & v[1] & v[2] & v[3])},
      {"AND5x1_ASAP7_75t_R", {"A", "B", "C", "D", "E"}, {"Y"}, F(v[0] & v[1] & v[2] & v[3] & v[4])},
      {"FAx1_ASAP7_75t_R", {"A", "B", "CI"}, {"SN", "CON"}, F2(!(v[0] ^ v[1] ^ v[2]), !maj(v[0], v[1], v[2]))},
      {"HAxp5_ASAP7_75t_R", {"A", "B"}, {"SN", "CON"}, F2(!(v[0] ^ v[1]), !(v[0] & v[1]))},
      {"MAJIxp5_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(!maj(v[0], v[1], v[2]))},
      {"MAJx2_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(maj(v[0], v[1], v[2]))},
      {"NAND2x1_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(!(v[0] & v[1]))},
      {"NAND3x1_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(!(v[0] & v[1] & v[2]))},
      {"NAND4xp25_ASAP7_75t_R", {"A", "B", "C", "D"}, {"Y"}, F(!(v[0] & v[1] & v[2] & v[3]))},
      {"NAND5xp2_ASAP7_75t_R", {"A", "B", "C", "D", "E"}, {"Y"}, F(!(v[0] & v[1] & v[2] & v[3] & v[4]))},
      {"NOR2x1_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(!(v[0] | v[1]))},
      {"NOR3x1_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(!(v[0] | v[1] | v[2]))},
      {"NOR4xp25_ASAP7_75t_R", {"A", "B", "C", "D"}, {"Y"}, F(!(v[0] | v[1] | v[2] | v[3]))},
      {"NOR5xp2_ASAP7_75t_R", {"A", "B", "C", "D", "E"}, {"Y"}, F(!(v[0] | v[1] | v[2] | v[3] | v[4]))},
      {"OR2x2_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(v[0] | v[1])},
      {"OR3x1_ASAP7_75t_R", {"A", "B", "C"}, {"Y"}, F(v[0] | v[1] | v[2])},
      {"OR4x1_ASAP7_75t_R", {"A", "B", "C", "D"}, {"Y"}, F(v[0] | v[1] | v[2] | v[3])},
      {"OR5x1_ASAP7_75t_R", {"A", "B", "C", "D", "E"}, {"Y"}, F(v[0] | v[1] | v[2] | v[3] | v[4])},
      {"TIEHIx1_ASAP7_75t_R", {}, {"H"}, F(1)},
      {"TIELOx1_ASAP7_75t_R", {}, {"L"}, F(0)},
      {"XNOR2x1_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(!(v[0] ^ v[1]))},
      {"XOR2x1_ASAP7_75t_R", {"A", "B"}, {"Y"}, F(v[0] ^ v[1])},
      {"O2A1O1Ixp33_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F(!(((v[0] | v[1]) & v[2]) | v[3]))},
      {"OA211x2_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F((v[0] | v[1]) & v[2] & v[3])},
      {"OA21x2_ASAP7_75t_R", {"A1", "A2", "B"}, {"Y"}, F((v[0] | v[1]) & v[2])},
      {"OA221x2_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C"}, {"Y"}, F((v[0] | v[1]) & (v[2] | v[3]) & v[4])},
      {"OA222x2_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C1", "C2"}, {"Y"},
       F((v[0] | v[1]) & (v[2] | v[3]) & (v[4] | v[5]))},
      {"OA22x2_ASAP7_75t_R", {"A1", "A2", "B1", "B2"}, {"Y"}, F((v[0] | v[1]) & (v[2] | v[3]))},
      {"OA31x2_ASAP7_75t_R", {"A1", "A2", "A3", "B1"}, {"Y"}, F((v[0] | v[1] | v[2]) & v[3])},
      {"OA331x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1"}, {"Y"},
       F((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & v[6])},
      {"OA332x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2"}, {"Y"},
       F((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & (v[6] | v[7]))},
      {"OA333x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}, {"Y"},
       F((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & (v[6] | v[7] | v[8]))},
      {"OA33x2_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3"}, {"Y"},
       F((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]))},
      {"OAI211xp5_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F(!((v[0] | v[1]) & v[2] & v[3]))},
      {"OAI21x1_ASAP7_75t_R", {"A1", "A2", "B"}, {"Y"}, F(!((v[0] | v[1]) & v[2]))},
      {"OAI221xp5_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C"}, {"Y"}, F(!((v[0] | v[1]) & (v[2] | v[3]) & v[4]))},
      {"OAI222xp33_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C1", "C2"}, {"Y"},
       F(!((v[0] | v[1]) & (v[2] | v[3]) & (v[4] | v[5])))},
      {"OAI22x1_ASAP7_75t_R", {"A1", "A2", "B1", "B2"}, {"Y"}, F(!((v[0] | v[1]) & (v[2] | v[3])))},
      {"OAI311xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "C1"}, {"Y"}, F(!((v[0] | v[1] | v[2]) & v[3] & v[4]))},
      {"OAI31xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B"}, {"Y"}, F(!((v[0] | v[1] | v[2]) & v[3]))},
      {"OAI321xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "C"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4]) & v[5]))},
      {"OAI322xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "C1", "C2"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4]) & (v[5] | v[6])))},
      {"OAI32xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2"}, {"Y"}, F(!((v[0] | v[1] | v[2]) & (v[3] | v[4])))},
      {"OAI331xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & v[6]))},
      {"OAI332xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & (v[6] | v[7])))},
      {"OAI333xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5]) & (v[6] | v[7] | v[8])))},
      {"OAI33xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3"}, {"Y"},
       F(!((v[0] | v[1] | v[2]) & (v[3] | v[4] | v[5])))},
      {"A2O1A1Ixp33_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F(!(((v[0] & v[1]) | v[2]) & v[3]))},
      {"A2O1A1O1Ixp25_ASAP7_75t_R", {"A1", "A2", "B", "C", "D"}, {"Y"},
       F(!((((v[0] & v[1]) | v[2]) & v[3]) | v[4]))},
      {"AO211x2_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F((v[0] & v[1]) | v[2] | v[3])},
      {"AO21x1_ASAP7_75t_R", {"A1", "A2", "B"}, {"Y"}, F((v[0] & v[1]) | v[2])},
      {"AO221x1_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C"}, {"Y"}, F((v[0] & v[1]) | (v[2] & v[3]) | v[4])},
      {"AO222x2_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C1", "C2"}, {"Y"},
       F((v[0] & v[1]) | (v[2] & v[3]) | (v[4] & v[5]))},
      {"AO22x1_ASAP7_75t_R", {"A1", "A2", "B1", "B2"}, {"Y"}, F((v[0] & v[1]) | (v[2] & v[3]))},
      {"AO31x2_ASAP7_75t_R", {"A1", "A2", "A3", "B"}, {"Y"}, F((v[0] & v[1] & v[2]) | v[3])},
      {"AO322x2_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "C1", "C2"}, {"Y"},
       F((v[0] & v[1] & v[2]) | (v[3] & v[4]) | (v[5] & v[6]))},
      {"AO32x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2"}, {"Y"}, F((v[0] & v[1] & v[2]) | (v[3] & v[4]))},
      {"AO331x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C"}, {"Y"},
       F((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | v[6])},
      {"AO332x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2"}, {"Y"},
       F((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | (v[6] & v[7]))},
      {"AO333x1_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}, {"Y"},
       F((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | (v[6] & v[7] & v[8]))},
      {"AO33x2_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3"}, {"Y"},
       F((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]))},
      {"AOI211x1_ASAP7_75t_R", {"A1", "A2", "B", "C"}, {"Y"}, F(!((v[0] & v[1]) | v[2] | v[3]))},
      {"AOI21x1_ASAP7_75t_R", {"A1", "A2", "B"}, {"Y"}, F(!((v[0] & v[1]) | v[2]))},
      {"AOI221x1_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C"}, {"Y"}, F(!((v[0] & v[1]) | (v[2] & v[3]) | v[4]))},
      {"AOI222xp33_ASAP7_75t_R", {"A1", "A2", "B1", "B2", "C1", "C2"}, {"Y"},
       F(!((v[0] & v[1]) | (v[2] & v[3]) | (v[4] & v[5])))},
      {"AOI22x1_ASAP7_75t_R", {"A1", "A2", "B1", "B2"}, {"Y"}, F(!((v[0] & v[1]) | (v[2] & v[3])))},
      {"AOI311xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B", "C"}, {"Y"}, F(!((v[0] & v[1] & v[2]) | v[3] | v[4]))},
      {"AOI31xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B"}, {"Y"}, F(!((v[0] & v[1] & v[2]) | v[3]))},
      {"AOI321xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "C"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4]) | v[5]))},
      {"AOI322xp5_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "C1", "C2"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4]) | (v[5] & v[6])))},
      {"AOI32xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2"}, {"Y"}, F(!((v[0] & v[1] & v[2]) | (v[3] & v[4])))},
      {"AOI331xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | v[6]))},
      {"AOI332xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | (v[6] & v[7])))},
      {"AOI333xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5]) | (v[6] & v[7] & v[8])))},
      {"AOI33xp33_ASAP7_75t_R", {"A1", "A2", "A3", "B1", "B2", "B3"}, {"Y"},
       F(!((v[0] & v[1] & v[2]) | (v[3] & v[4] & v[5])))},
      {"$_BUF_", {"A"}, {"Y"}, F(v[0])},
      {"$_NOT_", {"A"}, {"Y"}, F(!v[0])},
      {"$_AND_", {"A", "B"}, {"Y"}, F(v[0] & v[1])},
      {"$_ANDNOT_", {"A", "B"}, {"Y"}, F(v[0] & !v[1])},
      {"$_NAND_", {"A", "B"}, {"Y"}, F(!(v[0] & v[1]))},
      {"$_NOR_", {"A", "B"}, {"Y"}, F(!(v[0] | v[1]))},
      {"$_OR_", {"A", "B"}, {"Y"}, F(v[0] | v[1])},
      {"$_ORNOT_", {"A", "B"}, {"Y"}, F(v[0] | !v[1])},
      {"$_XNOR_", {"A", "B"}, {"Y"}, F(!(v[0] ^ v[1]))},
      {"$_XOR_", {"A", "B"}, {"Y"}, F(v[0] ^ v[1])},
      {"$_AOI3_", {"A", "B", "C"}, {"Y"}, F(!((v[0] & v[1]) | v[2]))},
      {"$_MUX_", {"A", "B", "S"}, {"Y"}, F(v[2] ? v[1] : v[0])},
      {"$_NMUX_", {"A", "B", "S"}, {"Y"}, F(!(v[2] ? v[1] : v[0]))},
      {"$_OAI3_", {"A", "B", "C"}, {"Y"}, F(!((v[0] | v[1]) & v[2]))},
  };
  return cases;
}
#undef F
#undef F2

// Builds the cell with inputs on nets 2, 3, ... and outputs after them, then evaluates
// every input combination with one pass each, through the fast path and through the
// checked path, and hands each result to `expect(index, outputs)`.
template <class Expect>
void sweep(const char* type, const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
           Expect expect) {
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked path" : "fast path");
    const size_t n = inputs.size();
    Bench b(2 + n + outputs.size());
    ConnectionMap conns;
    for (size_t i = 0; i < n; ++i) conns[inputs[i]] = {NetId(2 + i)};
    for (size_t k = 0; k < outputs.size(); ++k) conns[outputs[k]] = {NetId(2 + n + k)};
    b.add(type, conns);
    b.prepare();
    ASSERT_EQ(b.cells[0].checked, 0);
    b.cells[0].checked = checked;
    for (uint32_t index = 0; index < (1u << n); ++index) {
      for (size_t i = 0; i < n; ++i) b.store.set_net(NetId(2 + i), (index >> i) & 1);
      b.pass();
      unsigned got = 0;
      for (size_t k = 0; k < outputs.size(); ++k) got |= unsigned(b.store.get_net(NetId(2 + n + k))) << k;
      expect(index, got);
    }
  }
}

TEST(SingleBitEvalTest, EveryFunctionMatchesItsFormula) {
  ASSERT_EQ(function_cases().size(), 93u);
  for (const FunctionCase& c : function_cases()) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> ins(c.inputs.begin(), c.inputs.end()), outs(c.outputs.begin(), c.outputs.end());
    sweep(c.type, ins, outs, [&](uint32_t index, unsigned got) {
      unsigned v[9];
      for (size_t i = 0; i < ins.size(); ++i) v[i] = (index >> i) & 1;
      ASSERT_EQ(got, c.formula(v)) << "inputs (pin order, lowest first) index " << index;
    });
  }
}

// The truth tables of the library's own cell models, simulated with Icarus Verilog
// (tools/asap7_truth_tables.py): every combinational cell type, pins as the models name
// them.
TEST(SingleBitEvalTest, StandardCellsMatchTheLibraryModels) {
  std::ifstream file(TESVORI_SOURCE_DIR "/tests/data/asap7_truth_tables.txt");
  ASSERT_TRUE(file) << "tests/data/asap7_truth_tables.txt missing";
  std::string line;
  size_t types = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type, pins;
    fields >> type >> pins;
    SCOPED_TRACE(type);
    std::vector<std::string> inputs, outputs;
    std::vector<std::string> tables;
    if (pins != "-") {
      std::istringstream ps(pins);
      for (std::string p; std::getline(ps, p, ',');) inputs.push_back(p);
    }
    for (std::string out; fields >> out;) {
      size_t eq = out.find('=');
      outputs.push_back(out.substr(0, eq));
      tables.push_back(out.substr(eq + 1));
    }
    // The kernel writes SN before CON; the models list CON first.
    std::vector<size_t> order(outputs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (outputs.size() == 2 && outputs[0] == "CON") std::swap(order[0], order[1]);
    std::vector<std::string> kernel_outputs;
    for (size_t k : order) kernel_outputs.push_back(outputs[k]);
    auto bit_of = [](const std::string& hex, uint32_t index) {
      char c = hex[hex.size() - 1 - index / 4];
      unsigned digit = c <= '9' ? c - '0' : c - 'a' + 10;
      return (digit >> (index % 4)) & 1;
    };
    sweep(type.c_str(), inputs, kernel_outputs, [&](uint32_t index, unsigned got) {
      unsigned want = 0;
      for (size_t k = 0; k < order.size(); ++k) want |= bit_of(tables[order[k]], index) << k;
      ASSERT_EQ(got, want) << "input index " << index;
    });
    ++types;
  }
  EXPECT_EQ(types, 169u);
}

TEST(SingleBitEvalTest, AdderReadsInputsBeforeItsFirstWrite) {
  // HA whose SN is its own A net: SN (and so A) becomes 0, CON still sees A = 1.
  Bench b(6);
  b.add("HAxp5_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"SN", {2}}, {"CON", {4}}});
  b.prepare();
  b.store.set_net(2, 1);
  b.pass();
  EXPECT_EQ(b.store.get_net(2), 0);
  EXPECT_EQ(b.store.get_net(4), 1);
  // SN stuck: CON is still written.
  Bench fa(8);
  fa.add("FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"CI", {4}}, {"SN", {5}}, {"CON", {6}}});
  fa.prepare();
  fa.store.stick_net(5, 0);
  fa.pass();  // all inputs 0: SN would be 1, CON is 1
  EXPECT_EQ(fa.store.get_net(5), 0);
  EXPECT_EQ(fa.store.total_count(5), 0u);
  EXPECT_EQ(fa.store.get_net(6), 1);
  EXPECT_EQ(fa.store.rising_count(6), 1u);
}

TEST(SingleBitEvalTest, SameNetOnTwoInputs) {
  Bench b(4);
  b.add("AND2x2_ASAP7_75t_R", {{"A", {2}}, {"B", {2}}, {"Y", {3}}});
  b.prepare();
  b.pass();
  EXPECT_EQ(b.store.get_net(3), 0);
  b.store.set_net(2, 1);
  b.pass();
  EXPECT_EQ(b.store.get_net(3), 1);
}

TEST(SingleBitEvalTest, TieCellsWriteEveryPass) {
  Bench b(4);
  b.add("TIEHIx1_ASAP7_75t_R", {{"H", {2}}});
  b.add("TIELOx1_ASAP7_75t_R", {{"L", {3}}});
  b.prepare();
  EXPECT_EQ(b.settle_passes(), 2u);
  EXPECT_EQ(b.store.get_net(2), 1);
  EXPECT_EQ(b.store.rising_count(2), 1u);
  EXPECT_EQ(b.store.total_count(3), 0u);
  EXPECT_EQ(b.settle_passes(), 1u);
  EXPECT_EQ(b.store.total_count(2), 1u);
  b.store.stick_net(3, 1);
  b.store.unstick_net(3);
  EXPECT_EQ(b.settle_passes(), 2u);
  EXPECT_EQ(b.store.get_net(3), 0);
  EXPECT_EQ(b.store.falling_count(3), 1u);
}

// Cells with a net outside the store fail where the net is first reached.
TEST(SingleBitEvalTest, OutOfRangeNetsFailWhereReached) {
  struct Case {
    const char* name;
    const char* type;
    ConnectionMap conns;
    std::vector<NetId> written;  // nets that end up 1 before the failure
  };
  // A 6-net store: nets 2..5 exist, 9 does not. Every input is 0.
  const Case cases[] = {
      {"input out of range writes nothing", "NOR2x1_ASAP7_75t_R", {{"A", {2}}, {"B", {9}}, {"Y", {3}}}, {}},
      {"first input out of range", "$_NOT_", {{"A", {9}}, {"Y", {3}}}, {}},
      {"output out of range", "NOR2x1_ASAP7_75t_R", {{"A", {2}}, {"B", {2}}, {"Y", {9}}}, {}},
      {"CON out of range after SN", "FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {2}}, {"CI", {2}}, {"SN", {3}}, {"CON", {9}}},
       {3}},
      {"SN out of range", "FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {2}}, {"CI", {2}}, {"SN", {9}}, {"CON", {3}}}, {}},
      {"wide cell input out of range", "AOI333xp33_ASAP7_75t_R",
       {{"A1", {2}}, {"A2", {2}}, {"A3", {2}}, {"B1", {2}}, {"B2", {2}}, {"B3", {2}}, {"C1", {2}}, {"C2", {2}},
        {"C3", {9}}, {"Y", {3}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(6);
    b.add("TIEHIx1_ASAP7_75t_R", {{"H", {4}}});  // before the failing cell: stays written
    b.add(c.type, c.conns);
    b.add("TIEHIx1_ASAP7_75t_R", {{"H", {5}}});  // after it: never reached
    b.prepare();
    EXPECT_EQ(b.cells[0].checked, 0);
    EXPECT_EQ(b.cells[1].checked, 1);
    EXPECT_EQ(b.cells[2].checked, 0);
    b.store.clear_changed();
    try {
      b.pass();
      ADD_FAILURE() << "no failure";
    } catch (const InternalFailure& e) {
      EXPECT_STREQ(e.what(), "index out of bounds: the len is 6 but the index is 9");
    }
    EXPECT_EQ(b.store.get_net(4), 1);
    EXPECT_EQ(b.store.get_net(5), 0);
    for (NetId n : {2u, 3u}) {
      bool written = std::find(c.written.begin(), c.written.end(), n) != c.written.end();
      EXPECT_EQ(b.store.get_net(n), written ? 1 : 0) << "net " << n;
      EXPECT_EQ(b.store.total_count(n), written ? 1u : 0u) << "net " << n;
    }
  }
}

}  // namespace
}  // namespace tesvori
