// netlist_writer_test.cpp: the exact compact JSON of netlist records, and reading it back.
#include "core/netlist_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "core/netlist_reader.h"

namespace tesvori {
namespace {

// One input port on net 2 in module "top", with creator "Y".
Netlist single_port_netlist() {
  Port a;
  a.direction = PortDirection::Input;
  a.bits = {BitVal::make_net(2)};
  Module top;
  top.ports.insert_or_assign("a", a);
  Netlist n;
  n.creator = "Y";
  n.modules.insert_or_assign("top", top);
  return n;
}

// The output is compact JSON: no spaces, every module field written even when empty, and port
// fields in the order direction, bits, offset, upto, signed.
TEST(NetlistWriterTest, ExactTexts) {
  EXPECT_EQ(netlist_to_json(Netlist{}), R"({"creator":"","modules":{}})");
  EXPECT_EQ(netlist_to_json(single_port_netlist()),
            R"({"creator":"Y","modules":{"top":{"attributes":{},"parameter_default_values":{},)"
            R"("ports":{"a":{"direction":"input","bits":[2],"offset":0,"upto":0,"signed":0}},)"
            R"("cells":{},"memories":{},"netnames":{}}}})");
}

// Fills the fields with telling values to pin each record's key order. Constants are written as
// the strings "0", "1", "x" and "z" while net ids stay numbers. The uint32 and int64 limits appear
// in full, and modules keep insertion order, "m" before "empty".
TEST(NetlistWriterTest, EveryFieldInDeclaredOrder) {
  Cell cell;
  cell.hide_name = 7;
  cell.type = "$add";
  cell.parameters.insert_or_assign("A_WIDTH", AttributeVal::make_number(std::numeric_limits<uint32_t>::max()));
  cell.parameters.insert_or_assign("INIT", AttributeVal::make_string("01x"));
  cell.attributes.insert_or_assign("n", AttributeVal::make_number(5));
  cell.attributes.insert_or_assign("s", AttributeVal::make_string("5"));
  cell.port_directions.insert_or_assign("A", PortDirection::Input);
  cell.port_directions.insert_or_assign("Y", PortDirection::Output);
  cell.port_directions.insert_or_assign("Q", PortDirection::InOut);
  cell.connections.insert_or_assign("A", BitList{BitVal::make_net(7), BitVal::make_const(ConstBit::X),
                                                 BitVal::make_const(ConstBit::One)});
  cell.connections.insert_or_assign("Y", BitList{BitVal::make_const(ConstBit::Zero),
                                                 BitVal::make_const(ConstBit::Z), BitVal::make_net(0)});
  cell.connections.insert_or_assign("Q", BitList{});

  Port port;
  port.direction = PortDirection::Output;
  port.offset = -1;
  port.upto = 1;
  port.is_signed = 2;

  Memory memory;
  memory.hide_name = 1;
  memory.attributes.insert_or_assign("src", AttributeVal::make_string("m.v:1"));
  memory.width = 8;
  memory.size = 4294967295u;
  memory.start_offset = 3;

  Netname netname;
  netname.hide_name = 1;
  netname.bits = {BitVal::make_net(4294967295u)};
  netname.offset = std::numeric_limits<int64_t>::min();
  netname.attributes.insert_or_assign("hdlname", AttributeVal::make_string("u1 n"));

  Module m;
  m.attributes.insert_or_assign("top", AttributeVal::make_number(1));
  m.parameter_default_values.insert_or_assign("W", AttributeVal::make_string(""));
  m.ports.insert_or_assign("y", port);
  m.cells.insert_or_assign("c", cell);
  m.memories.insert_or_assign("mem", memory);
  m.netnames.insert_or_assign("u1.n", netname);
  Netlist n;
  n.modules.insert_or_assign("m", m);
  n.modules.insert_or_assign("empty", Module{});

  const std::string expected =
      R"({"creator":"","modules":{"m":{"attributes":{"top":1},"parameter_default_values":{"W":""},)"
      R"("ports":{"y":{"direction":"output","bits":[],"offset":-1,"upto":1,"signed":2}},)"
      R"("cells":{"c":{"hide_name":7,"type":"$add","parameters":{"A_WIDTH":4294967295,"INIT":"01x"},)"
      R"("attributes":{"n":5,"s":"5"},"port_directions":{"A":"input","Y":"output","Q":"inout"},)"
      R"("connections":{"A":[7,"x","1"],"Y":["0","z",0],"Q":[]}}},)"
      R"("memories":{"mem":{"hide_name":1,"attributes":{"src":"m.v:1"},"width":8,"size":4294967295,"start_offset":3}},)"
      R"("netnames":{"u1.n":{"hide_name":1,"bits":[4294967295],"offset":-9223372036854775808,)"
      R"("upto":0,"signed":0,"attributes":{"hdlname":"u1 n"}}}},)"
      R"("empty":{"attributes":{},"parameter_default_values":{},"ports":{},"cells":{},"memories":{},"netnames":{}}}})";
  std::string text = netlist_to_json(n);
  EXPECT_EQ(text, expected);

  // Reading the text back gives an equal netlist, so the writer's output stays within what the
  // reader accepts.
  auto back = parse_netlist(text);
  ASSERT_TRUE(back.ok()) << read_error_message(back.error());
  EXPECT_EQ(*back, n);
}

TEST(NetlistWriterTest, StringEscapes) {
  struct Case {
    std::string raw;
    std::string written;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\nb\"c", R"("a\nb\"c")"},
      {"\\mem", R"("\\mem")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x0e\x1f", 5), R"("\u0000\u0001\u000b\u000e\u001f")"},
      {"/\x7f ", "\"/\x7f \""},
      {"\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Netlist n;
    // The same raw text serves as creator, module key, attribute key and attribute value.
    n.creator = c.raw;
    // Keys go through the same escaping as values.
    Module m;
    m.attributes.insert_or_assign(c.raw, AttributeVal::make_string(c.raw));
    n.modules.insert_or_assign(c.raw, m);
    std::string text = netlist_to_json(n);
    EXPECT_EQ(text, R"({"creator":)" + c.written + R"(,"modules":{)" + c.written +
                        R"(:{"attributes":{)" + c.written + ":" + c.written +
                        R"(},"parameter_default_values":{},"ports":{},"cells":{},"memories":{},"netnames":{}}}})");
    auto back = parse_netlist(text);
    ASSERT_TRUE(back.ok()) << read_error_message(back.error());
    EXPECT_EQ(*back, n);
  }
}

// The reader keeps a repeated key at its first position with its last value. The second "m" is
// empty, so "m" loses its attributes yet stays before "m2".
TEST(NetlistWriterTest, RepeatedKeysAreWrittenOnceAtTheirFirstPosition) {
  auto n = parse_netlist(R"({"modules": {"m": {"attributes": {"k": 1, "j": 2, "k": "s"}}, "m2": {}, "m": {}}})");
  ASSERT_TRUE(n.ok()) << read_error_message(n.error());
  EXPECT_EQ(netlist_to_json(*n),
            R"({"creator":"","modules":{"m":{"attributes":{},"parameter_default_values":{},"ports":{},)"
            R"("cells":{},"memories":{},"netnames":{}},"m2":{"attributes":{},"parameter_default_values":{},)"
            R"("ports":{},"cells":{},"memories":{},"netnames":{}}}})");

  auto attrs = parse_netlist(R"({"modules": {"m": {"attributes": {"k": 1, "j": 2, "k": "s"}}}})");
  ASSERT_TRUE(attrs.ok());
  std::string text = netlist_to_json(*attrs);
  // Within one object, "k" is written once, first, with the later value "s".
  EXPECT_NE(text.find(R"("attributes":{"k":"s","j":2})"), std::string::npos) << text;
}

// Reads the whole file in binary mode, keeping its bytes untranslated.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every Yosys netlist under tests/data reads back equal after writing, and writing is a
// fixed point after one round.
TEST(NetlistWriterTest, RoundTripOfYosysNetlists) {
  // Counts the files that parsed, so the final check fails if no data directory or JSON file was
  // found.
  int seen = 0;
  for (const char* dir : {"tests/data/names", "tests/data/yosys"}) {
    std::filesystem::path root = std::filesystem::path(TESVORI_SOURCE_DIR) / dir;
    // A missing data directory is skipped rather than failed; the count below still catches the
    // case where no file is read at all.
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".json") continue;
      SCOPED_TRACE(entry.path().string());
      auto first = parse_netlist(read_file(entry.path()));
      if (!first.ok()) continue;  // files meant to fail reading
      ++seen;
      std::string text = netlist_to_json(*first);
      auto second = parse_netlist(text);
      ASSERT_TRUE(second.ok()) << read_error_message(second.error());
      EXPECT_EQ(*second, *first);
      // Writing the re-read netlist gives the same text, so one write already reaches a fixed
      // point.
      EXPECT_EQ(netlist_to_json(*second), text);
    }
  }
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace tesvori
