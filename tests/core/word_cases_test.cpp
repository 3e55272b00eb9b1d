// word_cases_test.cpp: every case of a generated case file (Yosys's own cell models run
// by Icarus Verilog, or Yosys's eval) built through the registry and evaluated, in every
// net layout. TESVORI_WORD_CASES names another case file (tools/word_cells_diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

struct FileCase {
  int line = 0;
  std::string text;
  std::string type;
  std::map<std::string, std::string> fields;  // A, B, S, Y, A_SIGNED, B_SIGNED, src
};

std::string case_file() {
  const char* env = std::getenv("TESVORI_WORD_CASES");
  if (env != nullptr && *env != '\0') return env;
  return std::string(TESVORI_SOURCE_DIR) + "/tests/data/word_cells/cases.txt";
}

std::vector<FileCase> read_cases(const std::string& path) {
  std::vector<FileCase> cases;
  std::ifstream in(path);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    FileCase c;
    c.line = number;
    c.text = line;
    std::istringstream words(line);
    words >> c.type;
    std::string field;
    while (words >> field) {
      size_t eq = field.find('=');
      if (eq == std::string::npos) {
        ADD_FAILURE() << path << ":" << number << ": no '=' in " << field;
        continue;
      }
      c.fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Builds the case's cell on fresh nets, presets Y to the complement of the expected
// value (so an unwritten bit shows), evaluates, and checks every bit of Y: those the
// kind writes against the file, the others unchanged.
bool run_case(const FileCase& c, Layout layout) {
  auto get = [&](const char* key) {
    auto it = c.fields.find(key);
    return it == c.fields.end() ? std::string() : it->second;
  };
  bool has_b = c.fields.count("B") != 0, has_s = c.fields.count("S") != 0;
  Bits a = from_text(get("A")), b = from_text(get("B")), s = from_text(get("S")), want = from_text(get("Y"));
  CellBench bench(layout, static_cast<uint64_t>(c.line));
  auto na = bench.nets(a.size()), nb = bench.nets(b.size()), ns = bench.nets(s.size()), ny = bench.nets(want.size());
  ConnectionMap conn = {{"A", na}, {"Y", ny}};
  if (has_b) conn["B"] = nb;
  if (has_s) conn["S"] = ns;
  ParameterMap params;
  for (const char* p : {"A_SIGNED", "B_SIGNED"})
    if (c.fields.count(p)) params[p] = static_cast<uint32_t>(std::stoul(get(p)));
  if (c.type == "$not" || c.type == "$pos") params.try_emplace("A_SIGNED", 0);
  bench.build(c.type, conn, params);
  Bits before = ref_not(want);
  bench.set(na, a);
  bench.set(nb, b);
  bench.set(ns, s);
  bench.set(ny, before);
  bench.eval();
  Bits got = bench.get(ny);
  Bits expect = want;
  if (is_logic_kind(c.type))
    for (size_t i = 1; i < expect.size(); ++i) expect[i] = before[i];
  EXPECT_EQ(to_text(got), to_text(expect)) << layout_name(layout) << " layout, line " << c.line << ": " << c.text;
  return got == expect;
}

TEST(WordCases, MatchYosysCellModels) {
  std::string path = case_file();
  std::vector<FileCase> cases = read_cases(path);
  if (cases.empty()) GTEST_FAIL() << "no cases in " << path;
  int failures = 0;
  for (const FileCase& c : cases) {
    for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
      if (!run_case(c, layout) && ++failures >= 20) GTEST_FAIL() << "stopping after 20 failures";
    }
  }
  std::set<std::string> kinds;
  for (const FileCase& c : cases) kinds.insert(c.type);
  // every combinational word-level kind
  const std::set<std::string> expected = {
      "$add", "$and", "$bmux", "$div", "$eq", "$ge", "$gt", "$le", "$logic_and", "$logic_not",
      "$logic_or", "$lt", "$mod", "$mul", "$mux", "$ne", "$neg", "$not", "$or", "$pmux",
      "$pos", "$reduce_and", "$reduce_bool", "$reduce_or", "$shl", "$shr", "$sub", "$xor"};
  EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace tesvori
