// hier_name_test.cpp: White_Space stripping, building and printing of hierarchical names.
#include "core/hier_name.h"
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace tesvori {
namespace {

// The input, and what stripping or trimming must leave of it.
struct TextCase {
  std::string input;
  std::string expected;
};

// strip_whitespace drops White_Space wherever it stands, not only at the ends; the cases check
// that format characters such as U+200B and U+180E and controls outside tab through carriage
// return stay, and that a multi-byte character sharing bytes with a White_Space one is never cut.
TEST(HierNameTest, StripWhitespaceRemovesEveryWhiteSpaceCharacter) {
  const TextCase cases[] = {
      {" a\tb\u00A0c\u3000", "abc"},
      {"a\u200Bb", "a\u200Bb"},          // zero-width space is no White_Space
      {"a\u180Eb\x01", "a\u180Eb\x01"},  // nor the Mongolian vowel separator, nor controls
      {"\t\n\v\f\r x", "x"},
      {"\u0085\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F|", "|"},
      // Neighbours of the multi-byte White_Space characters stay.
      {"\u0084\u00A1\u1681\u200B\u2027\u202A\u202E\u2030\u205E\u2060\u3001", "\u0084\u00A1\u1681\u200B\u2027\u202A\u202E\u2030\u205E\u2060\u3001"},
      // Multi-byte characters that share bytes with White_Space ones stay whole.
      {"\u00E0\u20A0 \U0001F600", "\u00E0\u20A0\U0001F600"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(strip_whitespace(c.input), c.expected);
  }
}

// Encodes through append_utf8, so the exhaustive test feeds strip_whitespace the same bytes the
// library itself would write.
std::string utf8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// A separate list of the White_Space property to check against: tab through carriage return,
// space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

TEST(HierNameTest, EveryCodePointIsClassifiedAsWhiteSpaceOrKept) {
  int failures = 0;
  // Every code point of the BMP (where all White_Space characters lie), then a sample of
  // the four-byte ones.
  for (char32_t c = 0; c <= 0x10FFFF && failures < 10; c += c < 0x10000 ? 1 : 97) {
    // Surrogates are not scalar values and have no UTF-8 form of their own.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // The 'a' and 'b' around the character show that it goes or stays whole between neighbours;
    // for U+3000 the text is 'a', E3 80 80, 'b' and must strip to "ab".
    std::string text(1, 'a');
    text += utf8(c);
    text += 'b';
    std::string expected = is_white_space(c) ? "ab" : text;
    // Trimming the bare character: a White_Space one trims to empty, any other stays as it is.
    std::string_view trimmed_expected = is_white_space(c) ? "" : std::string_view(text).substr(1, text.size() - 2);
    if (strip_whitespace(text) != expected ||
        trim_white_space(std::string_view(text).substr(1, text.size() - 2)) != trimmed_expected) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      ++failures;
    }
  }
}

TEST(HierNameTest, TrimWhiteSpaceOnlyAtTheEnds) {
  const TextCase cases[] = {
      {"  cell a b \r", "cell a b"},
      {"\u3000module\u00A0m\u2029", "module\u00A0m"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},
      {" \t ", ""},
      {"", ""},
      {"x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trim_white_space(c.input), c.expected);
  }
}

// parts is the scope given to make_hier_name and name the raw name; scope and local are what it
// must give back.
struct MakeCase {
  std::vector<std::string_view> parts;
  std::string name;
  std::vector<std::string> scope;
  std::string local;
};

// White_Space goes from every part and from the name. With a scope, one leading "$flatten\" is
// dropped, then one leading joined scope with its dot: {"a","b"} and "$flatten\a.b.a.b.c" loses
// "$flatten\" and then "a.b.", leaving "a.b.c". A prefix without its dot, as in "u1n", or with "/"
// stays.
TEST(HierNameTest, MakeHierNameDropsFlattenAndScopePrefixes) {
  const MakeCase cases[] = {
      {{}, " my sig ", {}, "mysig"},
      {{}, "$flatten\\u1.x", {}, "$flatten\\u1.x"},  // prefixes only go with a scope
      {{}, "u1.x", {}, "u1.x"},
      {{"u1"}, "$flatten\\u1.n", {"u1"}, "n"},
      {{"u1"}, "u1.n", {"u1"}, "n"},
      {{"u1"}, "u1n", {"u1"}, "u1n"},
      {{"u 1"}, "u1.n", {"u1"}, "n"},
      {{"u1"}, " u 1 . n", {"u1"}, "n"},
      {{"a", "b"}, "a.b.c", {"a", "b"}, "c"},
      {{"a", "b"}, "b.c", {"a", "b"}, "b.c"},
      {{"a", "b"}, "$flatten\\a.b.a.b.c", {"a", "b"}, "a.b.c"},
      {{"x"}, "$flatten\\$flatten\\x.y", {"x"}, "$flatten\\x.y"},
      {{"u1"}, "$flatten\\", {"u1"}, ""},
      {{"u1"}, "$flatten", {"u1"}, "$flatten"},
      {{"u1"}, "$flatten/u1.n", {"u1"}, "$flatten/u1.n"},
      {{""}, ".q", {""}, "q"},
      {{"", ""}, "..q", {"", ""}, "q"},
      {{" ", "\t"}, "$flatten\\..q", {"", ""}, "q"},
      {{"u1"}, "u1.", {"u1"}, ""},
      {{"cpu", "alu"}, "$flatten\\cpu.alu.$and$x.v:3$5", {"cpu", "alu"}, "$and$x.v:3$5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HierName got = make_hier_name(c.parts, c.name);
    EXPECT_EQ(got.scope, c.scope);
    EXPECT_EQ(got.name, c.local);
  }
}

// Empty parts still take their dots, so scope {"",""} with an empty name prints "..", and its
// scope joins to ".".
TEST(HierNameTest, FormatAndJoin) {
  struct Case {
    HierName name;
    std::string printed;
    std::string joined_scope;
  };
  const Case cases[] = {
      {{{}, "clk"}, "clk", ""},
      {{{"cpu", "alu"}, "sum"}, "cpu.alu.sum", "cpu.alu"},
      {{{""}, "x"}, ".x", ""},
      {{{"a"}, ""}, "a.", "a"},
      {{{"", ""}, ""}, "..", "."},
      {{{}, ""}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(format_hier_name(c.name), c.printed);
    EXPECT_EQ(join_scope(c.name.scope.parts()), c.joined_scope);
  }
}

// Each separator found left to right splits the text, and separators at the ends leave empty
// parts, so " a  b " gives five parts.
TEST(HierNameTest, SplitNameAtEveryNonOverlappingSeparator) {
  struct Case {
    std::string text;
    std::string separator;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"cpu alu sum", " ", {"cpu", "alu", "sum"}},
      {"sum", " ", {"sum"}},
      {"", " ", {""}},
      {" a  b ", " ", {"", "a", "", "b", ""}},
      {"a::b", "::", {"a", "b"}},
      {"a:::b", "::", {"a", ":b"}},  // left to right, not overlapping
      {"aaaa", "aa", {"", "", ""}},
      // An empty separator matches before every character, UTF-8 ones whole, and at the end.
      {"ab", "", {"", "a", "b", ""}},
      {"", "", {"", ""}},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "", {"", "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", ""}},
      // A stray continuation byte is one character; a cut-off sequence ends at the end.
      {"\x80x\xE2\x82", "", {"", "\x80", "x", "\xE2\x82", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.separator);
    // The views point into c.text, so they are copied into strings before the comparison.
    std::vector<std::string_view> parts = split_name(c.text, c.separator);
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.parts);
  }
}

// The parts before the last become the scope, and a single part leaves the scope empty.
TEST(HierNameTest, HierNameFromPartsTakesTheLastAsTheLocalName) {
  EXPECT_EQ(hier_name_from_parts({"sum"}), (HierName{{}, "sum"}));
  EXPECT_EQ(hier_name_from_parts({"cpu", "alu", "sum"}), (HierName{{"cpu", "alu"}, "sum"}));
  // As make_hier_name: the scope prefix that flattening leaves goes.
  EXPECT_EQ(hier_name_from_parts({"cpu", "$flatten\\cpu.sum"}), (HierName{{"cpu"}, "sum"}));
}

// Any byte below 0xC0, a stray continuation byte as much as ASCII, counts as one character; 0xC0
// to 0xDF as two, 0xE0 to 0xEF as three, 0xF0 and above as four.
TEST(HierNameTest, Utf8CharLengthFromTheLeadByte) {
  const std::pair<int, size_t> cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2},
                                          {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4}};
  for (auto [lead, length] : cases) {
    SCOPED_TRACE(lead);
    EXPECT_EQ(utf8_char_length(static_cast<uint8_t>(lead)), length);
  }
}

// Hash and equality go by the parts, not by the printed text: {"a"} with "b" and {} with "a.b"
// both print "a.b" yet stay two keys, and only the repeated {"a"} with "b" folds, leaving 4 of 5.
TEST(HierNameTest, NamesThatPrintAlikeStayDistinctKeys) {
  std::unordered_set<HierName, HierNameHash> names = {
      {{"a"}, "b"}, {{}, "a.b"}, {{"a", "b"}, ""}, {{"ab"}, ""}, {{"a"}, "b"}};
  EXPECT_EQ(names.size(), 4u);
  EXPECT_TRUE(names.contains(HierName{{"a"}, "b"}));
  EXPECT_FALSE(names.contains(HierName{{"a"}, "b "}));

  std::unordered_set<std::vector<std::string>, ScopeHash> scopes = {
      {}, {""}, {"", ""}, {"u1.u2"}, {"u1", "u2"}, {"u1", "u2"}};
  EXPECT_EQ(scopes.size(), 5u);
  EXPECT_NE(ScopeHash{}({"a", "b"}), ScopeHash{}({"ab"}));
  EXPECT_NE(ScopeHash{}({}), ScopeHash{}({""}));
}

}  // namespace
}  // namespace tesvori
