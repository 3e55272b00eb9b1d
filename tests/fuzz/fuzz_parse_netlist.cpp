// fuzz_parse_netlist.cpp: the reader never crashes, and every failure carries a position.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/netlist_reader.h"

// Hands the fuzzer's bytes to the reader as text, and aborts, which the fuzzer records as a crash,
// when a rejection has no message or names a line outside the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto result = tesvori::parse_netlist(input);
  if (!result.ok()) {
    const tesvori::ReadError& e = result.error();
    size_t lines = 1;
    for (char c : input) lines += c == '\n';
    if (e.line < 1 || e.line > lines || e.message.empty()) {
      std::fprintf(stderr, "bad error: %s\n", tesvori::read_error_message(e).c_str());
      std::abort();
    }
  }
  return 0;
}
