// design_builder_test.cpp: building designs from files, the cell builder's walk, lines and
// mapping, and port configuration.
#include "sim/design_builder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/internal_failure.h"
#include "temp_files.h"

namespace tesvori {
namespace {

using testing::ScopedEnv;
using testing::StdoutCapture;
using testing::TempDir;

// One cell of a hand-written netlist.
struct CellSpec {
  // A cell's name and type, plus its connections and parameters as raw JSON object texts;
  // parameters default to an empty object.
  std::string name, type, connections, parameters = "{}";
};

// Builds a netlist JSON text with one module "top", marked by its top attribute, and the cells in
// the given order. The port, connection, parameter and netname texts are pasted in unchecked, so
// each must already be valid JSON.
std::string netlist_json(const std::string& ports, const std::vector<CellSpec>& cells, const std::string& netnames) {
  std::ostringstream s;
  s << R"({"modules":{"top":{"attributes":{"top":1},"ports":)" << ports << R"(,"cells":{)";
  for (size_t i = 0; i < cells.size(); ++i) {
    const CellSpec& c = cells[i];
    // The comma goes before every cell but the first, which keeps the object valid for zero cells
    // as well.
    s << (i ? "," : "") << '"' << c.name << R"(":{"type":")" << c.type << R"(","parameters":)" << c.parameters
      << R"(,"connections":)" << c.connections << "}";
  }
  s << R"(},"netnames":)" << netnames << "}}}";
  return s.str();
}

// Keeps the temp directory alive as long as the design built from its files. The design starts as
// a top-module error only so the struct can be default-built before the real result is assigned.
struct Built {
  TempDir dir;
  Result<HardwareDesign, CoreError> design = err(CoreError(SimError::top_module()));
};

// Writes the netlist and order texts into a fresh temp directory and builds from those two files,
// with both optional arguments empty. The result is heap-held so the directory and the design
// leave together.
std::unique_ptr<Built> build(const std::string& netlist, const std::string& torder,
                             const CellMapping* mapping = nullptr) {
  auto b = std::make_unique<Built>();
  std::string n = b->dir.write("n.json", netlist);
  std::string t = b->dir.write("t.txt", torder);
  b->design = build_hardware_design(n, t, std::nullopt, std::nullopt, mapping);
  return b;
}

// Returns the lines of `text` that begin with `prefix`; rfind from position 0 can only match at
// the start.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Inputs a and b are nets 2 and 3 and output y is net 4; every cell below reads or drives only
// these nets.
const char* kNets = R"({"a":{"bits":[2]},"b":{"bits":[3]},"y":{"bits":[4]}})";
const char* kPorts = R"({"a":{"direction":"input","bits":[2]},"b":{"direction":"input","bits":[3]},"y":{"direction":"output","bits":[4]}})";

TEST(DesignBuilderTest, CellsAreBuiltFromTheEndOfTheOrder) {
  // Netlist order d, a, e, b, c; the order file lists c, a, b: the cell order is
  // c, a, b, d, e and the cells are built and evaluated as e, d, b, a, c.
  std::vector<CellSpec> cells = {
      {"d", "$_BUF_", R"({"A":[2],"Y":[4]})"}, {"a", "$_NOT_", R"({"A":[2],"Y":[4]})"},
      {"e", "$_AND_", R"({"A":[2],"B":[3],"Y":[4]})"}, {"b", "$_OR_", R"({"A":[2],"B":[3],"Y":[4]})"},
      {"c", "$_XOR_", R"({"A":[2],"B":[3],"Y":[4]})"}};
  // Setting TESVORI_DEBUG, even to an empty value, turns on the "Parsing cell" and "Parsing
  // connections" lines that the capture checks.
  ScopedEnv debug("TESVORI_DEBUG", "");
  StdoutCapture capture;
  auto b = build(netlist_json(kPorts, cells, kNets), "module top\ncell c\ncell a\ncell b\n");
  std::string out = capture.take();
  ASSERT_TRUE(b->design.ok()) << b->design.error().message();
  std::vector<CellKind> kinds;
  // The design keeps its cells in build order, so these kinds read e, d, b, a, c.
  for (const SimCell& c : b->design->cells()) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<CellKind>{CellKind::GateAnd, CellKind::GateBuf, CellKind::GateOr, CellKind::GateNot,
                                          CellKind::GateXor}));
  // One "Parsing cell" line per cell, with the type in backticks, in the same build order as the
  // kinds, and one connections dump for each cell.
  EXPECT_EQ(lines_starting(out, "Parsing cell"),
            (std::vector<std::string>{"Parsing cell `$_AND_`", "Parsing cell `$_BUF_`", "Parsing cell `$_OR_`",
                                      "Parsing cell `$_NOT_`", "Parsing cell `$_XOR_`"}));
  EXPECT_EQ(lines_starting(out, "Parsing connections").size(), 5u);
}

