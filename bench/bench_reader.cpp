// bench_reader.cpp: netlist reading speed. Usage: bench_reader NETLIST.json [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/netlist_reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: %s NETLIST.json [ROUNDS]\n", argv[0]);
    return 0;
  }
  // Read in one copy, so that a profile of a large file shows the parse, not the loading.
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  if (rounds < 1) rounds = 1;

  using clock = std::chrono::steady_clock;
  double best = 1e300;
  double total = 0;
  size_t modules = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = clock::now();
    auto netlist = tesvori::parse_netlist(bytes);
    double seconds = std::chrono::duration<double>(clock::now() - start).count();
    if (!netlist.ok()) {
      std::fprintf(stderr, "%s\n", tesvori::read_error_message(netlist.error()).c_str());
      return 1;
    }
    modules = netlist->modules.size();  // keeps the result alive until it is timed
    best = seconds < best ? seconds : best;
    total += seconds;
  }
  double mb = static_cast<double>(bytes.size()) / 1e6;
  std::printf("%s: %.1f MB, %zu module(s), %d rounds: best %.1f MB/s, mean %.1f MB/s\n", argv[1], mb,
              modules, rounds, mb / best, mb * rounds / total);
  return 0;
}
