// sim_error_test.cpp: message texts of the core's error values.
#include "core/core_error.h"
#include "core/sim_error.h"

#include <gtest/gtest.h>

namespace tesvori {
namespace {

// Pairs an error value with the exact text sim_error_message must give for it.
struct MessageCase {
  SimError error;
  const char* text;
};

TEST(SimErrorTest, MessageTexts) {
  const MessageCase cases[] = {
      {SimError::top_module(), "Missing top module"},
      {SimError::missing_cell("u1.x"), "Cell `u1.x` doesn't exist"},
      {SimError::missing_module(), "No modules given"},
      {SimError::topo_order("top"), "Module `top` missing from topological order"},
      {SimError::cell({CellError::Kind::Unsupported, "$_DFF_N_"}), "Unsupported cell `$_DFF_N_`"},
      {SimError::cell({CellError::Kind::NotFound, "c"}), "Cell `c` not found in netlist"},
      {SimError::cell({CellError::Kind::Direction, "X"}), "Direction `X` not supported"},
      {SimError::port(PortError::make_direction("X")), "Direction `X` not supported"},
      {SimError::port(PortError::make_conversion()), "couldn't convert port to type"},
      {SimError::port(PortError::make_shape({3, 4}, {1, 8})), "incompatible shapes: requested=[3, 4], actual=[1, 8]"},
      {SimError::missing_reset(), "No reset configured"},
      {SimError::missing_clock(), "No clock configured"},
      {SimError::missing_signal("s"), "Signal `s` doesn't exist"},
      {SimError::missing_net(0), "Net `0` doesn't exist"},
      {SimError::missing_net(4294967295u), "Net `4294967295` doesn't exist"},
      {SimError::missing_port("a`{}\n"), "Port `a`{}\n` doesn't exist"},
      {SimError::netlist({"trailing characters", 2, 1}), "trailing characters at line 2 column 1"},
      {SimError::netlist({"no position", 0, 0}), "no position"},
      {SimError::double_assign(), "Signal cannot be configured as both a reset and clock"},
      {SimError::not_settled(2000), "Design did not settle within 2000 passes"},
  };
  // debug_form is streamed into the failure output so a mismatch shows which case failed.
  for (const auto& c : cases) EXPECT_EQ(sim_error_message(c.error), c.text) << debug_form(c.error);
}

TEST(SimErrorTest, BitErrorTexts) {
  EXPECT_EQ(bit_error_message(bit_error_int(7)), "Couldn't convert `7` to a Bit, must be 0 or 1");
  EXPECT_EQ(bit_error_message(bit_error_char(U'a')), "Couldn't convert `a` to a Bit, must be 0 or 1");
  // A non-ASCII char goes into the message as its UTF-8 bytes: U+00E9 becomes C3 A9.
  EXPECT_EQ(bit_error_message(bit_error_char(U'\u00e9')), "Couldn't convert `\xc3\xa9` to a Bit, must be 0 or 1");
}

TEST(SimErrorTest, InnerTextsEqualWrappedTexts) {
  CellError c{CellError::Kind::Direction, "Z"};
  PortError p = PortError::make_direction("Z");
  // A Direction error gives the same text whether it comes from a cell or a port, and wrapping
  // either in SimError adds nothing.
  EXPECT_EQ(cell_error_message(c), port_error_message(p));
  EXPECT_EQ(sim_error_message(SimError::cell(c)), cell_error_message(c));
  EXPECT_EQ(sim_error_message(SimError::port(p)), port_error_message(p));
}

TEST(CoreErrorTest, CausesFollowTheMessage) {
  CoreError plain(FileError{"Is a directory (os error 21)", 21});
  // With no causes, full_text is the message alone.
  EXPECT_EQ(plain.full_text(), "Is a directory (os error 21)");
  CoreError one(SimError::top_module());
  // A single cause is listed unnumbered under a "Caused by:" header after a blank line, with each
  // of its lines indented four spaces.
  one.caused_by("first\nsecond");
  EXPECT_EQ(one.full_text(), "Missing top module\n\nCaused by:\n    first\n    second");
  CoreError two(SimError::top_module());
  // caused_by returns the error, so calls chain. With two causes, each is numbered from 0, and a
  // cause's later lines are indented to line up under its first: "    1: b" is followed by "
  // c".
  two.caused_by("a").caused_by("b\nc");
  EXPECT_EQ(two.full_text(), "Missing top module\n\nCaused by:\n    0: a\n    1: b\n       c");
}

}  // namespace
}  // namespace tesvori
