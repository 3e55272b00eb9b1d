// bench_reader.cpp: netlist reading speed, and the memory a reading takes at its peak.
// Usage: bench_reader NETLIST.json [ROUNDS] [--releasing]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "core/netlist_reader.h"

namespace {

// Read in one copy, so that a profile of a large file shows the parse, not the loading.
std::optional<std::string> load(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: %s NETLIST.json [ROUNDS] [--releasing]\n", argv[0]);
    return 0;
  }
  bool releasing = argc > 3 && std::strcmp(argv[3], "--releasing") == 0;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  if (rounds < 1) rounds = 1;
  std::optional<std::string> kept;
  if (!releasing) kept = load(argv[1]);

  using clock = std::chrono::steady_clock;
  double best = 1e300;
  double total = 0;
  size_t size = 0;
  size_t modules = 0;
  for (int r = 0; r < rounds; ++r) {
    // Releasing takes the input: each round loads it again, untimed.
    std::optional<std::string> fresh = releasing ? load(argv[1]) : std::nullopt;
    if (!(releasing ? fresh : kept)) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      return 1;
    }
    size = (releasing ? *fresh : *kept).size();
    auto start = clock::now();
    auto netlist = releasing ? tesvori::parse_netlist_releasing(*fresh) : tesvori::parse_netlist(*kept);
    double seconds = std::chrono::duration<double>(clock::now() - start).count();
    if (!netlist.ok()) {
      std::fprintf(stderr, "%s\n", tesvori::read_error_message(netlist.error()).c_str());
      return 1;
    }
    modules = netlist->modules.size();  // keeps the result alive until it is timed
    best = seconds < best ? seconds : best;
    total += seconds;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double mb = static_cast<double>(size) / 1e6;
  std::printf("%s: %.1f MB, %zu module(s), %d rounds%s: best %.1f MB/s, mean %.1f MB/s, peak RSS %.0f MB\n",
              argv[1], mb, modules, rounds, releasing ? " releasing" : "", mb / best, mb * rounds / total,
              static_cast<double>(usage.ru_maxrss) / 1e3);
  return 0;
}
