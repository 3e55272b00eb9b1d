// fuzz_roundtrip.cpp: whatever the reader accepts, the writer writes back to equal records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/netlist_reader.h"
#include "core/netlist_writer.h"

// Writes accepted records back to JSON, then checks that the text reads again, gives equal
// records, and writes back unchanged; each failure prints the written text and aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto first = tesvori::parse_netlist(input);
  // Only accepted input can be round-tripped; a rejection is not a failure here.
  if (!first.ok()) return 0;
  std::string text = tesvori::netlist_to_json(*first);
  auto second = tesvori::parse_netlist(text);
  if (!second.ok()) {
    std::fprintf(stderr, "written text does not read back: %s\n%s\n",
                 tesvori::read_error_message(second.error()).c_str(), text.c_str());
    std::abort();
  }
  if (!(*second == *first)) {
    std::fprintf(stderr, "records differ after a round trip:\n%s\n", text.c_str());
    std::abort();
  }
  // A second write must match byte for byte, so writing is stable after one pass.
  if (tesvori::netlist_to_json(*second) != text) {
    std::fprintf(stderr, "second write differs:\n%s\n", text.c_str());
    std::abort();
  }
  return 0;
}
