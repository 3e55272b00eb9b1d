// netlist_reader_test.cpp: reading Yosys JSON netlists: records, and every error text with
// its position.
#include "core/netlist_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tesvori {
namespace {

// The record under test stands alone on line 2, so a column is counted from its start.
std::string in_module(std::string_view body) { return "{\"modules\": {\"m\":\n" + std::string(body) + "\n}}"; }
std::string in_cell(std::string_view body) {
  return "{\"modules\": {\"m\": {\"cells\": {\"c\":\n" + std::string(body) + "\n}}}}";
}
// Wraps the body as port "p". The port and bit helpers below build on this prefix, so changing it
// moves every expected column that uses them.
std::string in_port(std::string_view body) {
  return "{\"modules\": {\"m\": {\"ports\": {\"p\":\n" + std::string(body) + "\n}}}}";
}
// Wraps the body as net name "n", with the same line and column rules as in_cell.
std::string in_netname(std::string_view body) {
  return "{\"modules\": {\"m\": {\"netnames\": {\"n\":\n" + std::string(body) + "\n}}}}";
}
// Wraps the body as memory "r", with the same line and column rules as in_cell.
std::string in_memory(std::string_view body) {
  return "{\"modules\": {\"m\": {\"memories\": {\"r\":\n" + std::string(body) + "\n}}}}";
}
// A cell field on line 2: the value starts at column 10 + key length + 1.
std::string cell_field(std::string_view key, std::string_view value) {
  // Worked example: `{"type": 5}` puts the value's first byte at column 10, and `{"hide_name":
  // 1.5}` puts it at column 15. That is why `5` is reported at 10 and `1.5` at 17, its last byte.
  return in_cell("{\"" + std::string(key) + "\": " + std::string(value) + "}");
}
// An attribute value on line 2; its first byte is column 22.
std::string attribute(std::string_view value, std::string_view after = "") {
  // `after` lands between the value and the closing brace of the attributes map. A case can use it
  // to add whitespace or a second member and so move where the map's end is looked for. For
  // example, `true` alone ends at 25 and is reported at 26, while `null` followed by a space is
  // reported at 27.
  return in_cell("{\"attributes\": {\"a\": " + std::string(value) + std::string(after) + "}}");
}
// A bit list element on line 2; its first byte is column 33.
std::string bit(std::string_view value, std::string_view after = "]") {
  // `after` defaults to "]", which closes the bit list. Passing more elements, whitespace, or
  // nothing at all lets a case test list handling. The direction is already valid, so only the
  // bits can fail.
  return in_port("{\"direction\": \"input\", \"bits\": [" + std::string(value) + std::string(after) + "}");
}
// A port direction on line 2; its first byte is column 15.
std::string direction(std::string_view value) {
  // The value is followed by a complete bit list, so the rest of the port is valid and only the
  // direction can produce the error.
  return in_port("{\"direction\": " + std::string(value) + ", \"bits\": []}");
}

// nested(3) gives "[[[]]]": depth opening brackets, then as many closing ones, so each level is a
// list holding only the next.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// text is the full read_error_message output: the bare message plus " at line L column C".
// FloatDescriptions shows that message alone carries no position.
struct ErrorCase {
  std::string document;
  std::string text;
};

// Runs every case through both readers. An ASSERT failure returns from this helper, so once one
// case reads without error, the cases after it are not checked.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    // Prints the document with any failure, so the failing case can be picked out of a long list.
    SCOPED_TRACE(c.document);
    auto result = parse_netlist(c.document);
    ASSERT_FALSE(result.ok()) << "read without error";
    EXPECT_EQ(read_error_message(result.error()), c.text);
    EXPECT_GE(result.error().line, 1u);
    // parse_netlist_releasing takes its string by reference, so it gets a copy. The test checks
    // that it leaves that copy empty even when reading fails, and that its error compares equal to
    // the plain reader's.
    std::string bytes = c.document;
    auto released = parse_netlist_releasing(bytes);
    EXPECT_TRUE(bytes.empty());
    ASSERT_FALSE(released.ok());
    EXPECT_EQ(released.error(), result.error());
  }
}