TEST(DesignBuilderTest, ConnectionDumpIsInByteOrderOfThePortNames) {
  // Written out of order: a name that is a prefix of another comes first, and bytes
  // from 0x80 up sort after ASCII.
  std::vector<CellSpec> cells = {{"u", "$_AND_", "{\"Y\":[4],\"\xc3\xa9\":[2],\"B\":[3],\"AB\":[],\"A\":[2,3]}"}};
  ScopedEnv debug("TESVORI_DEBUG", "");
  StdoutCapture capture;
  auto b = build(netlist_json(kPorts, cells, kNets), "module top\ncell u\n");
  ASSERT_TRUE(b->design.ok()) << b->design.error().message();
  // Ports are dumped as an indented object with a trailing comma after every bit and every entry,
  // and an empty bit list stays "[]" on one line. "AB" landing between "A" and "B" shows the order
  // is byte-wise, not by length.
  EXPECT_EQ(capture.take(),
            "Parsing cell `$_AND_`\n"
            "Parsing connections: {\n"
            "    \"A\": [\n        2,\n        3,\n    ],\n"
            "    \"AB\": [],\n"
            "    \"B\": [\n        3,\n    ],\n"
            "    \"Y\": [\n        4,\n    ],\n"
            "    \"\xc3\xa9\": [\n        2,\n    ],\n"
            "}\n");
}

TEST(DesignBuilderTest, MappedAndUnmappedTypesInTurn) {
  // Runs of one type and changes of type, mapped or not: each cell gets its own type's
  // constructor and port names, whatever the cell before it had.
  CellMapping mapping{{"X", {"$_BUF_", std::unordered_map<std::string, std::string>{{"P", "A"}, {"Q", "Y"}}}},
                      {"MYAND", {"$_AND_", std::nullopt}}};
  // Mapped type X has ports P and Q, renamed to the buffer's A and Y; MYAND keeps its own port
  // names.
  const std::string x = R"({"P":[3],"Q":[4]})", not_ = R"({"A":[2],"Y":[4]})", and_ = R"({"A":[3],"B":[2],"Y":[4]})";
  // Built from the end of the order: c6 first.
  std::vector<CellSpec> cells = {{"c1", "X", x},        {"c2", "X", x},     {"c3", "$_NOT_", not_},
                                 {"c4", "MYAND", and_}, {"c5", "X", x},     {"c6", "$_NOT_", not_}};
  auto b = build(netlist_json(kPorts, cells, kNets), "module top\ncell c1\ncell c2\ncell c3\ncell c4\ncell c5\ncell c6\n",
                 &mapping);
  ASSERT_TRUE(b->design.ok()) << b->design.error().message();
  std::vector<std::pair<CellKind, NetId>> got;
  // The first slot holds the net wired to each cell's first constructor port: net 2 for the
  // inverters, and net 3 for the and-gate's A and for every X cell's renamed P.
  for (const SimCell& c : b->design->cells()) got.emplace_back(c.kind, c.slots[0]);
  // The expected list reads c6 down to c1.
  EXPECT_EQ(got, (std::vector<std::pair<CellKind, NetId>>{{CellKind::GateNot, 2},
                                                          {CellKind::GateBuf, 3},
                                                          {CellKind::GateAnd, 3},
                                                          {CellKind::GateNot, 2},
                                                          {CellKind::GateBuf, 3},
                                                          {CellKind::GateBuf, 3}}));
}

