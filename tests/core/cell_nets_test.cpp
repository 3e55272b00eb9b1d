// cell_nets_test.cpp: the nets each kind reads, samples and drives, and the range check,
// on cells built through the registry.
#include "core/cell/cell_nets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::build_cell;

struct NetsCase {
  const char* type;
  ConnectionMap connections;
  ParameterMap parameters;
  std::vector<NetId> reads, sampled, driven;
};

std::ostream& operator<<(std::ostream& os, const NetsCase& c) { return os << c.type; }

const ParameterMap kAdffeParameters = {
    {"WIDTH", 2}, {"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"ARST_VALUE", 0}};

const NetsCase kNetsCases[] = {
    // Single-bit combinational: every input pin, in pin order; every output.
    {"NAND2x1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"Y", {4}}}, {}, {2, 3}, {}, {4}},
    {"FAx1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"CI", {4}}, {"SN", {5}}, {"CON", {6}}}, {}, {2, 3, 4}, {}, {5, 6}},
    {"TIEHIx1_ASAP7_75t_R", {{"H", {7}}}, {}, {}, {}, {7}},
    {"$_MUX_", {{"A", {2}}, {"B", {3}}, {"S", {4}}, {"Y", {5}}}, {}, {2, 3, 4}, {}, {5}},
    // Repeats stay: both pins on one net.
    {"$_AND_", {{"A", {5}}, {"B", {5}}, {"Y", {6}}}, {}, {5, 5}, {}, {6}},
    // Single-bit flip-flops: the clock is read, the data sampled.
    {"DFFHQNx1_ASAP7_75t_R", {{"CLK", {2}}, {"D", {3}}, {"QN", {4}}}, {}, {2}, {3}, {4}},
    {"$_DFF_P_", {{"C", {2}}, {"D", {3}}, {"Q", {4}}}, {}, {2}, {3}, {4}},
    {"$_SDFF_PP0_", {{"C", {2}}, {"R", {3}}, {"D", {4}}, {"Q", {5}}}, {}, {2}, {3, 4}, {5}},
    // Word-level combinational: A, B and S whole, Y whole.
    {"$add", {{"A", {2, 3}}, {"B", {4}}, {"Y", {5, 6, 7}}}, {}, {2, 3, 4}, {}, {5, 6, 7}},
    {"$not", {{"A", {2, 3}}, {"Y", {4, 5}}}, {{"A_SIGNED", 0}}, {2, 3}, {}, {4, 5}},
    {"$mux", {{"A", {2, 3}}, {"B", {4, 5}}, {"S", {6}}, {"Y", {7, 8}}}, {}, {2, 3, 4, 5, 6}, {}, {7, 8}},
    {"$pmux", {{"A", {2}}, {"B", {3, 4}}, {"S", {5, 6}}, {"Y", {7}}}, {}, {2, 3, 4, 5, 6}, {}, {7}},
    {"$bmux", {{"A", {2, 3}}, {"S", {4}}, {"Y", {5}}}, {}, {2, 3, 4}, {}, {5}},
    // Word-level registers: CLK, and ARST or ALOAD, are read; D, AD and EN sampled.
    {"$dff", {{"CLK", {2}}, {"D", {3, 4}}, {"Q", {5, 6}}}, {{"CLK_POLARITY", 1}}, {2}, {3, 4}, {5, 6}},
    {"$aldff",
     {{"CLK", {2}}, {"ALOAD", {3}}, {"AD", {4, 5}}, {"D", {6, 7}}, {"Q", {8, 9}}},
     {{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}},
     {2, 3},
     {6, 7, 4, 5},
     {8, 9}},
    {"$adffe",
     {{"CLK", {2}}, {"ARST", {3}}, {"EN", {4}}, {"D", {5, 6}}, {"Q", {7, 8}}},
     kAdffeParameters,
     {2, 3},
     {5, 6, 4},
     {7, 8}},
};

struct Collected {
  std::vector<NetId> reads, sampled, driven;
};

Collected collect(const SimCell& c, const CellPool& pool) {
  Collected out;
  for_each_read_net(c, pool, [&](NetId n) { out.reads.push_back(n); });
  for_each_sampled_net(c, pool, [&](NetId n) { out.sampled.push_back(n); });
  for_each_driven_net(c, pool, [&](NetId n) { out.driven.push_back(n); });
  return out;
}

class CellNetsTest : public ::testing::TestWithParam<NetsCase> {};

TEST_P(CellNetsTest, ReadsSamplesAndDrivesItsNets) {
  const NetsCase& c = GetParam();
  CellPool pool;
  const SimCell cell = build_cell(c.type, c.connections, c.parameters, &pool);
  const Collected got = collect(cell, pool);
  EXPECT_EQ(got.reads, c.reads);
  EXPECT_EQ(got.sampled, c.sampled);
  EXPECT_EQ(got.driven, c.driven);

  // Between them, every connected net once.
  std::vector<NetId> all = got.reads, connected;
  all.insert(all.end(), got.sampled.begin(), got.sampled.end());
  all.insert(all.end(), got.driven.begin(), got.driven.end());
  for (const auto& [port, nets] : c.connections) connected.insert(connected.end(), nets.begin(), nets.end());
  std::sort(all.begin(), all.end());
  std::sort(connected.begin(), connected.end());
  EXPECT_EQ(all, connected);
}

// Each connected net in turn moved to net 100: the cell is out of range for a store of
// 100 nets and in range for one of 101, whichever role the net has.
TEST_P(CellNetsTest, RangeCheckCoversEveryNet) {
  const NetsCase& c = GetParam();
  {
    CellPool pool;
    const SimCell cell = build_cell(c.type, c.connections, c.parameters, &pool);
    EXPECT_TRUE(cell_nets_in_range(cell, pool, 10));
  }
  for (const auto& [port, nets] : c.connections) {
    for (size_t i = 0; i < nets.size(); ++i) {
      SCOPED_TRACE(port + "[" + std::to_string(i) + "]");
      ConnectionMap moved = c.connections;
      moved[port][i] = 100;
      CellPool pool;
      const SimCell cell = build_cell(c.type, moved, c.parameters, &pool);
      EXPECT_FALSE(cell_nets_in_range(cell, pool, 100));
      EXPECT_TRUE(cell_nets_in_range(cell, pool, 101));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CellNetsTest, ::testing::ValuesIn(kNetsCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.type; *p != 0; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// A single-bit cell's fields past its pins are read by its fast forms: a stray net there
// puts it out of range too.
TEST(CellNetsRange, SingleBitFieldsPastThePinsCount) {
  CellPool pool;
  SimCell cell = build_cell("NAND2x1_ASAP7_75t_R", {{"A", {2}}, {"B", {3}}, {"Y", {4}}}, {}, &pool);
  cell.slots[9] = 50;
  EXPECT_FALSE(cell_nets_in_range(cell, pool, 50));
  EXPECT_TRUE(cell_nets_in_range(cell, pool, 51));
}

// Every kind has a net form that matches its family, the flip-flops a register form, and
// every single-bit kind its pins.
TEST(CellNetsForms, EveryKindHasAFormOfItsFamily) {
  for (size_t k = 0; k < kCellKindCount; ++k) {
    const CellKind kind = static_cast<CellKind>(k);
    SCOPED_TRACE(kCellKindName[k]);
    const NetForm form = kCellNetForm[k];
    const bool single_bit = form == NetForm::Pins || form == NetForm::ClockedPins;
    EXPECT_EQ(single_bit, kCellFamily[k] != CellFamily::Word);
    const bool flip_flop = kind == CellKind::DFFHQN || kind == CellKind::GateDffP || kind == CellKind::GateSdffPp0 ||
                           kind == CellKind::Dff || kind == CellKind::Aldff || kind == CellKind::Adffe;
    EXPECT_EQ(is_flip_flop_form(form), flip_flop);
    const PinCount pins = single_bit_pins(kind);
    if (single_bit) {
      EXPECT_GE(pins.outputs, 1);
      EXPECT_LE(pins.inputs + pins.outputs, 10);
      if (form == NetForm::ClockedPins) {
        EXPECT_GE(pins.inputs, 2);  // a clock and data
      }
    } else {
      EXPECT_EQ(pins.inputs + pins.outputs, 0);
    }
  }
}

}  // namespace
}  // namespace tesvori