TEST(NetlistReaderTest, SyntaxErrors) {
  expect_errors({
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \t\r\n  ", "EOF while parsing a value at line 2 column 2"},
      {"{}\nx", "trailing characters at line 2 column 1"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[\"a\"", "EOF while parsing a list at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"creator\"", "EOF while parsing an object at line 1 column 10"},
      {"{\"creator\": \"a\"", "EOF while parsing an object at line 1 column 15"},
      {"{\"creator\": \"ab", "EOF while parsing a string at line 1 column 15"},
      {"{\"creator\": \"a\\", "EOF while parsing a string at line 1 column 15"},
      {"{\"creator\": \"\\u12", "EOF while parsing a string at line 1 column 17"},
      {"{\"creator\":", "EOF while parsing a value at line 1 column 11"},
      {"{\"creator\": \"a\",", "EOF while parsing a value at line 1 column 16"},
      {"[\"a\",", "EOF while parsing a value at line 1 column 5"},
      {"{\"creator\": tru", "EOF while parsing a value at line 1 column 15"},
      {"{\"x\": -", "EOF while parsing a value at line 1 column 7"},
      {"{\"x\": 1.", "EOF while parsing a value at line 1 column 8"},
      {"{\"creator\" \"a\"}", "expected `:` at line 1 column 12"},
      {"[\"a\" \"b\"]", "expected `,` or `]` at line 1 column 6"},
      {"{\"creator\": \"a\" \"modules\"}", "expected `,` or `}` at line 1 column 17"},
      {"{\"creator\": trUe}", "expected ident at line 1 column 15"},
      {"{\"x\": nul}", "expected ident at line 1 column 10"},
      {"{\"creator\": +1}", "expected value at line 1 column 13"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"{\"x\": [1, }]}", "expected value at line 1 column 11"},
      {"{\"creator\": \"\\q\"}", "invalid escape at line 1 column 15"},
      {"{\"creator\": \"\\u12G4\"}", "invalid escape at line 1 column 19"},
      {"{\"creator\": \"\\uG\"}}", "invalid escape at line 1 column 19"},
      {"{\"x\": -}", "invalid number at line 1 column 8"},
      {"{\"x\": 01}", "invalid number at line 1 column 8"},
      {"{\"x\": -01}", "invalid number at line 1 column 9"},
      {"{\"x\": 1.}", "invalid number at line 1 column 9"},
      {"{\"x\": 1.e5}", "invalid number at line 1 column 9"},
      {"{\"x\": 1e}", "invalid number at line 1 column 9"},
      {"{\"x\": 1E+}", "invalid number at line 1 column 10"},
      {"{\"x\": 1e400}", "number out of range at line 1 column 11"},
      {"{\"x\": -1.5e999999999999}", "number out of range at line 1 column 23"},
      {"{\"x\": 1" + std::string(400, '0') + "}", "number out of range at line 1 column 407"},
      {"{\"creator\": \"a\xFF" "b\"}", "invalid unicode code point at line 1 column 17"},
      {"{\"creator\": \"\xC0\xAF\"}", "invalid unicode code point at line 1 column 16"},
      {"{\"creator\": \"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 17"},
      {"{\"creator\": \"\xF4\x90\x80\x80\"}", "invalid unicode code point at line 1 column 18"},
      {"{\"creator\": \"\xE2\x82\"}", "invalid unicode code point at line 1 column 16"},
      {"{\"x\": [\"\xFF\"]}", "invalid unicode code point at line 1 column 10"},
      // Every other fault of the string comes first.
      {"{\"creator\": \"\xFF\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
      {"{\"creator\": \"\xFF\\q\"}", "invalid escape at line 1 column 16"},
      {"{\"creator\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
      {"{\"x\": {\"\n\": 1}}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"x\": {\"a\": 1, ]}}", "key must be a string at line 1 column 16"},
      {"{\"creator\": \"\\uDC00\"}", "lone leading surrogate in hex escape at line 1 column 19"},
      {"{\"creator\": \"\\uD800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 25"},
      {"{\"creator\": \"\\uD800\\uD800\"}", "lone leading surrogate in hex escape at line 1 column 25"},
      {"{\"creator\": \"\\uD800x\"}", "unexpected end of hex escape at line 1 column 20"},
      {"{\"creator\": \"\\uD800\\n\"}", "unexpected end of hex escape at line 1 column 21"},
      {"{\"creator\": \"\\uD800", "EOF while parsing a string at line 1 column 19"},
      {"{\"creator\": \"a\", }", "trailing comma at line 1 column 18"},
      {"[\"a\",]", "trailing comma at line 1 column 6"},
      {"{\"x\": [1,\n ]}", "trailing comma at line 2 column 2"},
      {"{\"x\": {\"a\": 1,}}", "trailing comma at line 1 column 15"},
      // A multi-byte character counts each of its bytes.
      {"{\"creator\": \"\xC3\xA9\", x}", "key must be a string at line 1 column 19"},
      {"{\"creator\": \"\xF0\x9F\x98\x80\"\n,\n \"\xE2\x82\xAC\" 1}", "expected `:` at line 3 column 8"},
  });
}

// A record of the wrong JSON kind is reported after the whole value is read; in_module("null")
// ends at column 4. A missing field is reported at the closing brace and names the first absent
// required field in declared order. The array form fills fields by position. If an array stops
// before a required field, its length is reported at the ']'. If it has a value beyond the last
// field, "trailing characters" is reported at that value's first byte, column 25 for a sixth port
// element. The last case shows that the netlist's own array form has two fields.
TEST(NetlistReaderTest, RecordErrors) {
  expect_errors({
      {"5", "invalid type: integer `5`, expected struct Netlist at line 1 column 1"},
      {"\"x\"", "invalid type: string \"x\", expected struct Netlist at line 1 column 3"},
      {in_module("null"), "invalid type: null, expected struct Module at line 2 column 4"},
      {in_port("true"), "invalid type: boolean `true`, expected struct Port at line 2 column 4"},
      {in_cell("-7"), "invalid type: integer `-7`, expected struct Cell at line 2 column 2"},
      {in_memory("\"\\u00e9\""), "invalid type: string \"\xC3\xA9\", expected struct Memory at line 2 column 8"},
      {in_netname("1.5"), "invalid type: floating point `1.5`, expected struct Netname at line 2 column 3"},
      {in_cell("\"x"), "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
      {in_cell("x"), "expected value at line 2 column 1"},
      // Missing fields: the first in declared order, past the closing brace.
      {in_cell("{}"), "missing field `type` at line 2 column 2"},
      {in_cell("{\"connections\": {}}"), "missing field `type` at line 2 column 19"},
      {in_cell("{\"type\": \"a\", \"Type\": 1}"), "missing field `connections` at line 2 column 24"},
      {in_port("{\"bits\": []}"), "missing field `direction` at line 2 column 12"},
      {in_port("{\"direction\": \"input\" }"), "missing field `bits` at line 2 column 23"},
      {in_memory("{\"width\": 8}"), "missing field `size` at line 2 column 12"},
      {in_netname("{\"hide_name\": 0}"), "missing field `bits` at line 2 column 16"},
      // Duplicates: refused right after the key, even when both values agree.
      {in_cell("{\"type\": \"a\", \"type\": \"a\", \"connections\": {}}"), "duplicate field `type` at line 2 column 20"},
      {in_cell("{\"type\": \"a\", \"type\" }"), "duplicate field `type` at line 2 column 22"},
      {in_cell("{\"type\": \"a\", \"type\"\n:"), "duplicate field `type` at line 3 column 0"},
      {"{\"modules\": {}, \"modules\": 5}", "duplicate field `modules` at line 1 column 25"},
      // Array forms: the number of values present.
      {in_port("[]"), "invalid length 0, expected struct Port with 5 elements at line 2 column 2"},
      {in_port("[\"input\"]"), "invalid length 1, expected struct Port with 5 elements at line 2 column 9"},
      {in_netname("[]"), "invalid length 0, expected struct Netname with 6 elements at line 2 column 2"},
      {in_memory("[0, {}, 8]"), "invalid length 3, expected struct Memory with 5 elements at line 2 column 10"},
      {in_cell("[0, \"t\", {}, {}, {}]"), "invalid length 5, expected struct Cell with 6 elements at line 2 column 20"},
      {in_cell("[0, \"t\", {}, {}, {} ]"), "invalid length 5, expected struct Cell with 6 elements at line 2 column 21"},
      {in_port("[\"input\", [2], 0, 0, 0, 7]"), "trailing characters at line 2 column 25"},
      {in_port("[\"input\", [2], 0, 0, 0, ]"), "trailing comma at line 2 column 25"},
      {in_port("[\"input\", [2], 0, 0, 0 x"), "trailing characters at line 2 column 24"},
      {in_port("[\"input\", [2], 0, 0, 0"), "trailing characters at line 3 column 1"},
      {"{\"modules\": {\"m\": {\"ports\": {\"p\": [\"input\", [2], 0, 0, 0", "EOF while parsing a list at line 1 column 56"},
      {"{\"modules\": {\"m\": {\"ports\": {\"p\": [\"input\", [2], 0, 0, 0,", "EOF while parsing a value at line 1 column 57"},
      {in_port("[\"input\" [2]]"), "expected `,` or `]` at line 2 column 10"},
      {"[\"a\", {}, 1]", "trailing characters at line 1 column 11"},
  });
}

// A scalar of the wrong kind is reported at its last byte, but a list or map is refused before its
// opening bracket is consumed. For hide_name the value starts at column 15, so "1.5" is reported
// at 17 and "[]" at 14. usize fields here refuse 4294967296. "-0" counts as a float. An i64 too
// large is refused as an integer, while one below the range is read as a float, so its message
// shows the rounded float.
TEST(NetlistReaderTest, FieldValueErrors) {
  expect_errors({
      {cell_field("type", "5"), "invalid type: integer `5`, expected a string at line 2 column 10"},
      {cell_field("type", "[1]"), "invalid type: sequence, expected a string at line 2 column 9"},
      {cell_field("type", "{}"), "invalid type: map, expected a string at line 2 column 9"},
      {cell_field("type", "false"), "invalid type: boolean `false`, expected a string at line 2 column 14"},
      {cell_field("type", ""), "expected value at line 2 column 10"},
      {cell_field("hide_name", "1.5"), "invalid type: floating point `1.5`, expected usize at line 2 column 17"},
      {cell_field("hide_name", "-1"), "invalid value: integer `-1`, expected usize at line 2 column 16"},
      {cell_field("hide_name", "4294967296"), "invalid value: integer `4294967296`, expected usize at line 2 column 24"},
      {cell_field("hide_name", "18446744073709551615"), "invalid value: integer `18446744073709551615`, expected usize at line 2 column 34"},
      {cell_field("hide_name", "-0"), "invalid type: floating point `-0.0`, expected usize at line 2 column 16"},
      {cell_field("hide_name", "\"1\""), "invalid type: string \"1\", expected usize at line 2 column 17"},
      {cell_field("hide_name", "null"), "invalid type: null, expected usize at line 2 column 18"},
      {cell_field("hide_name", "[]"), "invalid type: sequence, expected usize at line 2 column 14"},
      {cell_field("hide_name", "-x"), "invalid number at line 2 column 16"},
      {in_port("{\"upto\": \"1\"}"), "invalid type: string \"1\", expected usize at line 2 column 12"},
      {in_port("{\"offset\": 9223372036854775808}"), "invalid value: integer `9223372036854775808`, expected i64 at line 2 column 30"},
      {in_port("{\"offset\": -9223372036854775809}"),
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 2 column 31"},
      {in_port("{\"offset\": 0.5}"), "invalid type: floating point `0.5`, expected i64 at line 2 column 14"},
      {in_port("{\"offset\": true}"), "invalid type: boolean `true`, expected i64 at line 2 column 15"},
      {in_memory("{\"width\": 1, \"size\": 2, \"start_offset\": -3}"), "invalid value: integer `-3`, expected usize at line 2 column 42"},
      {cell_field("parameters", "[]"), "invalid type: sequence, expected a map at line 2 column 15"},
      {cell_field("connections", "\"x\""), "invalid type: string \"x\", expected a map at line 2 column 19"},
      {in_port("{\"bits\": 5}"), "invalid type: integer `5`, expected a sequence at line 2 column 10"},
      {in_port("{\"bits\": {}}"), "invalid type: map, expected a sequence at line 2 column 9"},
      {cell_field("connections", "{\"A\": \"1\"}"), "invalid type: string \"1\", expected a sequence at line 2 column 25"},
      {"{\"modules\": []}", "invalid type: sequence, expected a map at line 1 column 12"},
      // The description quotes strings in their debug form.
      {cell_field("hide_name", "\"a\\\"\\\\\\n\\t\\u0000'\\u00e9\\u200b\\u0301\\u2028\\u00a0 \""),
       "invalid type: string \"a\\\"\\\\\\n\\t\\0'\xC3\xA9\\u{200b}\\u{301}\\u{2028}\\u{a0} \", expected usize "
       "at line 2 column 63"},
  });
}

// Floats in messages print the shortest text that reads back to the same value, and whole values
// get ".0". 0.00001 and 1e15 stay positional, while 0.000001 and 1e16 switch to exponent form; a
// positive exponent takes '+'. Values too small underflow to a signed zero without error, even
// with a huge exponent on 0. An integer beyond 64 bits becomes a float rather than an error.
TEST(NetlistReaderTest, FloatDescriptions) {
  struct Case {
    const char* number;
    const char* text;
  };
  const Case cases[] = {
      {"1.5", "1.5"},
      {"2.0", "2.0"},
      {"2e0", "2.0"},
      {"0.0", "0.0"},
      {"-0.0", "-0.0"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"1.5e-7", "1.5e-7"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e+16"},
      {"123.456e1", "1234.56"},
      {"-2.5e-3", "-0.0025"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"0.1", "0.1"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"5e-324", "5e-324"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0e999999999999", "0.0"},
  };
  for (const auto& c : cases) {
    // hide_name is a usize field, so every float is refused and its printed text appears in the
    // message.
    std::string doc = cell_field("hide_name", c.number);
    SCOPED_TRACE(doc);
    auto result = parse_netlist(doc);
    ASSERT_FALSE(result.ok());
    // message holds only the text, without the " at line L column C" that read_error_message adds.
    EXPECT_EQ(result.error().message,
              std::string("invalid type: floating point `") + c.text + "`, expected usize");
  }
}

// Untagged values are read whole, nested syntax included, before their variants are tried. A
// syntax error inside therefore still wins with its own position, as "[1 2]" does at column 25.
// Only a well-formed value that fits no variant gets the "did not match" text, placed past the
// value. For example, attribute("-1") ends at 23 and is reported at 24, the following '}'. BitVal
// refuses case changes, padding, floats, negatives, 4294967296 and objects other than a single
// accepted key with a null value.
TEST(NetlistReaderTest, UntaggedValueErrors) {
  const std::string attr_text = "data did not match any variant of untagged enum AttributeVal";
  const std::string bit_text = "data did not match any variant of untagged enum BitVal";
  expect_errors({
      // Read whole, then refused where the enclosing object's end was looked for.
      {attribute("4294967296"), attr_text + " at line 2 column 32"},
      {attribute("-1"), attr_text + " at line 2 column 24"},
      {attribute("1.0"), attr_text + " at line 2 column 25"},
      {attribute("true"), attr_text + " at line 2 column 26"},
      {attribute("null", " "), attr_text + " at line 2 column 27"},
      {attribute("[1, {\"a\": [null]}]"), attr_text + " at line 2 column 40"},
      {attribute("{}", ", \"b\": 1"), attr_text + " at line 2 column 23"},
      {attribute("[1 2]"), "expected `,` or `]` at line 2 column 25"},
      {attribute("[\"\xFF\"]"), "invalid unicode code point at line 2 column 25"},
      // In a list: past a following ']', or past ',' and its whitespace.
      {bit("\"X\"", ", 3]"), bit_text + " at line 2 column 37"},
      {bit("\"01\""), bit_text + " at line 2 column 37"},
      {bit("\" 0\"", " ]"), bit_text + " at line 2 column 38"},
      {bit("2.0", ",]"), bit_text + " at line 2 column 36"},
      {bit("-2", ",\n 4]"), bit_text + " at line 3 column 1"},
      {bit("4294967296"), bit_text + " at line 2 column 43"},
      {bit("{\"x\": 0}"), bit_text + " at line 2 column 41"},
      {bit("{\"x\": null, \"y\": null}"), bit_text + " at line 2 column 55"},
      {bit("{\"x\": null, \"x\": null}"), bit_text + " at line 2 column 55"},
      {bit("{\"X\": null}"), bit_text + " at line 2 column 44"},
      {bit("{}"), bit_text + " at line 2 column 35"},
      {bit("[]", " x"), bit_text + " at line 2 column 35"},
      {bit("true"), bit_text + " at line 2 column 37"},
      {bit("{\"x\": null", ""), "expected `,` or `]` at line 3 column 1"},
      {bit("{\"x\": null,", ""), "trailing comma at line 2 column 44"},
      {bit("{\"x\" null}"), "expected `:` at line 2 column 38"},
      {bit("{3: null}"), "key must be a string at line 2 column 34"},
  });
}

// A direction is either a string naming a variant or an object whose only member is a variant key
// with a null value. An unknown name is reported at its closing quote: "Output" spans 15 to 22.
// Numbers, null and arrays are refused at their first byte, column 15, before being read. An empty
// object is refused at its '}' in column 16. The last case shows that port_directions maps use the
// same rules.
TEST(NetlistReaderTest, DirectionErrors) {
  const std::string variants = ", expected one of `input`, `output`, `inout`";
  expect_errors({
      {direction("\"Output\""), "unknown variant `Output`" + variants + " at line 2 column 22"},
      {direction("\"\""), "unknown variant ``" + variants + " at line 2 column 16"},
      {direction("{\"inpu\": null}"), "unknown variant `inpu`" + variants + " at line 2 column 21"},
      {direction("1"), "expected value at line 2 column 15"},
      {direction("null"), "expected value at line 2 column 15"},
      {direction("[\"input\"]"), "expected value at line 2 column 15"},
      {direction("{}"), "expected value at line 2 column 16"},
      {direction("{1: null}"), "invalid type: integer `1`, expected variant identifier at line 2 column 16"},
      {direction("{[]: null}"), "invalid type: sequence, expected variant identifier at line 2 column 15"},
      {direction("{\"input\": 0}"), "invalid type: integer `0`, expected unit at line 2 column 25"},
      {direction("{\"input\": {}}"), "invalid type: map, expected unit at line 2 column 24"},
      {direction("{\"input\" null}"), "expected `:` at line 2 column 24"},
      // After the one member, only '}'; anything else is reported before that byte.
      {direction("{\"input\": null, \"x\": 1}"), "expected value at line 2 column 28"},
      {direction("{\"input\": null x"), "expected value at line 2 column 29"},
      {"{\"modules\": {\"m\": {\"ports\": {\"p\": {\"direction\": {\"input\": null", "EOF while parsing an object at line 1 column 62"},
      {"{\"modules\": {\"m\": {\"ports\": {\"p\": {\"direction\": {", "EOF while parsing an object at line 1 column 49"},
      {"{\"modules\": {\"m\": {\"ports\": {\"p\": {\"direction\": {\"input\":", "EOF while parsing a value at line 1 column 57"},
      {cell_field("port_directions", "{\"A\": \"in\"}"), "unknown variant `in`" + variants + " at line 2 column 30"},
  });
}

// At most 127 containers may be open while fields are read. The 128th opening bracket is reported
// at its own column. An attribute value starts at column 22 with six containers open, so
// nested(122) fails at 22 + 121 = 143. nested(121) reads whole: its last ']' is at 263, and the
// mismatch is reported at 264.
TEST(NetlistReaderTest, NestingBudget) {
  const std::string cell_start = "{\"type\": \"t\", \"connections\": {}, ";
  // Values of keys that name no field may nest to any depth.
  auto skipped = parse_netlist(in_cell(cell_start + "\"deep\": " + nested(200) + "}"));
  // The value of the unknown key "deep" is skipped, so 200 levels read without reaching the
  // budget.
  ASSERT_TRUE(skipped.ok()) << read_error_message(skipped.error());
  // A skipped value must still be valid JSON. The second '{', at column 8, stands where a key is
  // required, so this fails. 5000 levels of {"a": ...} below it read without error.
  auto objects = parse_netlist("{\"x\": " + std::string(5000, '{') + std::string(5000, '}') + "}");
  EXPECT_EQ(read_error_message(objects.error()), "key must be a string at line 1 column 8");
  std::string deep_objects;
  for (int i = 0; i < 5000; ++i) deep_objects += "{\"a\":";
  deep_objects += "1" + std::string(5000, '}');
  EXPECT_TRUE(parse_netlist("{\"x\": " + deep_objects + "}").ok());

  // Six containers are open at an attribute value; the 122nd array inside it is the 128th.
  expect_errors({
      {attribute(nested(121)), "data did not match any variant of untagged enum AttributeVal at line 2 column 264"},
      {attribute(nested(122)), "recursion limit exceeded at line 2 column 143"},
      {attribute(nested(200)), "recursion limit exceeded at line 2 column 143"},
      {bit(nested(200)), "recursion limit exceeded at line 2 column 154"},
  });
}

// Every netlist field is optional. An empty object, an empty array, and an array holding one empty
// string all give an empty creator and no modules.
TEST(NetlistReaderTest, EmptyAndTinyNetlists) {
  for (const char* doc : {"{}", "[]", " {\n}\n", "[\"\"]"}) {
    auto n = parse_netlist(doc);
    ASSERT_TRUE(n.ok()) << doc << ": " << read_error_message(n.error());
    EXPECT_EQ(n->creator, "");
    EXPECT_TRUE(n->modules.empty());
  }
  // A one-element array fills creator, the first positional field.
  auto y = parse_netlist("[\"Y\"]");
  ASSERT_TRUE(y.ok());
  EXPECT_EQ(y->creator, "Y");
  // A module written as an empty array takes every default and equals Module{}.
  auto empty_module = parse_netlist("{\"modules\": {\"m\": []}}");
  ASSERT_TRUE(empty_module.ok());
  EXPECT_EQ(*empty_module->modules.find("m"), Module{});
}

// Mixes object and array record forms with out-of-order, unknown and repeated keys, then checks
// each read value and each default. The top-level "ignored" key and everything nested in it are
// skipped.
TEST(NetlistReaderTest, RecordsAndDefaults) {
  const char* doc = R"({
  "creator": "me",
  "ignored": [1, {"a": [true, false, null, -1.5e3, "\u00e9"]}],
  "modules": {
    "top": {
      "ports": {
        "a": ["input", [2, 3]],
        "b": {"bits": ["0", "1", "x", "z", 4294967295], "direction": {"inout": null},
              "offset": -5, "upto": 1, "signed": 7}
      },
      "cells": {
        "c1": {"type": "$and", "connections": {"A": [2], "Y": [{"z": null}]},
               "port_directions": {"A": "input", "Y": {"output": null}},
               "parameters": {"W": 7, "S": "7", "W": "01x", "E": ""},
               "attributes": {"src": "a\u0000b\\c\"\uD83D\uDE00\/\t\b\f\n\r"}},
        "c2": [3, "$not", {}, {}, {}, {"A": []}]
      },
      "memories": {"mem": {"width": 8, "size": 16}, "rom": [1, {"k": 2}, 4, 5, 6]},
      "netnames": {"n": {"bits": [2]}, "w": [1, [3], 2, 3, 4, {"hdlname": "u1 w"}]},
      "parameter_default_values": {"P": "1"}
    },
    "other": {}
  }
})";
  auto result = parse_netlist(doc);
  ASSERT_TRUE(result.ok()) << read_error_message(result.error());
  EXPECT_EQ(result->creator, "me");
  ASSERT_EQ(result->modules.size(), 2u);
  // Maps keep document order, so "other" stays second, behind "top".
  EXPECT_EQ(result->modules.at_index(1).first, "other");
  const Module& m = result->modules.at_index(0).second;

  Port a = *m.ports.find("a");
  // Fields left out of the two-element array form take their defaults, here offset, upto and
  // signed all 0.
  EXPECT_EQ(a, (Port{PortDirection::Input, {BitVal::make_net(2), BitVal::make_net(3)}, 0, 0, 0}));
  Port b = *m.ports.find("b");
  EXPECT_EQ(b.direction, PortDirection::InOut);
  EXPECT_EQ(b.bits, (BitList{BitVal::make_const(ConstBit::Zero), BitVal::make_const(ConstBit::One),
                             BitVal::make_const(ConstBit::X), BitVal::make_const(ConstBit::Z),
                             BitVal::make_net(4294967295u)}));
  EXPECT_EQ(b.offset, -5);
  EXPECT_EQ(b.upto, 1u);
  // "signed": 7 is kept as the number, not narrowed to 0 or 1.
  EXPECT_EQ(b.is_signed, 7u);

  const Cell& c1 = *m.cells.find("c1");
  EXPECT_EQ(c1.hide_name, 0u);
  EXPECT_EQ(c1.type, "$and");
  // {"z": null} is the object form of the constant z bit.
  EXPECT_EQ(*c1.connections.find("Y"), BitList{BitVal::make_const(ConstBit::Z)});
  // {"output": null} gives the same direction as the string "output".
  EXPECT_EQ(*c1.port_directions.find("Y"), PortDirection::Output);
  // "W" appears twice, so the map holds three entries. "W" keeps its first position but takes the
  // later value "01x", and the earlier number 7 is gone.
  ASSERT_EQ(c1.parameters.size(), 3u);
  EXPECT_EQ(c1.parameters.at_index(0).first, "W");
  EXPECT_EQ(c1.parameters.at_index(0).second, AttributeVal::make_string("01x"));
  EXPECT_EQ(c1.parameters.at_index(1).second, AttributeVal::make_string("7"));
  EXPECT_EQ(c1.parameters.at_index(2).second, AttributeVal::make_string(""));
  EXPECT_EQ(*c1.attributes.find("src"), AttributeVal::make_string(std::string("a\0b\\c\"\xF0\x9F\x98\x80/\t\b\f\n\r", 16)));

  const Cell& c2 = *m.cells.find("c2");
  // c2 uses the six-element array form: hide_name 3, type, three maps, then connections last.
  EXPECT_EQ(c2.hide_name, 3u);
  EXPECT_EQ(c2.type, "$not");
  EXPECT_TRUE(c2.parameters.empty());
  EXPECT_EQ(*c2.connections.find("A"), BitList{});

  // A memory given only width and size defaults the rest. The aggregate lists hide_name,
  // attributes, width, size and start_offset, the same order the array form of "rom" fills.
  EXPECT_EQ(*m.memories.find("mem"), (Memory{0, {}, 8, 16, 0}));
  const Memory& rom = *m.memories.find("rom");
  EXPECT_EQ(rom.hide_name, 1u);
  EXPECT_EQ(*rom.attributes.find("k"), AttributeVal::make_number(2));
  EXPECT_EQ(rom.width, 4u);
  EXPECT_EQ(rom.size, 5u);
  EXPECT_EQ(rom.start_offset, 6u);

  // The positional order is hide_name, bits, offset, upto, signed, attributes, matching the
  // six-element array form of "w".
  EXPECT_EQ(*m.netnames.find("n"), (Netname{0, {BitVal::make_net(2)}, 0, 0, 0, {}}));
  const Netname& w = *m.netnames.find("w");
  EXPECT_EQ(w.hide_name, 1u);
  EXPECT_EQ(w.offset, 2);
  EXPECT_EQ(w.upto, 3u);
  EXPECT_EQ(w.is_signed, 4u);
  EXPECT_EQ(*w.attributes.find("hdlname"), AttributeVal::make_string("u1 w"));
  EXPECT_EQ(*m.parameter_default_values.find("P"), AttributeVal::make_string("1"));
}

// Records that repeat the layout of the one before (field order, port-direction and
// parameter texts, short net numbers), as large netlists do, and then differ or fail.
TEST(NetlistReaderTest, ErrorsInRepeatedLayouts) {
  // In each case a later record repeats the earlier one's shape up to some byte and then breaks.
  // The error must name that later record's fault at the byte where it breaks. For example, cell
  // "b" with only "type" is refused at its own closing brace, column 76.
  expect_errors({
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","connections":{}},"b":{"connections":{},"connections":{}}}}}})",
       "duplicate field `connections` at line 1 column 95"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","connections":{}},"b":{"type":"t","type":"u"}}}}})",
       "duplicate field `type` at line 1 column 82"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","connections":{}},"b":{"type":"t"}}}}})",
       "missing field `connections` at line 1 column 76"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","port_directions":{"A":"input","B":"input","Y":"output"},"connections":{}},"b":{"type":"t","port_directions":{"A":"input","B":"input","Y":"sideways"},"connections":{}}}}}})",
       "unknown variant `sideways`, expected one of `input`, `output`, `inout` at line 1 column 190"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","port_directions":{"A":"input","B":"input","Y":"output"},"connections":{}},"b":{"type":"t","port_directions":{"A":"input","B":"input","Y":"output"}  ,"connections":{},"type":"u"}}}}})",
       "duplicate field `type` at line 1 column 215"},
      {R"({"modules":{"m":{"ports":{"p":{"direction":"input","bits":[1234567890]},"q":{"direction":"input","bits":[4294967296]}}}}})",
       "data did not match any variant of untagged enum BitVal at line 1 column 116"},
      {R"({"modules":{"m":{"ports":{"p":{"direction":"input","bits":[01]}}}}})",
       "invalid number at line 1 column 61"},
      {R"({"modules":{"m":{"ports":{"p":{"direction":"input","bits":[7,1.0]}}}}})",
       "data did not match any variant of untagged enum BitVal at line 1 column 65"},
      {R"({"modules":{"m":{"ports":{"p":{"direction":"input","bits":[12e1]}}}}})",
       "data did not match any variant of untagged enum BitVal at line 1 column 64"},
      {R"({"modules":{"m":{"ports":{"p":{"direction":"input","bits":[5 ,]}}}}})",
       "trailing comma at line 1 column 63"},
      {R"({"modules":{"m":{"cells":{"a":{"type":)",
       "EOF while parsing a value at line 1 column 38"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","connections":{}},"b":{"type":"t","connections":{})",
       "EOF while parsing an object at line 1 column 92"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","parameters":{"W":1},"connections":{}},"b":{"type":"t","parameters":{"W":1},"connections":{},"parameters":{}}}}}})",
       "duplicate field `parameters` at line 1 column 147"},
      {R"({"modules":{"m":{"cells":{"a":{"type":"t","parameters":{}},"b":{"type":"t","parameters":{ }}}}}})",
       "missing field `connections` at line 1 column 58"},
  });
}

// Cells reuse and vary one layout: spaces before colons, unknown keys spelled close to field names
// ("types", "port_direction"), fields in other orders, and repeated or extra connection keys. Each
// cell must still read as if it stood alone.
TEST(NetlistReaderTest, RepeatedLayoutsRead) {
  auto n = parse_netlist(R"({"modules":{"m":{"cells":{
    "a":{"type":"and","port_directions":{"A":"input","B":"input","Y":"output"},"connections":{"A":[2],"B":[3],"Y":[4]}},
    "b":{"type":"mux","port_directions":{"A":"input","B":"input","S":"input","Y":"output"},"connections":{"Y":[5]}},
    "c":{"type" :"and" ,"port_directions" :{"A":"input","B":"input","Y":"output"},"types":1,"connections":{}},
    "d":{"connections":{"A":[1234567890,"1"]},"type":"or","port_directions":{"A":"input","B":"input","Y":"output"}},
    "e":{"type":"mux","port_directions":{"A":"input","B":"input","S":"input","Y":"output"},"connections":{},
         "port_direction":{"A":"input","B":"input","Y":"output"}},
    "f":{"type":"and","port_directions":{"A":"input","B":"input","Y":"output"},
         "connections":{"Y":[1],"A":[2],"A":[3],"Q":[4],"B":[5]}}}}}})");
  ASSERT_TRUE(n.ok()) << read_error_message(n.error());
  const Module& m = n->modules.at_index(0).second;
  ASSERT_EQ(m.cells.size(), 6u);
  // Builds the expected direction map: each letter of inputs becomes an input port in turn, then
  // "Y" is added as an output.
  auto directions = [](const char* inputs) {
    OrderedMap<PortDirection> out;
    for (const char* k = inputs; *k != 0; ++k) out.insert_or_assign(std::string(1, *k), PortDirection::Input);
    out.insert_or_assign("Y", PortDirection::Output);
    return out;
  };
  // gate holds A, B, Y and mux holds A, B, S, Y. Cell "d", of type "or", is expected to match
  // gate, since only type "mux" selects the other map.
  const OrderedMap<PortDirection> gate = directions("AB"), mux = directions("ABS");
  const char* types[] = {"and", "mux", "and", "or", "mux", "and"};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Cell& cell = m.cells.at_index(i).second;
    EXPECT_EQ(cell.type, types[i]);
    EXPECT_EQ(cell.port_directions, cell.type == "mux" ? mux : gate);
  }
  EXPECT_EQ(*m.cells.at_index(0).second.connections.find("B"), BitList{BitVal::make_net(3)});
  // A connection list may mix net numbers and constant strings; "1" is ConstBit::One.
  EXPECT_EQ(*m.cells.at_index(3).second.connections.find("A"),
            (BitList{BitVal::make_net(1234567890), BitVal::make_const(ConstBit::One)}));
  // Connections in another order than the directions, one repeated, one more.
  std::vector<std::pair<std::string, uint32_t>> connections;
  // Collects each connection key of cell "f" with its first bit's net number, in map order.
  for (const auto& [key, bits] : m.cells.at_index(5).second.connections) connections.emplace_back(key.str(), bits[0].net());
  // "A" keeps its slot right after "Y" but holds the later [3], and "Q" is kept even though no
  // direction names it.
  EXPECT_EQ(connections, (std::vector<std::pair<std::string, uint32_t>>{{"Y", 1}, {"A", 3}, {"Q", 4}, {"B", 5}}));
}