// Strings are read as unsigned binary with at most one leading '+', and an empty string is 0.
// "+101" gives 5 and 32 ones give 4294967295. Leading zeros beyond 32 digits are allowed, but 33
// significant digits overflow and give nothing. Signs alone, '-', other characters or a leading
// space also give nothing.
TEST(DesignBuilderTest, ParameterConversion) {
  struct Case {
    AttributeVal value;
    std::optional<uint32_t> expected;
  };
  auto s = [](const char* t) { return AttributeVal::make_string(t); };
  const Case cases[] = {
      {AttributeVal::make_number(7), 7u},
      {s(""), 0u},
      {s("+"), std::nullopt},
      {s("-"), std::nullopt},
      {s("+101"), 5u},
      {s("++1"), std::nullopt},
      {s("-1"), std::nullopt},
      {s("00000000000000000000000000001000"), 8u},
      {s("0000000000000000000000000000000000001"), 1u},
      {s("11111111111111111111111111111111"), 4294967295u},
      {s("100000000000000000000000000000000"), std::nullopt},
      {s("1x0"), std::nullopt},
      {s("abc"), std::nullopt},
      {s(" 1"), std::nullopt},
  };
  for (const Case& c : cases) {
    // The debug form of the value names the failing case.
    SCOPED_TRACE(debug_attribute_val(c.value));
    EXPECT_EQ(convert_parameter(c.value), c.expected);
  }
}

// WIDTH converts (binary 100 is 4) and is kept without output. INIT and MEMID do not convert, so
// each gets an "Ignoring parameter" line with its debug form, printed even with TESVORI_DEBUG
// unset. The build still succeeds.
TEST(DesignBuilderTest, UnconvertedParametersArePrintedAndDropped) {
  std::vector<CellSpec> cells = {{"u", "$_NOT_", R"({"A":[2],"Y":[4]})",
                                  R"({"WIDTH":"00000000000000000000000000000100","INIT":"1x0","MEMID":"\\mem"})"}};
  ScopedEnv debug("TESVORI_DEBUG", nullptr);
  StdoutCapture capture;
  auto b = build(netlist_json(kPorts, cells, kNets), "module top\ncell u\n");
  EXPECT_EQ(capture.take(), "Ignoring parameter `INIT=S(\"1x0\")`\nIgnoring parameter `MEMID=S(\"\\\\mem\")`\n");
  EXPECT_TRUE(b->design.ok());
}

// Both cells carry parameters that would print "Ignoring" lines, and debug output is on. The empty
// capture shows the "x" bit in the connections of "bad" fails the build before any of its lines,
// or any of "first", are printed.
TEST(DesignBuilderTest, XInAConnectionFailsBeforeAnythingIsPrinted) {
  std::vector<CellSpec> cells = {{"first", "$_NOT_", R"({"A":[2],"Y":[4]})", R"({"P":"x"})"},
                                 {"bad", "$_NOT_", R"({"A":["x"],"Y":[4]})", R"({"Q":"z"})"}};
  ScopedEnv debug("TESVORI_DEBUG", "1");
  StdoutCapture capture;
  // "bad" is built first (last in the cell order) and fails at once.
  auto b = build(netlist_json(kPorts, cells, kNets), "module top\ncell first\ncell bad\n");
  EXPECT_EQ(capture.take(), "");
  ASSERT_FALSE(b->design.ok());
  // An "x" bit in a connection is reported with the direction wording "Direction `X`".
  EXPECT_EQ(b->design.error().message(), "Direction `X` not supported");
}

