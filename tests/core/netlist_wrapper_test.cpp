// netlist_wrapper_test.cpp: top module choice, topological cell order, hierarchical names
// of cells and nets, net ids, and name collisions.
#include "core/netlist_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/netlist_reader.h"
#include "core/netlist_writer.h"

namespace tesvori {
namespace {

using Attrs = std::vector<std::pair<std::string, AttributeVal>>;
using Scope = std::vector<std::string>;

// Short builders for the attribute values and bits that the case tables below are written with.
AttributeVal S(std::string text) { return AttributeVal::make_string(std::move(text)); }
AttributeVal N(uint32_t n) { return AttributeVal::make_number(n); }
BitVal net(uint32_t n) { return BitVal::make_net(n); }
BitVal constant(ConstBit c) { return BitVal::make_const(c); }

// Inserts the pairs in listed order with insert_or_assign, so the map's iteration order, which the
// export checks compare, follows the table.
OrderedMap<AttributeVal> attribute_map(const Attrs& attrs) {
  OrderedMap<AttributeVal> map;
  for (const auto& [k, v] : attrs) map.insert_or_assign(k, v);
  return map;
}

// A cell with only a type and attributes; the type serves as a tag for checking which record lands
// at which position.
Cell make_cell(std::string type, const Attrs& attrs = {}) {
  Cell c;
  c.type = std::move(type);
  c.attributes = attribute_map(attrs);
  return c;
}

// A netname with the given bits; these bits are what the net id lookups and max_net_id checks
// compare against.
Netname make_netname(BitList bits, const Attrs& attrs = {}) {
  Netname n;
  n.bits = std::move(bits);
  n.attributes = attribute_map(attrs);
  return n;
}

// Marks the module with the number 1 under "top" and makes it the netlist's only module, so the
// build picks it without a given top name; the name defaults to "top", the key the tests use in
// their TopoOrder.
Netlist with_top(Module m, std::string name = "top") {
  m.attributes.insert_or_assign("top", N(1));
  Netlist n;
  n.modules.insert_or_assign(std::move(name), std::move(m));
  return n;
}

// Collects the wrapper's scopes into a set, so checks ignore both their order and repeated
// entries.
std::set<Scope> scope_set(const NetlistWrapper& w) { return {w.scopes.begin(), w.scopes.end()}; }

// Turns hierarchical names into their printed text, the form in which the topological order and
// export keys are compared.
std::vector<std::string> printed(const std::vector<HierName>& names) {
  std::vector<std::string> out;
  for (const HierName& n : names) out.push_back(format_hier_name(n));
  return out;
}

// Key strings of an ordered map in iteration order, for checking how the build re-keys and
// reorders a module.
template <class V>
std::vector<std::string> keys(const OrderedMap<V>& map) {
  std::vector<std::string> out;
  for (const auto& entry : map) out.push_back(entry.first.str());
  return out;
}

// The nets of a printed or a hierarchical name; empty, with a failure, when missing.
std::vector<NetId> printed_nets(const NetlistWrapper& w, std::string_view name) {
  // nets_by_name takes the printed text; an absent result becomes an empty list plus a recorded
  // failure, so the caller's EXPECT still runs.
  auto nets = w.nets_by_name(name);
  if (!nets) {
    ADD_FAILURE() << "no net printed " << name;
    return {};
  }
  return std::vector<NetId>(nets->begin(), nets->end());
}

std::vector<NetId> hier_nets(const NetlistWrapper& w, const HierName& name) {
  // A linear search that compares whole hierarchical names, so two names that print alike are
  // still told apart; nets_of maps the matched entry to its net ids.
  for (const NetlistWrapper::NamedNets& named : w.nets_by_hier_name)
    if (named.name == name) return std::vector<NetId>(w.nets_of(named).begin(), w.nets_of(named).end());
  ADD_FAILURE() << "no net named " << format_hier_name(name);
  return {};
}

// Takes the order before the separator and top name, unlike build_netlist_wrapper, so most tests
// pass only the order. A failed build records its message and yields a default wrapper.
NetlistWrapper build_ok(Netlist n, TopoOrder topo, std::optional<std::string> sep = std::nullopt,
                        std::optional<std::string> top = std::nullopt) {
  auto w = build_netlist_wrapper(std::move(n), std::move(top), std::move(topo), std::move(sep));
  if (!w.ok()) {
    ADD_FAILURE() << sim_error_message(w.error());
    return {};
  }
  return std::move(w).value();
}

// From the table, "top" counts for the number 1, or for a string of at most one leading plus and
// then digits whose value is one. Spaces, a minus, other values and an empty digit string do not
// count.
TEST(NetlistWrapperTest, TopAttributeRule) {
  struct Case {
    AttributeVal value;
    bool counts;
  };
  const Case cases[] = {
      {N(1), true},
      {S("1"), true},
      {S("00000000000000000000000000000001"), true},
      {S("+1"), true},
      {S("+0001"), true},
      {N(2), false},
      {N(0), false},
      {S("1 "), false},
      {S(" 1"), false},
      {S("-1"), false},
      {S("10"), false},
      {S("11"), false},
      {S("0"), false},
      {S(""), false},
      {S("+"), false},
      {S("++1"), false},
      {S("x1"), false},
  };
  for (const auto& c : cases) {
    // Traces each case by its printed value, since the value is the only thing that changes
    // between iterations.
    SCOPED_TRACE(debug_attribute_val(c.value));
    // "a" comes first in file order, so it wins whenever its value counts; "b" and "c"
    // are both marked, and the first of them is the fallback.
    Netlist n;
    Module a, b;
    a.attributes.insert_or_assign("top", c.value);
    b.attributes.insert_or_assign("top", N(1));
    n.modules.insert_or_assign("a", a);
    n.modules.insert_or_assign("b", b);
    // Module "c" is a copy of "b", so it is marked too; only the given name in the last check
    // picks it over "b".
    n.modules.insert_or_assign("c", b);
    // Every module gets an order entry, because whichever module is chosen as top needs one, or
    // the build fails with a missing top module.
    TopoOrder topo = {{"a", {}}, {"b", {}}, {"c", {}}};
    NetlistWrapper w = build_ok(n, topo);
    EXPECT_EQ(w.top_module, c.counts ? "a" : "b");
    // top_module_of returns the very module stored under the chosen name, not a copy; the address
    // check proves it.
    EXPECT_EQ(&top_module_of(w), w.netlist.modules.find(w.top_module));
    // A given name wins over every attribute.
    EXPECT_EQ(build_ok(n, topo, std::nullopt, "c").top_module, "c");
  }
}

// Each way of failing to pick a top module yields the same SimError and message. This includes a
// given name that differs only in case and an order with no entry for the top.
TEST(NetlistWrapperTest, MissingTopModule) {
  Netlist marked = with_top(Module{}, "m");
  Netlist unmarked;
  unmarked.modules.insert_or_assign("m", Module{});
  struct Case {
    const char* what;
    Netlist netlist;
    std::optional<std::string> top;
    TopoOrder topo;
  };
  const Case cases[] = {
      {"no modules", Netlist{}, std::nullopt, {{"m", {}}}},
      {"no top attribute", unmarked, std::nullopt, {{"m", {}}}},
      {"given name is no module", marked, "n", {{"m", {}}, {"n", {}}}},
      {"given name differs in case", marked, "M", {{"M", {}}}},
      {"empty order", marked, std::nullopt, {}},
      {"no order entry for top", marked, std::nullopt, {{"other", {"a"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called directly, not through build_ok, because failure is the expected outcome here.
    auto w = build_netlist_wrapper(c.netlist, c.top, c.topo, std::nullopt);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), SimError::top_module());
    EXPECT_EQ(sim_error_message(w.error()), "Missing top module");
  }
}

// Cells listed in the top's order come first, by their first listing; repeats and names that match
// no cell are skipped, and unlisted cells follow in file order. For {"c","a","c","b"} that gives
// c, a, b, then d and e from the file order d, a, e, b, c.
TEST(NetlistWrapperTest, TopologicalOrderByFirstListing) {
  Module m;
  for (const char* key : {"d", "a", "e", "b", "c"}) m.cells.insert_or_assign(key, make_cell(std::string("T_") + key));
  struct Case {
    std::vector<std::string> listed;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {{"c", "a", "c", "b"}, {"c", "a", "b", "d", "e"}},
      {{"zz", "b", "nope", "e", "b"}, {"b", "e", "d", "a", "c"}},
      {{}, {"d", "a", "e", "b", "c"}},
      {{"C", " a", "a "}, {"d", "a", "e", "b", "c"}},  // names match byte for byte only
      {{"c", "b", "e", "a", "d"}, {"c", "b", "e", "a", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.listed));
    NetlistWrapper w = build_ok(with_top(m), {{"top", {c.listed.begin(), c.listed.end()}}});
    EXPECT_EQ(printed(w.cell_order), c.order);
    // The build also re-keys the top module's cells into the same order, so export and iteration
    // agree.
    EXPECT_EQ(keys(top_module_of(w).cells), c.order);
    // cell_positions has one entry per ordered cell; cell_record(w, i) is the cell at position i,
    // and get_cell resolves a name to the stored entry.
    ASSERT_EQ(w.cell_positions.size(), c.order.size());
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(cell_record(w, i).type, "T_" + c.order[i]);
      EXPECT_EQ(get_cell(w, w.cell_order[i]), top_module_of(w).cells.find(c.order[i]));
    }
  }

  // An order entry naming a missing cell is harmless. A module with neither cells nor netnames
  // adds no scope, not even the root, and leaves max_net_id at 0.
  NetlistWrapper empty = build_ok(with_top(Module{}), {{"top", {"x"}}});
  EXPECT_TRUE(empty.cell_order.empty());
  EXPECT_TRUE(empty.scopes.empty());
  EXPECT_EQ(empty.max_net_id, 0u);
}

// Naming rules from the table. A string scopename that is neither a bit pattern nor empty gives a
// one-part scope and strips that scope's "$flatten\" prefix from the name. Otherwise a separator
// splits the key into scope parts and a name. Without either, the whole key is the name, with
// whitespace removed. Cells ignore hdlname, and only the separator split adds a scope.
TEST(NetlistWrapperTest, CellNames) {
  struct Case {
    const char* key;
    Attrs attrs;
    std::optional<std::string> sep;
    Scope scope;
    std::string name;
    std::set<Scope> scopes;  // the only cell, no netnames: exactly what the cell adds
  };
  // With an empty separator the key splits around every UTF-8 character, so "ab" gives scope {"",
  // "a", "b"} and an empty name; a name that starts with its dotted scope path loses that prefix,
  // as "u1/u1.n" shows.
  const Case cases[] = {
      {"$flatten\\u1.$and$x.v:3$5", {{"scopename", S("u1")}}, std::nullopt, {"u1"}, "$and$x.v:3$5", {}},
      {"$flatten\\u1.$and$x.v:3$5", {}, std::nullopt, {}, "$flatten\\u1.$and$x.v:3$5", {}},
      {"$flatten\\u1.$and$x.v:3$5", {{"scopename", S("u1 ")}}, std::nullopt, {"u1"}, "$and$x.v:3$5", {}},
      {"a/b", {{"scopename", S("s")}}, "/", {"s"}, "a/b", {}},  // scopename beats the separator
      {"a/b", {{"scopename", S("0101")}}, "/", {"a"}, "b", {{"a"}}},  // a bit pattern is no name
      {"a/b", {{"scopename", S("")}}, "/", {"a"}, "b", {{"a"}}},
      {"a/b", {{"scopename", N(3)}}, "/", {"a"}, "b", {{"a"}}},
      {"a/b", {{"hdlname", S("u1 a")}}, "/", {"a"}, "b", {{"a"}}},  // cells ignore hdlname
      {"a/b/c", {}, "/", {"a", "b"}, "c", {{"a", "b"}}},
      {"c", {}, "/", {}, "c", {{}}},
      {"/x", {}, "/", {""}, "x", {{""}}},
      {"a//b", {}, "/", {"a", ""}, "b", {{"a", ""}}},
      {"x/", {}, "/", {"x"}, "", {{"x"}}},
      {" u 1 /n", {}, "/", {"u1"}, "n", {{" u 1 "}}},  // scope paths stay as split
      {"u1/u1.n", {}, "/", {"u1"}, "n", {{"u1"}}},
      {"a::b:::c", {}, "::", {"a", "b"}, ":c", {{"a", "b"}}},
      {"a:::b", {}, "::", {"a"}, ":b", {{"a"}}},
      {"ab", {}, "", {"", "a", "b"}, "", {{"", "a", "b"}}},
      {"", {}, "", {""}, "", {{""}}},
      {"\u00e9\u20ac", {}, "", {"", "\u00e9", "\u20ac"}, "", {{"", "\u00e9", "\u20ac"}}},
      {"a b", {}, "", {"", "a", "", "b"}, "", {{"", "a", " ", "b"}}},
      {"a\u00e9b\u00e9", {}, "\u00e9", {"a", "b"}, "", {{"a", "b"}}},
      {" a\tb ", {}, std::nullopt, {}, "ab", {}},
      {"a.b", {}, std::nullopt, {}, "a.b", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key '") + c.key + "' sep " + (c.sep ? "'" + *c.sep + "'" : "none"));
    Module m;
    // Each case builds a module holding just this one cell, so cell_order and scopes reflect only
    // its key and attributes.
    m.cells.insert_or_assign(c.key, make_cell("$and", c.attrs));
    NetlistWrapper w = build_ok(with_top(m), {{"top", {}}}, c.sep);
    ASSERT_EQ(w.cell_order.size(), 1u);
    // The cell's name holds whitespace-stripped parts, so " u 1 /n" gives scope {"u1"}, while the
    // scopes checked below keep the path as split, " u 1 ".
    EXPECT_EQ(w.cell_order[0], (HierName{c.scope, c.name}));
    // The top module's only cell is re-keyed to the printed form of that name.
    EXPECT_EQ(keys(top_module_of(w).cells), std::vector<std::string>{format_hier_name({c.scope, c.name})});
    EXPECT_EQ(scope_set(w), c.scopes);
  }
}

// $scopeinfo cells leave the cell order and the module but add a scope. That scope is the hdlname
// split on single spaces, so "cpu  alu" keeps an empty middle part and a trailing space adds none.
// Without a usable hdlname it is the key as one part, neither split by the separator nor replaced
// by scopename. Only the exact type counts.
TEST(NetlistWrapperTest, ScopeInfoCellsOnlyAddScopes) {
  Module m;
  m.cells.insert_or_assign("x", make_cell("$and"));
  m.cells.insert_or_assign("info1", make_cell("$scopeinfo", {{"hdlname", S("cpu  alu")}}));
  m.cells.insert_or_assign("info2", make_cell("$scopeinfo"));
  m.cells.insert_or_assign("info3", make_cell("$scopeinfo", {{"hdlname", S("01")}}));
  m.cells.insert_or_assign("info4", make_cell("$scopeinfo", {{"hdlname", S("u1 ")}}));
  m.cells.insert_or_assign("a/b", make_cell("$scopeinfo", {{"scopename", S("s")}}));
  m.cells.insert_or_assign("y", make_cell("$ScopeInfo"));  // types match exactly
  // Listing "info1" in the order does not keep it. "y" is listed and comes first, and "x" follows
  // unlisted; "x", split by "/" with no scope part, adds the root scope {}.
  NetlistWrapper w = build_ok(with_top(m), {{"top", {"info1", "y"}}}, "/");
  EXPECT_EQ(printed(w.cell_order), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(keys(top_module_of(w).cells), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(cell_record(w, 1).type, "$and");
  EXPECT_EQ(scope_set(w), (std::set<Scope>{{}, {"cpu", "", "alu"}, {"info2"}, {"info3"}, {"u1"}, {"a/b"}}));
}

// Netname rules from the table. Scopename wins over hdlname and is used whole, dots included.
// Otherwise hdlname, split on single spaces, gives scope parts and a last part as the name. A
// bit-pattern hdlname is ignored, so the key is split by the separator or, without one, used with
// whitespace removed. A dotted scope after "$flatten\" is dropped from the name.
TEST(NetlistWrapperTest, NetNames) {
  struct Case {
    const char* key;
    Attrs attrs;
    std::optional<std::string> sep;
    Scope scope;
    std::string name;
  };
  const Case cases[] = {
      {"n", {{"scopename", S("u1.u2")}}, std::nullopt, {"u1.u2"}, "n"},
      {"u1.u2.n", {{"hdlname", S("u1 u2 n")}}, std::nullopt, {"u1", "u2"}, "n"},
      {"x", {{"hdlname", S("cpu alu sum")}}, std::nullopt, {"cpu", "alu"}, "sum"},
      {"x", {{"hdlname", S("cpu alu sum ")}}, std::nullopt, {"cpu", "alu"}, "sum"},
      {"x", {{"hdlname", S("cpu  sum")}}, std::nullopt, {"cpu", ""}, "sum"},
      {"x", {{"hdlname", S("sum")}}, std::nullopt, {}, "sum"},
      {"s u m", {{"hdlname", S("0101")}}, std::nullopt, {}, "sum"},
      {"a/b", {{"hdlname", S("0101")}}, "/", {"a"}, "b"},
      {"$flatten\\u1.n", {{"scopename", S("u1")}, {"hdlname", S("p q")}}, "/", {"u1"}, "n"},
      {"a/b", {{"hdlname", S("p q")}}, "/", {"p"}, "q"},
      {"a/b/$flatten\\a.b.c", {}, "/", {"a", "b"}, "c"},
      {"$flatten\\u1.n", {}, std::nullopt, {}, "$flatten\\u1.n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Module m;
    // Two nets, 2 and 3, so both lookups must return them in bit order and max_net_id must be 3.
    m.netnames.insert_or_assign(c.key, make_netname({net(2), net(3)}, c.attrs));
    NetlistWrapper w = build_ok(with_top(m), {{"top", {}}}, c.sep);
    HierName expected{c.scope, c.name};
    std::string text = format_hier_name(expected);
    ASSERT_EQ(w.nets_by_hier_name.size(), 1u);
    EXPECT_EQ(w.nets_by_hier_name.begin()->name, expected);
    EXPECT_EQ(hier_nets(w, expected), (std::vector<NetId>{2, 3}));
    // nets_by_name looks up by printed text, the same key the export gives the netname.
    ASSERT_TRUE(w.nets_by_name(text));
    EXPECT_EQ(printed_nets(w, text), (std::vector<NetId>{2, 3}));
    EXPECT_EQ(keys(top_module_of(w).netnames), std::vector<std::string>{text});
    // A netname adds its own scope, never the split path.
    EXPECT_EQ(scope_set(w), std::set<Scope>{c.scope});
    EXPECT_EQ(w.max_net_id, 3u);
  }
}

// Scope {"u1.u2"} from scopename and {"u1","u2"} from hdlname both print "u1.u2", yet they stay
// two scopes and two hierarchical names; only the printed-name map, netname_nets, folds them into
// one entry.
TEST(NetlistWrapperTest, ScopesThatJoinAlikeStayApart) {
  Module m;
  m.netnames.insert_or_assign("n", make_netname({net(2)}, {{"scopename", S("u1.u2")}}));
  m.netnames.insert_or_assign("k", make_netname({net(3)}, {{"hdlname", S("u1 u2 n")}}));
  NetlistWrapper w = build_ok(with_top(m), {{"top", {}}});
  EXPECT_EQ(scope_set(w), (std::set<Scope>{{"u1.u2"}, {"u1", "u2"}}));
  EXPECT_EQ(w.nets_by_hier_name.size(), 2u);
  EXPECT_EQ(w.netname_nets.size(), 1u);  // both print 'u1.u2.n'
}

// Constants zero and one map to net ids 0 and 1, and nets keep their ids up to the uint32 maximum.
// The first X or Z fails with its letter, so {5, Z, X} reports "Z".
TEST(NetlistWrapperTest, BitsToNetIds) {
  struct Case {
    BitList bits;
    std::vector<NetId> nets;
    const char* direction;  // failure, when set
  };
  const Case cases[] = {
      {{net(5), constant(ConstBit::One), constant(ConstBit::Zero), net(7)}, {5, 1, 0, 7}, nullptr},
      {{net(0), net(1), net(4294967295u)}, {0, 1, 4294967295u}, nullptr},
      {{}, {}, nullptr},
      {{net(5), constant(ConstBit::Z), constant(ConstBit::X)}, {}, "Z"},
      {{constant(ConstBit::X), constant(ConstBit::Z)}, {}, "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.nets));
    auto got = bits_to_net_ids(c.bits);
    if (c.direction) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), PortError::make_direction(c.direction));
    } else {
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(*got, c.nets);
    }
  }
}

// The constant one in "k" becomes net id 1, which is why max_net_id is 1 although the only real
// net is 0; unscoped netnames add the root scope.
TEST(NetlistWrapperTest, NetnameBitsAndTheHighestNet) {
  Module m;
  m.netnames.insert_or_assign("empty", make_netname({}));
  m.netnames.insert_or_assign("k", make_netname({constant(ConstBit::One), net(0)}));
  NetlistWrapper w = build_ok(with_top(m), {{"top", {}}});
  EXPECT_EQ(printed_nets(w, "empty"), std::vector<NetId>{});
  EXPECT_EQ(hier_nets(w, HierName{{}, "empty"}), std::vector<NetId>{});
  EXPECT_EQ(printed_nets(w, "k"), (std::vector<NetId>{1, 0}));
  EXPECT_EQ(w.max_net_id, 1u);
  EXPECT_EQ(scope_set(w), std::set<Scope>{{}});

  // An "x" anywhere in any netname fails the build, whether or not a cell uses it.
  for (ConstBit bad : {ConstBit::X, ConstBit::Z}) {
    // Starts from a copy of the good module, so only the added netnames can make the build fail.
    Module f = m;
    f.netnames.insert_or_assign("unused", make_netname({net(2), constant(bad)}));
    // Inserted after "unused", so when bad is Z the error still names Z: the first failing netname
    // in file order decides the message.
    f.netnames.insert_or_assign("later", make_netname({constant(ConstBit::X)}));
    auto r = build_netlist_wrapper(with_top(f), std::nullopt, {{"top", {}}}, std::nullopt);
    ASSERT_FALSE(r.ok());
    const char* text = bad == ConstBit::X ? "X" : "Z";
    // The PortError that bits_to_net_ids produces comes back wrapped as a SimError::port.
    EXPECT_EQ(r.error(), SimError::port(PortError::make_direction(text)));
    EXPECT_EQ(sim_error_message(r.error()), std::string("Direction `") + text + "` not supported");
  }
}

// Cells whose names print alike all stay in cell_order and cell_positions. "a.b" unscoped and "b"
// with scopename "a" differ as names, while "a b" and "ab" become the same HierName.
TEST(NetlistWrapperTest, CellsWhosePrintedNamesCollideAreBothKept) {
  Module m;
  m.cells.insert_or_assign("first", make_cell("$not"));
  m.cells.insert_or_assign("a.b", make_cell("$and"));
  m.cells.insert_or_assign("x", make_cell("$or"));
  m.cells.insert_or_assign("b", make_cell("$xor", {{"scopename", S("a")}}));
  m.cells.insert_or_assign("a b", make_cell("$mux"));  // strips to 'ab'
  m.cells.insert_or_assign("ab", make_cell("$add"));
  NetlistWrapper w = build_ok(with_top(m), {{"top", {}}});

  ASSERT_EQ(w.cell_order.size(), 6u);
  EXPECT_EQ(w.cell_order[1], (HierName{{}, "a.b"}));
  EXPECT_EQ(w.cell_order[3], (HierName{{"a"}, "b"}));
  // These two names are equal, yet they hold two positions with different records.
  EXPECT_EQ(w.cell_order[4], w.cell_order[5]);
  std::vector<std::string> types;
  for (size_t i = 0; i < w.cell_positions.size(); ++i) types.push_back(cell_record(w, i).type.str());
  EXPECT_EQ(types, (std::vector<std::string>{"$not", "$and", "$or", "$xor", "$mux", "$add"}));

  // The export map merges them: the later record at the earlier position.
  const Module& top = top_module_of(w);
  // Four keys from six cells: each collision keeps the first key's position with the later cell's
  // record, so "a.b" holds $xor.
  EXPECT_EQ(keys(top.cells), (std::vector<std::string>{"first", "a.b", "x", "ab"}));
  EXPECT_EQ(top.cells.find("a.b")->type, "$xor");
  EXPECT_EQ(top.cells.find("ab")->type, "$add");
}

// Netnames "n" and "m" share hdlname "u1 q"; the later one's net 3 wins in both lookups, but the
// overwritten net 9 still counts toward max_net_id.
TEST(NetlistWrapperTest, NetnamesWhoseNamesCollideStillSizeTheStore) {
  Module m;
  m.netnames.insert_or_assign("n", make_netname({net(9)}, {{"hdlname", S("u1 q")}}));
  m.netnames.insert_or_assign("mid", make_netname({net(4)}));
  m.netnames.insert_or_assign("m", make_netname({net(3)}, {{"hdlname", S("u1 q")}}));
  NetlistWrapper w = build_ok(with_top(m), {{"top", {}}});
  EXPECT_EQ(w.nets_by_hier_name.size(), 2u);
  EXPECT_EQ(hier_nets(w, HierName{{"u1"}, "q"}), std::vector<NetId>{3});
  EXPECT_EQ(printed_nets(w, "u1.q"), std::vector<NetId>{3});
  EXPECT_EQ(w.max_net_id, 9u);
  const Module& top = top_module_of(w);
  // The merged key stays at the first netname's position, before "mid".
  EXPECT_EQ(keys(top.netnames), (std::vector<std::string>{"u1.q", "mid"}));
  EXPECT_EQ(top.netnames.find("u1.q")->bits, BitList{net(3)});
}

// Only the top module is re-keyed: its ports keep "p q", its $scopeinfo cell is dropped and its
// netname becomes "pq". The creator and module "sub" stay as read, and the X in "sub"'s netname
// does not fail the build.
TEST(NetlistWrapperTest, OtherModulesAndFieldsStayAsRead) {
  Module sub;
  sub.cells.insert_or_assign("a b", make_cell("$and"));
  sub.netnames.insert_or_assign("n m", make_netname({constant(ConstBit::X)}));
  Module top;
  Port p;
  p.bits = {net(2)};
  top.ports.insert_or_assign("p q", p);
  top.cells.insert_or_assign("$scopeinfo cell", make_cell("$scopeinfo"));
  top.netnames.insert_or_assign("p q", make_netname({net(2)}));
  Netlist n;
  n.creator = "me";
  n.modules.insert_or_assign("sub", sub);
  n.modules.insert_or_assign("top", top);
  // Neither module is marked, so the top name is given.
  NetlistWrapper w = build_ok(n, {{"top", {}}}, std::nullopt, "top");
  EXPECT_EQ(w.netlist.creator, "me");
  EXPECT_EQ(*w.netlist.modules.find("sub"), sub);
  const Module& t = top_module_of(w);
  EXPECT_EQ(keys(t.ports), std::vector<std::string>{"p q"});
  EXPECT_TRUE(t.cells.empty());
  EXPECT_EQ(keys(t.netnames), std::vector<std::string>{"pq"});
}

// Reads the whole file in binary mode, so the bytes reach the parser without newline translation.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A built wrapper together with the cell names that the .torder file lists for "top", in listed
// order.
struct YosysDesign {
  NetlistWrapper wrapper;
  std::vector<std::string> listed;
};

// Reads <design>.json and <design>.torder from the names test data; a parse failure is recorded
// and yields an empty design.
YosysDesign load(const char* design) {
  std::filesystem::path dir = std::filesystem::path(TESVORI_SOURCE_DIR) / "tests/data/names";
  auto netlist = parse_netlist(read_file(dir / (std::string(design) + ".json")));
  EXPECT_TRUE(netlist.ok()) << read_error_message(netlist.error());
  if (!netlist.ok()) return {};
  std::string torder = read_file(dir / (std::string(design) + ".torder"));
  TopoOrder topo = parse_topo_order(torder);
  // Copied before the order is moved into the build.
  std::vector<std::string> listed(topo["top"].begin(), topo["top"].end());
  return {build_ok(std::move(netlist).value(), std::move(topo)), std::move(listed)};
}

// hier.v flattened by Yosys: nets carry "hdlname", cells keep "$flatten\" in their keys.
TEST(NetlistWrapperTest, FlattenedYosysNetlist) {
  YosysDesign d = load("hier");
  const NetlistWrapper& w = d.wrapper;
  EXPECT_EQ(w.top_module, "top");
  // The built order equals the listing exactly, and the listing has five names, so every cell of
  // the top appears in it.
  EXPECT_EQ(printed(w.cell_order), d.listed);
  EXPECT_EQ(d.listed.size(), 5u);
  // For each cell, lookup by name and lookup by position return the same record.
  for (size_t i = 0; i < w.cell_order.size(); ++i)
    EXPECT_EQ(*get_cell(w, w.cell_order[i]), cell_record(w, i));

  EXPECT_EQ(hier_nets(w, HierName{{"u1", "add0"}, "sum"}), (std::vector<NetId>{10, 11}));
  EXPECT_EQ(printed_nets(w, "u1.add0.partial"), (std::vector<NetId>{12, 13}));
  EXPECT_EQ(printed_nets(w, "u1.clk"), std::vector<NetId>{2});
  EXPECT_EQ(printed_nets(w, "out"), (std::vector<NetId>{7, 8}));
  // This net keeps its whole "$flatten\" key as a name in the root scope.
  EXPECT_EQ(hier_nets(w, HierName{{}, "$flatten\\u1.\\add0.$and$hier.v:5$2_Y"}), std::vector<NetId>{14});
  EXPECT_EQ(scope_set(w), (std::set<Scope>{{}, {"u1"}, {"u1", "add0"}}));
  EXPECT_EQ(w.max_net_id, 14u);

  // The export holds the re-keyed top module and reads back equal.
  std::string text = netlist_to_json(w.netlist);
  auto back = parse_netlist(text);
  ASSERT_TRUE(back.ok()) << read_error_message(back.error());
  EXPECT_EQ(*back, w.netlist);
}

// collide.v: the top-level net '\u1.s' and the flattened 'u1.s' (renamed 'u1.s_1' by
// Yosys, "hdlname" 'u1 s') print alike.
TEST(NetlistWrapperTest, YosysNetnamesThatPrintAlike) {
  YosysDesign d = load("collide");
  const NetlistWrapper& w = d.wrapper;
  EXPECT_EQ(hier_nets(w, HierName{{}, "u1.s"}), std::vector<NetId>{5});
  // The top-level net is a single name in the root scope, holding net 5; the flattened one splits
  // into scope u1 and name s, holding net 4.
  EXPECT_EQ(hier_nets(w, HierName{{"u1"}, "s"}), std::vector<NetId>{4});
  // Of the two, the later netname in the file ("u1.s_1", hdlname "u1 s").
  EXPECT_EQ(printed_nets(w, "u1.s"), std::vector<NetId>{4});
  const Module& top = top_module_of(w);
  // Both nets fold into the single printed key "u1.s", which holds net 4.
  EXPECT_EQ(keys(top.netnames), (std::vector<std::string>{"a", "b", "u1.a", "u1.s", "y", "z"}));
  EXPECT_EQ(top.netnames.find("u1.s")->bits, BitList{net(4)});
  EXPECT_EQ(w.max_net_id, 5u);
  // The names of one scope hold one list of its parts.
  std::vector<const std::vector<std::string>*> u1_scopes;
  for (const NetlistWrapper::NamedNets& named : w.nets_by_hier_name)
    if (named.name.scope == std::vector<std::string>{"u1"}) u1_scopes.push_back(&named.name.scope.parts());
  ASSERT_EQ(u1_scopes.size(), 2u);  // u1.a, u1.s
  EXPECT_EQ(u1_scopes[0], u1_scopes[1]);
}

// pipeline_hier.json keeps three modules; only the second carries the "top" attribute.
TEST(NetlistWrapperTest, YosysHierarchyKeepsOtherModules) {
  std::filesystem::path file = std::filesystem::path(TESVORI_SOURCE_DIR) / "tests/data/yosys/pipeline_hier.json";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  auto netlist = parse_netlist(read_file(file));
  ASSERT_TRUE(netlist.ok()) << read_error_message(netlist.error());
  Netlist original = *netlist;
  // The order has entries for "pipeline" and "stage", but the top still comes from the attribute;
  // "s1" is listed, and "s0" follows unlisted.
  NetlistWrapper w = build_ok(std::move(netlist).value(), {{"pipeline", {"s1"}}, {"stage", {}}});
  EXPECT_EQ(w.top_module, "pipeline");
  EXPECT_EQ(printed(w.cell_order), (std::vector<std::string>{"s1", "s0"}));
  // Modules keep their order, and the modules that are not top compare equal to the parsed
  // originals.
  EXPECT_EQ(keys(w.netlist.modules), (std::vector<std::string>{"adder", "pipeline", "stage"}));
  EXPECT_EQ(*w.netlist.modules.find("stage"), *original.modules.find("stage"));
  EXPECT_EQ(*w.netlist.modules.find("adder"), *original.modules.find("adder"));
}

}  // namespace
}  // namespace tesvori
