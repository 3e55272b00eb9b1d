// debug_quote_test.cpp: the debug-quoted form of texts and attribute values.
#include "core/debug_quote.h"

#include <gtest/gtest.h>

#include <string>

#include "core/netlist.h"

namespace tesvori {
namespace {

TEST(DebugQuoteTest, Texts) {
  struct Case {
    std::string text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain text, with 'quotes' ~", "\"plain text, with 'quotes' ~\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\t\n\r\0", 4), "\"\\t\\n\\r\\0\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xC2\x80\xC2\x9F", "\"\\u{80}\\u{9f}\""},                        // Cc
      {"\xC2\xA0 \xE2\x80\x83", "\"\\u{a0} \\u{2003}\""},               // Zs, ASCII space kept
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u{2028}\\u{2029}\""},           // Zl, Zp
      {"\xC2\xAD\xE2\x80\x8B\xEF\xBB\xBF", "\"\\u{ad}\\u{200b}\\u{feff}\""},  // Cf
      {"\xF3\xA0\x80\x81", "\"\\u{e0001}\""},                            // Cf, plane 14
      {"\xEE\x80\x80\xF4\x8F\xBF\xBD", "\"\\u{e000}\\u{10fffd}\""},    // Co
      {"\xCD\xB8\xF4\x8F\xBF\xBF\xEF\xBF\xBF", "\"\\u{378}\\u{10ffff}\\u{ffff}\""},  // Cn
      {"e\xCC\x81", "\"e\\u{301}\""},                                    // Mn
      {"\xE2\x83\x9D", "\"\\u{20dd}\""},                                 // Me
      {"\xE2\x80\x8C\xE0\xA6\xBE", "\"\\u{200c}\\u{9be}\""},           // Other_Grapheme_Extend
      {"\xF0\x9E\x93\xAC", "\"\\u{1e4ec}\""},                            // Mn, new in Unicode 15.0
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xA4\x83", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xA4\x83\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.quoted;
    // The appending form must leave the existing prefix untouched and add exactly what the
    // returning form gives.
    std::string appended = "x";
    append_debug_quoted(appended, c.text);
    EXPECT_EQ(appended, std::string("x") + c.quoted);
  }
}

// A number prints as N(value), up to the largest 32-bit value. A string prints as S(...) around
// its debug-quoted text, so the backslash in \mem comes out doubled.
TEST(DebugQuoteTest, AttributeValues) {
  EXPECT_EQ(debug_attribute_val(AttributeVal::make_number(5)), "N(5)");
  EXPECT_EQ(debug_attribute_val(AttributeVal::make_number(4294967295u)), "N(4294967295)");
  EXPECT_EQ(debug_attribute_val(AttributeVal::make_string("1x0")), "S(\"1x0\")");
  EXPECT_EQ(debug_attribute_val(AttributeVal::make_string("\\mem")), "S(\"\\\\mem\")");
}

// A string ending in a space yields its text minus exactly one trailing space, so "a  " keeps one
// space. With no trailing space, a number, an empty string, "01x" and "zzzz" yield nothing, while
// "01X" and "a\t" come back whole.
TEST(DebugQuoteTest, AttributeStringValue) {
  struct Case {
    AttributeVal value;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {AttributeVal::make_number(3), std::nullopt},
      {AttributeVal::make_string(""), std::nullopt},
      {AttributeVal::make_string("01x"), std::nullopt},
      {AttributeVal::make_string("zzzz"), std::nullopt},
      {AttributeVal::make_string("01x "), "01x"},
      {AttributeVal::make_string("01X"), "01X"},
      {AttributeVal::make_string("cpu alu "), "cpu alu"},
      {AttributeVal::make_string(" "), ""},
      {AttributeVal::make_string("a  "), "a "},
      {AttributeVal::make_string("a\t"), "a\t"},
  };
  // The value's debug form labels whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(attribute_string_value(c.value), c.text) << debug_attribute_val(c.value);
}

}  // namespace
}  // namespace tesvori