// Each case builds one cell u of the given type under its own mapping. A null error means the
// build must succeed with the cell of the given kind.
TEST(DesignBuilderTest, CellMapping) {
  const std::string dff_cells = R"({"C":[2],"D":[3],"Q":[4]})";
  struct Case {
    const char* what;
    std::string type, connections;
    CellMapping mapping;
    const char* error;  // nullptr: builds
    CellKind kind = CellKind::GateBuf;
  };
  std::vector<Case> cases;
  cases.push_back({"unmapped unsupported type", "$_DFF_N_", dff_cells, {}, "Unsupported cell `$_DFF_N_`"});
  // An unregistered target type is reported by the target's name, not by the type written in the
  // netlist.
  cases.push_back({"mapped onto an unregistered type", "$_DFF_N_", dff_cells,
                   {{"$_DFF_N_", {"$_DFF_NX_", std::nullopt}}}, "Unsupported cell `$_DFF_NX_`"});
  cases.push_back({"mapping without port map", "MYAND", R"({"A":[2],"B":[3],"Y":[4]})",
                   {{"MYAND", {"$_AND_", std::nullopt}}}, nullptr, CellKind::GateAnd});
  cases.push_back({"port map renames the clock", "DFF", R"({"CK":[2],"D":[3],"Q":[4]})",
                   {{"DFF", {"$_DFF_P_", std::unordered_map<std::string, std::string>{{"CK", "C"}, {"D", "D"}, {"Q", "Q"}}}}},
                   nullptr, CellKind::GateDffP});
  // A mapping keyed on a different type leaves this cell's type alone.
  cases.push_back({"mapping for another type", "$_NOT_", R"({"A":[2],"Y":[4]})",
                   {{"$_AND_", {"$_OR_", std::nullopt}}}, nullptr, CellKind::GateNot});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = build(netlist_json(kPorts, {{"u", c.type, c.connections}}, kNets), "module top\ncell u\n", &c.mapping);
    if (c.error) {
      ASSERT_FALSE(b->design.ok());
      EXPECT_EQ(b->design.error().message(), c.error);
    } else {
      ASSERT_TRUE(b->design.ok()) << b->design.error().message();
      EXPECT_EQ(b->design->cells()[0].kind, c.kind);
    }
  }
}

// The cell has a port R that the port map does not list; this throws InternalFailure instead of
// returning an error result.
TEST(DesignBuilderTest, PortMapWithAMissingPortIsAnInternalFailure) {
  CellMapping mapping{{"DFF", {"$_DFF_P_", std::unordered_map<std::string, std::string>{{"CK", "C"}, {"D", "D"}, {"Q", "Q"}}}}};
  std::string netlist = netlist_json(kPorts, {{"u", "DFF", R"({"CK":[2],"D":[3],"Q":[4],"R":[3]})"}}, kNets);
  EXPECT_THROW(build(netlist, "module top\ncell u\n", &mapping), InternalFailure);
}

// A and B both map to A; the buffer's first slot ends up on net 3, B's net, not on A's net 2.
TEST(DesignBuilderTest, PortMapSendingTwoPortsToOneNameKeepsTheLater) {
  CellMapping mapping{{"X", {"$_BUF_", std::unordered_map<std::string, std::string>{{"A", "A"}, {"B", "A"}, {"Y", "Y"}}}}};
  auto b = build(netlist_json(kPorts, {{"u", "X", R"({"A":[2],"B":[3],"Y":[4]})"}}, kNets), "module top\ncell u\n",
                 &mapping);
  ASSERT_TRUE(b->design.ok());
  EXPECT_EQ(b->design->cells()[0].slots[0], 3u);
}

// Each case checks the full error text, with OS failures carrying their "(os error N)" suffix.
TEST(DesignBuilderTest, FileErrors) {
  TempDir dir;
  std::string good = dir.write("n.json", netlist_json(kPorts, {}, kNets));
  std::string torder = dir.write("t.txt", "module top\n");
  std::string bad_utf8 = dir.write("bad.txt", "module top\n\xff\n");
  std::string bad_json = dir.write("bad.json", "{\n  x");
  struct Case {
    std::string netlist, torder, text;
  };
  const Case cases[] = {
      {dir.path() + "/missing.json", torder, "No such file or directory (os error 2)"},
      {dir.path(), torder, "Is a directory (os error 21)"},
      {std::string("n\0.json", 7), torder, "file name contained an unexpected NUL byte"},
      {good, dir.path() + "/missing.txt", "No such file or directory (os error 2)"},
      {good, bad_utf8, "stream did not contain valid UTF-8"},
      // The netlist is parsed before the order file is opened.
      {bad_json, dir.path() + "/missing.txt", "key must be a string at line 2 column 3"},
      {good, dir.write("empty.txt", ""), "Missing top module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Built directly rather than through build(), so that a path can be missing, a directory or
    // contain a NUL byte.
    auto d = build_hardware_design(c.netlist, c.torder, std::nullopt, std::nullopt, nullptr);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().full_text(), c.text);
  }
}

