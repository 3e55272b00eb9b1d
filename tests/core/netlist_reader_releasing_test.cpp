// netlist_reader_releasing_test.cpp: parse_netlist_releasing on inputs large enough to be
// given back while read: the records and errors of parse_netlist, and the memory it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/netlist_reader.h"

namespace tesvori {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Nets that each take about as much memory as their text: a unique long "src" is kept, and
// the bits are as many in the records as digits in the file. One per line.
std::string heavy_nets(size_t bytes) {
  std::string doc = "{\"creator\": \"big\", \"modules\": {\"top\": {\"netnames\": {\n";
  for (size_t i = 0; doc.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    if (i > 0) doc += ",\n";
    doc += "\"net" + n + "\":{\"hide_name\":" + std::to_string(i % 2) + ",\"bits\":[";
    for (size_t b = 0; b < 24; ++b) {
      if (b) doc += ',';
      doc += std::to_string(2 + i * 24 + b);
    }
    doc += "],\"attributes\":{\"src\":\"design.v:" + n + ".1-" + n + ".80 " + std::string(60, 'a' + i % 26) + "\"}}";
  }
  return doc + "}}}}";
}

// Nets whose text is mostly a field the reader skips: a large input read quickly.
std::string light_nets(size_t bytes) {
  std::string doc = "{\"creator\": \"big\", \"modules\": {\"top\": {\"netnames\": {\n";
  std::string pad(400, 'p');
  for (size_t i = 0; doc.size() < bytes; ++i) {
    if (i > 0) doc += ",\n";
    doc += "\"n" + std::to_string(i) + "\": {\"bits\": [" + std::to_string(i + 2) + "], \"note\": \"" + pad + "\"}";
  }
  return doc;  // open: each case ends it
}

size_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size()));
  return 0;
}

// The rise of RSS above its level at the call, at the peak of the call.
template <class Parse>
size_t peak_rise_kib(Parse&& parse) {
  // Resets VmHWM to the present RSS, so that it shows the peak of the parse alone.
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return 0;
  size_t before = status_kib("VmRSS:");
  parse();
  size_t peak = status_kib("VmHWM:");
  return peak > before ? peak - before : 0;
}

TEST(NetlistReaderReleasingTest, SameRecordsAndLessMemory) {
  std::string doc = heavy_nets(96 * kMiB);
  // The sizes are compared only without ASan (below).
  [[maybe_unused]] size_t input_kib = doc.size() / 1024;
  Result<Netlist, ReadError> expected = err(ReadError{});
  [[maybe_unused]] size_t kept_rise = peak_rise_kib([&] { expected = parse_netlist(doc); });
  ASSERT_TRUE(expected.ok()) << read_error_message(expected.error());

  std::string input = doc;
  Result<Netlist, ReadError> released = err(ReadError{});
  [[maybe_unused]] size_t released_rise = peak_rise_kib([&] { released = parse_netlist_releasing(input); });
  EXPECT_TRUE(input.empty());
  EXPECT_LT(input.capacity(), 64u);
  ASSERT_TRUE(released.ok()) << read_error_message(released.error());
  EXPECT_TRUE(*released == *expected);
  const Module& top = released->modules.at_index(0).second;
  ASSERT_GT(top.netnames.size(), 100000u);
  EXPECT_EQ(top.netnames.at_index(100000).first, "net100000");

#if !defined(__SANITIZE_ADDRESS__)  // its allocator holds freed memory back
  // Kept whole, the input stays resident beside the records; given back as read, it makes
  // room for them, and the peak rises by far less.
  if (kept_rise > 0) {
    EXPECT_GT(kept_rise, input_kib / 2);
    EXPECT_LT(released_rise + input_kib / 2, kept_rise) << "input " << input_kib << " KiB";
  }
#endif
}

// Faults past the first 64 MiB, many lines in, report what parse_netlist reports: the
// lines counted in released pages, and quoted texts read from pages still held.
TEST(NetlistReaderReleasingTest, FarErrorsAsParseNetlist) {
  const std::string prefix = light_nets(72 * kMiB);
  size_t lines = 1 + static_cast<size_t>(std::count(prefix.begin(), prefix.end(), '\n'));
  struct Case {
    std::string tail;
    std::string message;  // the text before " at line"
    size_t line;          // counted from the prefix's last line
  };
  const std::vector<Case> cases = {
      {",\n\"bad\": {\"bits\": [1], \"hide_name\": \"quoted text\"}}}}}",
       "invalid type: string \"quoted text\", expected usize", 1},
      {"}, \"ports\": {\"p\": {\"direction\": \"sideways\", \"bits\": []}}}}}",
       "unknown variant `sideways`, expected one of `input`, `output`, `inout`", 0},
      {",\n\"n\": {\"bits\": [1], \"bits\": [2]}}}}}", "duplicate field `bits`", 1},
      {",\n\"n\": {\"bits\": [1]}\n}}}} x", "trailing characters", 2},
      {",\n\"n\": {\"bits\": [1", "EOF while parsing a list", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string doc = prefix + c.tail;
    auto expected = parse_netlist(doc);
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(expected.error().message, c.message);
    EXPECT_EQ(expected.error().line, lines + c.line);
    auto released = parse_netlist_releasing(doc);
    EXPECT_TRUE(doc.empty());
    ASSERT_FALSE(released.ok());
    EXPECT_EQ(released.error(), expected.error());
    EXPECT_EQ(read_error_message(released.error()), read_error_message(expected.error()));
  }
}

}  // namespace
}  // namespace tesvori
