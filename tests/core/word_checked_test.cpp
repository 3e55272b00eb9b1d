// word_checked_test.cpp: word-level cells that name nets outside the store: which cells
// are marked, and where their evaluation fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cell/cell_nets.h"
#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

constexpr size_t kNets = 64;  // the store; nets from 100 up lie outside it
constexpr NetId kOut1 = 100, kOut2 = 200;

struct Bench {
  CellBench b;

  void build(const std::string& type, const ConnectionMap& conn, const ParameterMap& params = {}) {
    b.build(type, conn, params);
    b.store = NetStore::create(kNets).value();
    b.cell.needs_range_check = cell_nets_in_range(b.cell, b.pool, kNets) ? 0 : 1;
  }
  // Evaluates and gives the failure's text, or "" when there was none.
  std::string failure() {
    try {
      b.eval();
    } catch (const InternalFailure& e) {
      return e.what();
    }
    return "";
  }
  uint64_t counted(const std::vector<NetId>& nets) const {
    uint64_t n = 0;
    for (NetId net : nets)
      if (net < kNets) n += b.store.total_count(net);
    return n;
  }
};

std::string at(NetId net) { return "index out of bounds: the len is 64 but the index is " + std::to_string(net); }

TEST(WordChecked, MarksEveryListAndNet) {
  const std::vector<NetId> in = {2, 3}, out = {4, 5};
  const std::vector<NetId> bad = {2, kOut1};
  struct Case {
    const char* type;
    ConnectionMap conn;
    ParameterMap params;
  };
  const ParameterMap ff = {{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}, {"EN_POLARITY", 1},
                           {"ARST_POLARITY", 1}, {"WIDTH", 2},        {"ARST_VALUE", 0xFFFFFFFF}};
  const std::vector<Case> cases = {
      {"$add", {{"A", in}, {"B", in}, {"Y", out}}, {}},
      {"$not", {{"A", in}, {"Y", out}}, {{"A_SIGNED", 0}}},
      {"$mux", {{"A", in}, {"B", in}, {"S", {6}}, {"Y", out}}, {}},
      {"$pmux", {{"A", in}, {"B", in}, {"S", {6}}, {"Y", out}}, {}},
      {"$bmux", {{"A", in}, {"S", {6}}, {"Y", out}}, {}},
      {"$dff", {{"CLK", {6}}, {"D", in}, {"Q", out}}, ff},
      {"$aldff", {{"CLK", {6}}, {"ALOAD", {7}}, {"AD", in}, {"D", in}, {"Q", out}}, ff},
      {"$adffe", {{"CLK", {6}}, {"ARST", {7}}, {"EN", {8}}, {"D", in}, {"Q", out}}, ff},
  };
  for (const Case& c : cases) {
    Bench all_in;
    all_in.build(c.type, c.conn, c.params);
    // The reset bits of $adffe (all ones here) are no nets.
    EXPECT_EQ(all_in.b.cell.needs_range_check, 0) << c.type;
    for (const auto& [port, nets] : c.conn) {
      ConnectionMap conn = c.conn;
      conn[port] = nets.size() == 1 ? std::vector<NetId>{kOut1} : bad;
      Bench one_out;
      one_out.build(c.type, conn, c.params);
      EXPECT_EQ(one_out.b.cell.needs_range_check, 1) << c.type << " " << port;
    }
  }
}

TEST(WordChecked, OperandsTestedAsReadBeforeAnyWrite) {
  const std::vector<NetId> y = {10, 11, 12, 13};
  for (const char* type : {"$add", "$div", "$eq", "$shl", "$shr", "$and", "$logic_and"}) {
    SCOPED_TRACE(type);
    Bench t;
    t.build(type, {{"A", {2, kOut1, 3}}, {"B", {4, kOut2}}, {"Y", y}});
    t.b.store.set_net(2, 1);
    EXPECT_EQ(t.failure(), at(kOut1));  // A before B
    Bench u;
    u.build(type, {{"A", {2, 3}}, {"B", {4, kOut2}}, {"Y", y}});
    u.b.store.set_net(2, 1);
    u.b.store.set_net(4, 1);
    EXPECT_EQ(u.failure(), at(kOut2));
    EXPECT_EQ(u.counted(y), 0u);  // nothing written
  }
  // A is tested in full even where the computation does not need all of it.
  Bench cut;
  cut.build("$add", {{"A", {2, 3, kOut1}}, {"B", {4}}, {"Y", {10}}});
  EXPECT_EQ(cut.failure(), at(kOut1));
}