TEST(DesignBuilderTest, StoreSizeAndPortTable) {
  // Netnames name nets up to 9 and the ports up to 12: a store of 13 nets; a cell on net
  // 14 fails only when evaluated.
  const char* nets = R"({"a":{"bits":[2,3,4,5,6,7,8,9]},"y":{"bits":["1"]}})";
  // The output's only bit is net 12 while netnames stop at 9, so the store holds 12 + 1 = 13 nets.
  // The cell's net 14 lies outside it, which only marks the cell for a range check.
  const char* ports = R"({"a":{"direction":"input","bits":[2,3,4,5,6,7,8,9]},"y":{"direction":"output","bits":[12]}})";
  auto b = build(netlist_json(ports, {{"u", "$_NOT_", R"({"A":[2],"Y":[14]})"}}, nets), "module top\n");
  ASSERT_TRUE(b->design.ok());
  HardwareDesign& d = *b->design;
  EXPECT_EQ(d.store().num_nets(), 13u);
  // An 8-bit port has shape [1, 8].
  EXPECT_EQ(d.port_shape("a").value(), (ShapePair{1, 8}));
  EXPECT_EQ(d.port_direction("y").value(), PortDirection::Output);
  EXPECT_EQ(sim_error_message(d.port_shape("nope").error()), "Port `nope` doesn't exist");
  EXPECT_EQ(d.cells()[0].needs_range_check, 1);

  // A netlist whose only net bits are the constant "0", or that has no nets at all, throws
  // InternalFailure. A lone constant "1" gives a store of two nets.
  const char* only_zero = R"({"a":{"bits":["0"]}})";
  EXPECT_THROW(build(netlist_json("{}", {}, only_zero), "module top\n"), InternalFailure);
  EXPECT_THROW(build(netlist_json("{}", {}, "{}"), "module top\n"), InternalFailure);
  auto two = build(netlist_json("{}", {}, R"({"one":{"bits":["1"]}})"), "module top\n");
  ASSERT_TRUE(two->design.ok());
  EXPECT_EQ(two->design->store().num_nets(), 2u);

  // A single inout port fails the whole build with the direction message.
  const char* inout = R"({"a":{"direction":"input","bits":[2]},"b":{"direction":"inout","bits":[3]},"y":{"direction":"output","bits":[4]}})";
  auto io = build(netlist_json(inout, {}, kNets), "module top\n");
  ASSERT_FALSE(io->design.ok());
  EXPECT_EQ(io->design.error().message(), "Direction `inout` not supported");
}