// Maps of thousands of records grow ahead of their entries; a repeated name still keeps
// its first place and takes the later record.
TEST(NetlistReaderTest, RepeatedNamesInLargeMaps) {
  // For each size, the cells map gets n records and then a repeat of c17, and the netnames map
  // gets n records and then a repeat of n0. The repeats must not add entries.
  for (int n : {100, 5000, 20000}) {
    SCOPED_TRACE(n);
    std::string doc = "{\"modules\":{\"m\":{\"cells\":{";
    // Every record ends with a comma, so the repeat appended next is what follows the last one and
    // no trailing comma is left.
    for (int i = 0; i < n; ++i) doc += "\"c" + std::to_string(i) + "\":{\"type\":\"t\",\"connections\":{}},";
    doc += "\"c17\":{\"type\":\"again\",\"connections\":{}}},\"netnames\":{";
    for (int i = 0; i < n; ++i) doc += "\"n" + std::to_string(i) + "\":{\"bits\":[" + std::to_string(i) + "]},";
    // n0 is repeated with an empty bit list. Index 0 therefore expects BitList{}, while n1 onward
    // hold a single net equal to their index.
    doc += "\"n0\":{\"bits\":[]}}}}}";
    auto result = parse_netlist(doc);
    ASSERT_TRUE(result.ok()) << read_error_message(result.error());
    const Module& m = result->modules.at_index(0).second;
    ASSERT_EQ(m.cells.size(), static_cast<size_t>(n));
    ASSERT_EQ(m.netnames.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(m.cells.at_index(i).first, std::string("c").append(std::to_string(i)));
      // index_of must agree with at_index, so looking up a repeated name still finds its first
      // place, 17 for c17.
      ASSERT_EQ(m.cells.index_of(std::string("c").append(std::to_string(i))), i);
      ASSERT_EQ(m.cells.at_index(i).second.type, i == 17 ? "again" : "t");
      ASSERT_EQ(m.netnames.at_index(i).first, std::string("n").append(std::to_string(i)));
      ASSERT_EQ(m.netnames.at_index(i).second.bits,
                i == 0 ? BitList{} : BitList{BitVal::make_net(static_cast<uint32_t>(i))});
    }
  }
}

