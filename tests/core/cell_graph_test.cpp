// cell_graph_test.cpp: nodes and edges of the connectivity graph.
#include "core/cell_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/netlist_reader.h"

namespace tesvori {
namespace {

// g++ 12 warns that the result's destructor would free the error's text through the
// bytes of the wrapper alternative (-Wfree-nonheap-object, "unallocated object '1'"): it
// does not follow the variant's index there. Silenced here alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
NetlistWrapper wrap(const std::string& module_body, const std::vector<std::string>& order = {}) {
  auto netlist = parse_netlist(R"({"modules":{"top":{"attributes":{"top":1},)" + module_body + "}}}");
  EXPECT_TRUE(netlist.ok()) << read_error_message(netlist.error());
  TopoOrder topo{{"top", {order.begin(), order.end()}}};
  auto w = build_netlist_wrapper(std::move(netlist).value(), std::nullopt, std::move(topo), std::nullopt);
  EXPECT_TRUE(w.ok());
  return std::move(w).value();
}
#pragma GCC diagnostic pop

using EdgeText = std::tuple<uint32_t, uint32_t, NetId, std::string, std::string>;

std::vector<EdgeText> edges_of(const CellGraph& g) {
  std::vector<EdgeText> out;
  for (const CellGraphEdge& e : g.edges)
    out.emplace_back(e.source, e.target, e.net, e.driver_port ? *e.driver_port : "-", e.user_port ? *e.user_port : "-");
  return out;
}

const char* kInverter = R"("ports":{"a":{"direction":"input","bits":[2]},"y":{"direction":"output","bits":[3]}},
  "cells":{"u1":{"type":"$_NOT_","attributes":{"src":"inv.v:3.4-3.20"},
    "port_directions":{"A":"input","Y":"output"},"connections":{"A":[2],"Y":[3]}}},
  "netnames":{"a":{"bits":[2]},"y":{"bits":[3]}})";

TEST(CellGraphTest, InverterBetweenTwoPorts) {
  NetlistWrapper w = wrap(kInverter, {"u1"});
  auto g = build_cell_graph(w);
  ASSERT_TRUE(g.ok());
  ASSERT_EQ(g->nodes.size(), 3u);
  EXPECT_EQ(g->nodes[0].rtlid, "$input");
  EXPECT_EQ(g->nodes[1].rtlid, "$output");
  EXPECT_EQ(g->nodes[2].rtlid, "u1");
  ASSERT_NE(g->nodes[2].cell, nullptr);
  EXPECT_EQ(g->nodes[2].cell->type, "$_NOT_");
  EXPECT_EQ(g->nodes[2].src, "inv.v:3.4-3.20");
  EXPECT_EQ(g->nodes[0].cell, nullptr);
  EXPECT_EQ(edges_of(*g), (std::vector<EdgeText>{{0, 2, 2, "-", "A"}, {2, 1, 3, "Y", "-"}}));
}

TEST(CellGraphTest, DesignWithoutCellsJoinsInputsToOutputs) {
  NetlistWrapper w = wrap(R"("ports":{"a":{"direction":"input","bits":[2,3]},"y":{"direction":"output","bits":[3,2,4]}},
    "netnames":{"a":{"bits":[2,3]}})");
  auto g = build_cell_graph(w);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->nodes.size(), 2u);
  EXPECT_EQ(edges_of(*g), (std::vector<EdgeText>{{0, 1, 2, "-", "-"}, {0, 1, 3, "-", "-"}}));
}

TEST(CellGraphTest, ParallelNetsSelfLoopsAndUndirectedConnections) {
  // p drives q over two nets; q feeds its own input; r has no port directions.
  NetlistWrapper w = wrap(R"("ports":{},
    "cells":{
      "p":{"type":"$and","port_directions":{"A":"input","Y":"output"},"connections":{"A":[2],"Y":[5,6]}},
      "q":{"type":"$and","port_directions":{"A":"input","B":"input","Y":"output"},"connections":{"A":[5,6],"B":[7],"Y":[7]}},
      "r":{"type":"$and","connections":{"A":[7],"Y":[2]}}},
    "netnames":{"n":{"bits":[2,5,6,7]}})", {"p", "q", "r"});
  auto g = build_cell_graph(w);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->nodes.size(), 5u);
  // q's net 7 is on input B and on the later output Y: "driver" and "user" both name Y.
  EXPECT_EQ(edges_of(*g), (std::vector<EdgeText>{{2, 3, 5, "Y", "A"}, {2, 3, 6, "Y", "A"}, {3, 3, 7, "Y", "Y"}}));
}

TEST(CellGraphTest, SharedNetsKeepOrderOfAdditionWithoutRepeats) {
  // Net 2 reaches d1, d2 (both drivers) and three users: u takes it on two pins, v on one,
  // and two cells print alike ("w" twice), so only the later one has edges. Nets come in
  // ascending order, each net's drivers and users in the order they were met.
  NetlistWrapper w = wrap(R"("ports":{"a":{"direction":"input","bits":[3]}},
    "cells":{
      "d1":{"type":"$and","port_directions":{"Y":"output"},"connections":{"Y":[2]}},
      "u":{"type":"$and","port_directions":{"A":"input","B":"input"},"connections":{"A":[2],"B":[2,3]}},
      "d2":{"type":"$and","port_directions":{"Y":"output","A":"input"},"connections":{"Y":[2],"A":[3]}},
      "w":{"type":"$and","port_directions":{"A":"input"},"connections":{"A":[2]}},
      "v":{"type":"$and","port_directions":{"A":"input"},"connections":{"A":[2]}},
      " w":{"type":"$or","port_directions":{"B":"input"},"connections":{"B":[2]}}},
    "netnames":{"n":{"bits":[2,3]}})", {"d1", "u", "d2", "w", "v", " w"});
  auto g = build_cell_graph(w);
  ASSERT_TRUE(g.ok());
  ASSERT_EQ(g->nodes.size(), 8u);
  EXPECT_EQ(edges_of(*g), (std::vector<EdgeText>{{2, 3, 2, "Y", "B"},
                                                 {2, 7, 2, "Y", "B"},
                                                 {2, 6, 2, "Y", "A"},
                                                 {4, 3, 2, "Y", "B"},
                                                 {4, 7, 2, "Y", "B"},
                                                 {4, 6, 2, "Y", "A"},
                                                 {0, 3, 3, "-", "B"},
                                                 {0, 4, 3, "-", "A"}}));
}

TEST(CellGraphTest, RefusedBits) {
  struct Case {
    std::string body, text;
  };
  const Case cases[] = {
      {R"("ports":{"y":{"direction":"output","bits":[2,"x"]}},"netnames":{"n":{"bits":[2]}})", "Direction `X` not supported"},
      {R"("ports":{"a":{"direction":"input","bits":["z"]}},"netnames":{"n":{"bits":[2]}})", "Direction `Z` not supported"},
      {R"("ports":{},"cells":{"c":{"type":"$_NOT_","port_directions":{"A":"inout"},"connections":{"A":[2]}}},"netnames":{"n":{"bits":[2]}})",
       "Direction `inout` not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NetlistWrapper w = wrap(c.body);
    auto g = build_cell_graph(w);
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(port_error_message(g.error()), c.text);
  }
  // An inout top-module port is skipped, bits unchecked.
  NetlistWrapper inout = wrap(R"("ports":{"b":{"direction":"inout","bits":["x"]}},"netnames":{"n":{"bits":[2]}})");
  EXPECT_TRUE(build_cell_graph(inout).ok());
}

}  // namespace
}  // namespace tesvori