TEST(DesignBuilderTest, ApplyPortConfig) {
  const char* nets = R"({"a":{"bits":[2,3,4,5,6,7,8,9]},"c":{"bits":[10]},"w":{"bits":[]},"two":{"bits":[11,12]}})";
  const char* ports = R"({"a":{"direction":"input","bits":[2,3,4,5,6,7,8,9]},"c":{"direction":"input","bits":[10]},)"
                      R"("z":{"direction":"input","bits":[]},"two":{"direction":"input","bits":[11,12]},)"
                      R"("nonet":{"direction":"input","bits":[13]}})";
  struct Case {
    const char* port;
    PortConfigValues config;
    std::string outcome;  // "n=<count> [r, c]" or the error text with its class
  };
  // shape(a, n) requests [a, n] as neither clock nor reset, with no polarity.
  auto shape = [](uint32_t a, uint32_t n) { return PortConfigValues{{a, n}, false, false, std::nullopt}; };
  // A request [1, n] on the 8-bit port becomes [n, 8 / n]. So 4 gives [4, 2], while 3 gives [3, 2]
  // and 16 gives [16, 0], both rejected because they no longer cover 8 bits. The zero-bit port z
  // takes any count, and polarity is ignored unless a clock or reset is asked for. A clock or
  // reset needs a polarity of 0 or 1, exactly one bit, a net named after the port, and not both
  // roles.
  const Case cases[] = {
      {"a", shape(1, 4), "n=4 [4, 2]"},
      {"a", shape(1, 8), "n=8 [8, 1]"},
      {"a", shape(1, 1), "n=1 [1, 8]"},
      {"a", shape(1, 3), "core: incompatible shapes: requested=[3, 2], actual=[1, 8]"},
      {"a", shape(1, 16), "core: incompatible shapes: requested=[16, 0], actual=[1, 8]"},
      {"a", shape(2, 4), "fault 1: Only 1D shapes supported: [2, 4]"},
      {"z", shape(1, 5), "n=5 [5, 0]"},
      {"a", {{1, 1}, false, false, 7}, "n=1 [1, 8]"},
      {"c", {{1, 1}, true, false, std::nullopt}, "fault 0: No polarity given"},
      {"c", {{2, 1}, true, false, std::nullopt}, "fault 0: No polarity given"},
      {"c", {{1, 1}, true, false, 2}, "core: Couldn't convert `2` to a Bit, must be 0 or 1"},
      {"two", {{1, 1}, true, false, 1}, "fault 3: >1 clock or reset bits"},
      {"w", {{1, 1}, false, true, 1}, "fault 3: >1 clock or reset bits"},
      {"nonet", {{1, 1}, true, false, 1}, "fault 2: No net `nonet`"},
      {"c", {{1, 1}, true, true, 0}, "core: Signal cannot be configured as both a reset and clock"},
      {"c", {{1, 1}, true, false, 1}, "n=1 [1, 1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " -> " + c.outcome);
    // Every case gets a freshly built design, since a success reshapes the port or binds a clock.
    auto b = build(netlist_json(ports, {}, nets), "module top\n");
    ASSERT_TRUE(b->design.ok()) << b->design.error().message();
    auto r = apply_port_config(*b->design, c.port, c.config);
    std::string got;
    if (r.ok()) {
      auto s = b->design->port_shape(c.port).value();
      // On success the returned value is the count, printed with the port's new shape.
      got = "n=" + std::to_string(r.value()) + " [" + std::to_string(s[0]) + ", " + std::to_string(s[1]) + "]";
    } else if (auto* f = std::get_if<ConfigFault>(&r.error())) {
      got = "fault " + std::to_string(static_cast<int>(f->kind)) + ": " + f->text;
    } else {
      got = "core: " + std::get<CoreError>(r.error()).message();
    }
    EXPECT_EQ(got, c.outcome);
  }
}

TEST(DesignBuilderTest, ClockAndResetBindings) {
  const char* nets = R"({"c":{"bits":[2]},"r":{"bits":[3]}})";
  const char* ports = R"({"c":{"direction":"input","bits":[2]},"r":{"direction":"output","bits":[3]}})";
  auto b = build(netlist_json(ports, {}, nets), "module top\n");
  ASSERT_TRUE(b->design.ok());
  HardwareDesign& d = *b->design;
  ASSERT_TRUE(apply_port_config(d, "r", {{1, 1}, false, true, 0}).ok());  // an output may be the reset
  ASSERT_TRUE(apply_port_config(d, "c", {{1, 1}, true, false, 1}).ok());
  ASSERT_TRUE(d.clock() && d.reset());
  EXPECT_EQ(d.clock()->net, 2u);
  EXPECT_EQ(d.clock()->polarity, 1);
  EXPECT_EQ(d.reset()->net, 3u);
  EXPECT_EQ(d.reset()->polarity, 0);
  // The net already bound as reset cannot also become the clock, whichever port names it.
  auto again = apply_port_config(d, "r", {{1, 1}, true, false, 1});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(std::get<CoreError>(again.error()).message(), "Signal cannot be configured as both a reset and clock");
}

// The fourth argument names the top module; a name the netlist lacks fails with the same message
// as an order file without a module line.
TEST(DesignBuilderTest, TopModuleArgument) {
  TempDir dir;
  std::string n = dir.write("n.json", netlist_json(kPorts, {}, kNets));
  std::string t = dir.write("t.txt", "module top\n");
  auto typo = build_hardware_design(n, t, std::nullopt, std::string("tpo"), nullptr);
  ASSERT_FALSE(typo.ok());
  EXPECT_EQ(typo.error().message(), "Missing top module");
  EXPECT_TRUE(build_hardware_design(n, t, std::nullopt, std::string("top"), nullptr).ok());
}

}  // namespace
}  // namespace tesvori