// A repeated key of a map keeps its first position and takes the later value.
TEST(NetlistReaderTest, RepeatedMapKeys) {
  // The second "top" has no ports, and the check that top.ports is empty shows the later record
  // replaces the earlier one whole instead of merging into it. It keeps index 0, ahead of "other".
  auto n = parse_netlist(R"({"modules": {"top": {"ports": {"a": ["input", [2]]}}, "other": {},
                                         "top": {"attributes": {"top": 1}}}})");
  ASSERT_TRUE(n.ok()) << read_error_message(n.error());
  ASSERT_EQ(n->modules.size(), 2u);
  EXPECT_EQ(n->modules.at_index(0).first, "top");
  EXPECT_EQ(n->modules.at_index(1).first, "other");
  const Module& top = n->modules.at_index(0).second;
  EXPECT_TRUE(top.ports.empty());
  EXPECT_EQ(*top.attributes.find("top"), AttributeVal::make_number(1));
}

TEST(NetlistReaderTest, NumberLimits) {
  // Builds a complete port whose only varied field is offset, an i64.
  auto port = [](const std::string& offset) {
    return parse_netlist(in_port("{\"direction\": \"input\", \"bits\": [], \"offset\": " + offset + "}"));
  };
  // Both ends of the i64 range read exactly, with no detour through a float.
  auto min = port("-9223372036854775808");
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(min->modules.at_index(0).second.ports.at_index(0).second.offset, INT64_MIN);
  auto max = port("9223372036854775807");
  ASSERT_TRUE(max.ok());
  EXPECT_EQ(max->modules.at_index(0).second.ports.at_index(0).second.offset, INT64_MAX);
  // "-0" is read as a float, so it is refused for an integer field even though its value is zero.
  auto zero = port("-0");
  EXPECT_EQ(zero.error().message, "invalid type: floating point `-0.0`, expected i64");
}