TEST(WordChecked, OutputTestedWhenItsBitIsWritten) {
  Bench t;
  t.build("$not", {{"A", {2, 3, 4}}, {"Y", {10, 11, kOut1}}}, {{"A_SIGNED", 0}});
  EXPECT_EQ(t.failure(), at(kOut1));
  EXPECT_EQ(t.b.store.get_net(10), 1);  // the lower bits are written
  EXPECT_EQ(t.b.store.get_net(11), 1);
}

TEST(WordChecked, LogicKindEmptyOutputAfterOperands) {
  Bench t;
  t.build("$logic_or", {{"A", {2}}, {"B", {kOut1}}, {"Y", {}}});
  EXPECT_EQ(t.failure(), at(kOut1));
  Bench u;
  u.build("$logic_or", {{"A", {2}}, {"B", {3, kOut1}}, {"Y", {kOut2}}});
  EXPECT_EQ(u.failure(), at(kOut1));
}

TEST(WordChecked, MultiplexersTestSelectFirst) {
  {
    Bench t;
    t.build("$pmux", {{"A", {kOut1}}, {"B", {2}}, {"S", {3, kOut2}}, {"Y", {10}}});
    EXPECT_EQ(t.failure(), at(kOut2));
  }
  {
    Bench t;
    t.build("$bmux", {{"A", {kOut1, 2}}, {"S", {3, kOut2}}, {"Y", {10}}});
    EXPECT_EQ(t.failure(), at(kOut2));
  }
  {
    // Pmux with S all 0 reads A (all of it) and never B.
    Bench t;
    t.build("$pmux", {{"A", {2, kOut1}}, {"B", {kOut2, kOut2}}, {"S", {3}}, {"Y", {10}}});
    EXPECT_EQ(t.failure(), at(kOut1));
    EXPECT_EQ(t.counted({10}), 0u);
  }
  {
    // Mux: the select, then the chosen source, all of it before the first write.
    Bench t;
    t.build("$mux", {{"A", {2, 3, kOut1}}, {"B", {kOut2}}, {"S", {4}}, {"Y", {10, 11, 12}}});
    t.b.store.set_net(2, 1);
    EXPECT_EQ(t.failure(), at(kOut1));
    EXPECT_EQ(t.counted({10, 11, 12}), 0u);
    t.b.store.set_net(4, 1);
    EXPECT_EQ(t.failure(), at(kOut2));
    Bench s;
    s.build("$mux", {{"A", {kOut1}}, {"B", {2}}, {"S", {kOut2}}, {"Y", {10}}});
    EXPECT_EQ(s.failure(), at(kOut2));
  }
}

TEST(WordChecked, FlipFlopsTestControlNetsFirst) {
  const ParameterMap p = {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1},
                          {"WIDTH", 2},        {"ARST_VALUE", 3}};
  {
    // $adffe tests CLK, ARST and EN at every evaluation, edge or not.
    Bench t;
    t.build("$adffe", {{"CLK", {2}}, {"ARST", {3}}, {"EN", {kOut1}}, {"D", {kOut2}}, {"Q", {10}}}, p);
    EXPECT_EQ(t.failure(), at(kOut1));
    EXPECT_EQ(t.b.cell.state, 0);
  }
  {
    Bench t;
    t.build("$dff", {{"CLK", {2}}, {"D", {3, 4, kOut1}}, {"Q", {10, 11, 12}}}, p);
    EXPECT_EQ(t.failure(), "");  // no edge: D is not read
    t.b.store.set_net(2, 1);
    t.b.store.set_net(3, 1);
    EXPECT_EQ(t.failure(), at(kOut1));
    EXPECT_EQ(t.counted({10, 11, 12}), 0u);  // every D bit is read before Q is written
    EXPECT_EQ(t.b.cell.state & kStatePrevClk, 0);  // the edge is still pending
  }
  {
    Bench t;
    t.build("$dff", {{"CLK", {2}}, {"D", {3, 4}}, {"Q", {10, kOut1}}}, p);
    t.b.store.set_net(2, 1);
    t.b.store.set_net(3, 1);
    EXPECT_EQ(t.failure(), at(kOut1));
    EXPECT_EQ(t.b.store.get_net(10), 1);
    EXPECT_EQ(t.b.cell.state & kStatePrevClk, 0);
  }
  {
    Bench t;
    t.build("$aldff",
            {{"CLK", {kOut1}}, {"ALOAD", {kOut2}}, {"AD", {3}}, {"D", {4}}, {"Q", {10}}},
            {{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}});
    EXPECT_EQ(t.failure(), at(kOut1));
  }
}

}  // namespace
}  // namespace tesvori
