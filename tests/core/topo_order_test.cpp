// topo_order_test.cpp: reading the topological-order file.
#include "core/topo_order.h"

#include <gtest/gtest.h>

#include <string>

namespace tesvori {
namespace {

// One row of the table: a label for failure traces, the whole text handed to parse_topo_order, and
// the TopoOrder it must return, compared with EXPECT_EQ.
struct TopoCase {
  const char* what;
  std::string text;
  TopoOrder expected;
};

// As the rows show, only lines starting "module " or "cell " count once surrounding white space is
// trimmed, and cells seen before any module are dropped. A repeated module name restarts its list,
// a module name keeps only what follows its first dollar, and a lone carriage return does not end
// a line.
TEST(TopoOrderTest, Lines) {
  const TopoCase cases[] = {
      {"empty text", "", {}},
      {"cell before any module", "cell x\nmodule m\ncell y\ncell x\n", {{"m", {"y", "x"}}}},
      {"repeated module restarts", "module top\ncell a\ncell b\nmodule top\ncell c", {{"top", {"c"}}}},
      {"two modules", "module a\ncell p\nmodule b\ncell q\ncell q\n", {{"a", {"p"}}, {"b", {"q", "q"}}}},
      {"part after the first dollar", "module $paramod$abc\\top\ncell c\n", {{"paramod$abc\\top", {"c"}}}},
      {"lone dollar", "module $\n", {{"", {}}}},
      {"second space kept", "module  m\ncell  a\n", {{" m", {" a"}}}},
      {"CRLF and indentation", "module m\r\n  cell a\r\n\tcell b \r\n", {{"m", {"a", "b"}}}},
      {"Unicode white space trimmed", "\u3000module m\u00A0\n\u2028cell a\u0085\n", {{"m", {"a"}}}},
      {"inner white space kept", "module m\ncell a\u00A0b\n", {{"m", {"a\u00A0b"}}}},
      {"case-sensitive prefixes", "module m\nModule n\nCELL a\ncell b\n", {{"m", {"b"}}}},
      {"bare words match no prefix", "module m\ncell\ncell \nmodule\nmodule \t\ncell c\n", {{"m", {"c"}}}},
      {"other lines ignored", "module m\n\n-- loop --\n  noise cell a\ncell b\n", {{"m", {"b"}}}},
      {"no final line feed", "module m\ncell a", {{"m", {"a"}}}},
      {"lone carriage return is no line end", "module m\rcell a\n", {{"m\rcell a", {}}}},
      // Yosys `torder` log lines as it prints them.
      {"yosys log",
       "\n2. Executing TORDER pass (print cells in topological order).\nmodule top\n"
       "  cell $flatten\\u1.\\add0.$and$hier.v:5$2\n  cell $reduce_and$hier.v:16$5\n\nEnd of script.\n",
       {{"top", {"$flatten\\u1.\\add0.$and$hier.v:5$2", "$reduce_and$hier.v:16$5"}}}},
  };
  // Every case runs even after one fails, and SCOPED_TRACE names the case in each failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_topo_order(c.text), c.expected);
  }
}

}  // namespace
}  // namespace tesvori