TEST(NetlistReaderTest, EscapedKeysNameFields) {
  auto n = parse_netlist(R"({"cr\u0065ator": "a", "modules": {"m\u00e9": {"\u0063ells": {"c": {"type": "t", "connections": {}}}}}})");
  ASSERT_TRUE(n.ok()) << read_error_message(n.error());
  EXPECT_EQ(n->creator, "a");
  EXPECT_EQ(n->modules.at_index(0).first, "m\xC3\xA9");
  EXPECT_EQ(n->modules.at_index(0).second.cells.size(), 1u);
  auto bits = parse_netlist(bit(R"("\u0078", {"\u007a": null})"));
  ASSERT_TRUE(bits.ok()) << read_error_message(bits.error());
  EXPECT_EQ(bits->modules.at_index(0).second.ports.at_index(0).second.bits,
            (BitList{BitVal::make_const(ConstBit::X), BitVal::make_const(ConstBit::Z)}));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Netlist read_yosys(const char* name) {
  // TESVORI_SOURCE_DIR must name the source tree root for these data paths to resolve.
  auto path = std::filesystem::path(TESVORI_SOURCE_DIR) / "tests/data/yosys" / name;
  auto n = parse_netlist(read_file(path));
  // EXPECT keeps the test running on failure. A default Netlist is then returned, so later lookups
  // see no modules.
  EXPECT_TRUE(n.ok()) << path << ": " << read_error_message(n.error());
  return n.ok() ? std::move(n).value() : Netlist{};
}

// Turns net numbers into a BitList in the given order, e.g. nets({5, 6, 7, 8}) gives four net
// bits.
BitList nets(std::initializer_list<uint32_t> ids) {
  BitList out;
  for (uint32_t id : ids) out.push_back(BitVal::make_net(id));
  return out;
}

TEST(NetlistReaderTest, YosysWordLevelCounter) {
  Netlist n = read_yosys("counter_word.json");
  EXPECT_EQ(n.creator, "Yosys 0.23 (git sha1 7ce5011c24b)");
  ASSERT_EQ(n.modules.size(), 1u);
  const Module& m = *n.modules.find("counter");
  // The attribute is held as a string value of digits, not as a number.
  EXPECT_EQ(*m.attributes.find("top"), AttributeVal::make_string("00000000000000000000000000000001"));
  ASSERT_EQ(m.ports.size(), 4u);
  EXPECT_EQ(m.ports.at_index(3).first, "count");
  EXPECT_EQ(m.ports.find("count")->direction, PortDirection::Output);
  EXPECT_EQ(m.ports.find("count")->bits, nets({5, 6, 7, 8}));
  const Cell& add = *m.cells.find("$add$counter.v:7$2");
  EXPECT_EQ(add.type, "$add");
  EXPECT_EQ(add.hide_name, 1u);
  EXPECT_EQ(*add.parameters.find("Y_WIDTH"), AttributeVal::make_string("00000000000000000000000000000100"));
  // Connections may hold constant bits as well as nets; this input is One followed by three Zeros.
  EXPECT_EQ(*add.connections.find("B"),
            (BitList{BitVal::make_const(ConstBit::One), BitVal::make_const(ConstBit::Zero),
                     BitVal::make_const(ConstBit::Zero), BitVal::make_const(ConstBit::Zero)}));
  EXPECT_EQ(*add.port_directions.find("Y"), PortDirection::Output);
  const Cell& ff = *m.cells.find("$auto$ff.cc:266:slice$10");
  EXPECT_EQ(ff.type, "$sdffe");
  EXPECT_EQ(*ff.connections.find("SRST"), nets({3}));
  // The output port and the net name of the same signal carry the same bit numbers.
  EXPECT_EQ(m.netnames.find("count")->bits, nets({5, 6, 7, 8}));
}

TEST(NetlistReaderTest, YosysGateLevelNetlists) {
  Netlist counter = read_yosys("counter_gate.json");
  const Module& m = *counter.modules.find("counter");
  EXPECT_EQ(m.cells.size(), 10u);
  const Cell& ff = *m.cells.find("$auto$ff.cc:266:slice$96");
  EXPECT_EQ(ff.type, "$_SDFFE_PP0P_");
  // A gate-level flip-flop carries no parameters, so the map reads as empty.
  EXPECT_TRUE(ff.parameters.empty());
  EXPECT_EQ(*ff.connections.find("C"), nets({2}));
  EXPECT_EQ(*ff.connections.find("Q"), nets({5}));
  // Connections keep file order, so "R" is the fifth key of the flip-flop.
  EXPECT_EQ(ff.connections.at_index(4).first, "R");

  Netlist alu = read_yosys("alu_gate.json");
  const Module& a = *alu.modules.find("alu");
  EXPECT_EQ(a.ports.find("op")->bits, nets({10, 11}));
  EXPECT_EQ(a.ports.find("zero")->direction, PortDirection::Output);
  // Every cell in the gate-level alu must have a type beginning "$_". view() exposes the stored
  // type text so its first two bytes can be compared.
  for (const auto& [name, cell] : a.cells) EXPECT_EQ(cell.type.view().substr(0, 2), "$_") << name;
}

TEST(NetlistReaderTest, YosysHierarchy) {
  Netlist flat = read_yosys("pipeline_flat.json");
  ASSERT_EQ(flat.modules.size(), 1u);
  const Module& top = *flat.modules.find("pipeline");
  // In the flattened netlist, cell names carry the instance path with the backslashes written in
  // the file. The netname's hdlname attribute gives the same path as space-separated parts.
  const Cell& add = *top.cells.find("$flatten\\s0.\\add0.$add$pipeline.v:3$1");
  EXPECT_EQ(add.type, "$add");
  EXPECT_EQ(*add.connections.find("Y"), nets({9, 10}));
  const Netname& sum = *top.netnames.find("s0.add0.s");
  EXPECT_EQ(*sum.attributes.find("hdlname"), AttributeVal::make_string("s0 add0 s"));
  EXPECT_EQ(sum.bits, nets({9, 10}));

  Netlist hier = read_yosys("pipeline_hier.json");
  // The hierarchical file keeps one module per definition in file order, "adder" first. Instance
  // cells name their module as their type.
  ASSERT_EQ(hier.modules.size(), 3u);
  EXPECT_EQ(hier.modules.at_index(0).first, "adder");
  const Module& pipeline = *hier.modules.find("pipeline");
  EXPECT_EQ(pipeline.cells.find("s0")->type, "stage");
  EXPECT_EQ(pipeline.cells.find("s1")->type, "stage");
}

}  // namespace
}  // namespace tesvori
