// single_bit_eval_test.cpp: the single-bit cell types evaluated by the pass against
// truth tables simulated from Yosys's gate library and the ASAP7 cell models; reads
// before writes; the checked path of cells with nets outside the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell/cell_registry.h"
#include "core/internal_failure.h"
#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::Bench;

// One line of a truth-table file (see tools/gate_truth_tables.py): the inputs in the
// order that numbers the rows, and per output its table as hex digits, row 0 lowest.
// A flip-flop names its clock; its last input is its own output before the edge.
struct TruthTable {
  std::string type;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> tables;
  std::string clock;

  Bit expected(size_t output, uint32_t row) const {
    const std::string& hex = tables[output];
    char c = hex[hex.size() - 1 - row / 4];
    unsigned digit = c <= '9' ? c - '0' : c - 'a' + 10;
    return Bit((digit >> (row % 4)) & 1);
  }
};

std::vector<TruthTable> read_tables(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path << " missing";
  std::vector<TruthTable> out;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TruthTable t;
    std::string pins;
    fields >> t.type >> pins;
    if (pins != "-") {
      std::istringstream ps(pins);
      for (std::string p; std::getline(ps, p, ',');) t.inputs.push_back(p);
    }
    for (std::string field; fields >> field;) {
      size_t eq = field.find('=');
      if (field.compare(0, eq, "posedge") == 0) {
        t.clock = field.substr(eq + 1);
        continue;
      }
      t.outputs.push_back(field.substr(0, eq));
      t.tables.push_back(field.substr(eq + 1));
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Every registered cell type that `wanted` accepts, sorted.
template <class Wanted>
std::vector<std::string> registered_types(Wanted wanted) {
  std::vector<std::string> types;
  for (const RegistrationNode* n = registration_list(); n; n = n->next)
    for (size_t i = 0; i < n->record->name_count; ++i)
      if (wanted(std::string_view(n->record->names[i]))) types.emplace_back(n->record->names[i]);
  std::sort(types.begin(), types.end());
  return types;
}

std::vector<std::string> types_of(const std::vector<TruthTable>& tables) {
  std::vector<std::string> types;
  for (const TruthTable& t : tables) types.push_back(t.type);
  std::sort(types.begin(), types.end());
  return types;
}

// Builds the cell alone with inputs on nets 2, 3, ..., outputs after them and the clock
// last, and checks every row of its table, through the fast path and the checked path.
// A combinational row is one pass; a flip-flop row first clocks in its earlier output
// (D at that value, every other input 0), then sets the row's inputs and clocks again.
void check_table(const TruthTable& t) {
  SCOPED_TRACE(t.type);
  const bool clocked = !t.clock.empty();
  const size_t n = t.inputs.size() - (clocked ? 1 : 0);  // inputs driven by the bench
  const NetId first_out = NetId(2 + n);
  const NetId clock = NetId(first_out + t.outputs.size());
  const uint32_t rows = 1u << t.inputs.size();
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked path" : "fast path");
    for (uint32_t row = 0; row < rows; ++row) {
      Bench b(clock + 1);
      ConnectionMap conns;
      for (size_t i = 0; i < n; ++i) conns[t.inputs[i]] = {NetId(2 + i)};
      for (size_t k = 0; k < t.outputs.size(); ++k) conns[t.outputs[k]] = {NetId(first_out + k)};
      if (clocked) conns[t.clock] = {clock};
      b.add(t.type, conns);
      b.prepare();
      ASSERT_EQ(b.cells[0].needs_range_check, 0);
      b.cells[0].needs_range_check = checked;
      auto drive = [&](uint32_t bits) {
        for (size_t i = 0; i < n; ++i) b.store.set_net(NetId(2 + i), (bits >> i) & 1);
        b.pass();
      };
      if (clocked) {
        const size_t d = std::find(t.inputs.begin(), t.inputs.end(), "D") - t.inputs.begin();
        ASSERT_LT(d, n);
        b.pass();
        drive(((row >> n) & 1) << d);
        b.store.set_net(clock, 1);
        b.pass();
        b.store.set_net(clock, 0);
        b.pass();
        drive(row & ((1u << n) - 1));
        b.store.set_net(clock, 1);
        b.pass();
      } else {
        drive(row);
      }
      for (size_t k = 0; k < t.outputs.size(); ++k)
        ASSERT_EQ(int(b.store.get_net(NetId(first_out + k))), int(t.expected(k, row)))
            << "output " << t.outputs[k] << ", row " << row << " (inputs " << testing::PrintToString(t.inputs)
            << ", first lowest)";
    }
  }
}

// Yosys's own gate models (simcells.v) simulated by Icarus Verilog:
// tools/gate_truth_tables.py.
TEST(SingleBitEvalTest, GatesMatchYosysCellLibrary) {
  std::vector<TruthTable> tables = read_tables(TESVORI_SOURCE_DIR "/tests/data/gate_truth_tables.txt");
  EXPECT_EQ(types_of(tables), registered_types([](std::string_view name) { return name.starts_with("$_"); }));
  for (const TruthTable& t : tables) check_table(t);
}

// The library's own cell models simulated by Icarus Verilog (tools/asap7_truth_tables.py):
// every combinational cell type, pins as the models name them.
TEST(SingleBitEvalTest, StandardCellsMatchTheLibraryModels) {
  std::vector<TruthTable> tables = read_tables(TESVORI_SOURCE_DIR "/tests/data/asap7_truth_tables.txt");
  EXPECT_EQ(types_of(tables), registered_types([](std::string_view name) {
              return name.ends_with("_ASAP7_75t_R") && !name.starts_with("DFFHQN");
            }));
  for (const TruthTable& t : tables) check_table(t);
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
    EXPECT_EQ(b.cells[0].needs_range_check, 0);
    EXPECT_EQ(b.cells[1].needs_range_check, 1);
    EXPECT_EQ(b.cells[2].needs_range_check, 0);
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
