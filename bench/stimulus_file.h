// stimulus_file.h: the steps files that bench/schedule_designs.py writes, as the benches
// read them (see that script for the format).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/net_id.h"

namespace tesvori::bench {

struct PortValue {
  std::string name;
  std::vector<Bit> bits;  // least significant first, as many as the hex digits give
};
using Step = std::vector<PortValue>;

struct Stimulus {
  std::string clock;  // empty: combinational
  Step warmup, fixed;
  std::vector<Step> steps;
};

inline Step parse_step(std::istringstream& in) {
  Step step;
  std::string item;
  while (in >> item) {
    size_t eq = item.find('=');
    PortValue v{item.substr(0, eq), {}};
    for (size_t i = item.size(); i-- > eq + 1;) {
      int digit = std::stoi(item.substr(i, 1), nullptr, 16);
      for (int b = 0; b < 4; ++b) v.bits.push_back(static_cast<Bit>((digit >> b) & 1));
    }
    step.push_back(std::move(v));
  }
  return step;
}

// False when the file cannot be read or holds no step.
inline bool read_stimulus(const std::string& path, Stimulus& s) {
  std::ifstream f(path);
  if (!f) return false;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "clock") {
      in >> s.clock;
      if (s.clock == "-") s.clock.clear();
    } else if (kind == "warmup") {
      s.warmup = parse_step(in);
    } else if (kind == "fixed") {
      s.fixed = parse_step(in);
    } else if (kind == "step") {
      s.steps.push_back(parse_step(in));
    }
  }
  return !s.steps.empty();
}

}  // namespace tesvori::bench
