// core_error.cpp: texts of the error carrier.
#include "core/core_error.h"

#include <cstdio>

namespace tesvori {

// The variant is dispatched with std::visit, each kind going to its own message function; a
// FileError already holds its full text, " (os error N)" included.
std::string CoreError::message() const {
  struct Visitor {
    std::string operator()(const SimError& e) const { return sim_error_message(e); }
    std::string operator()(const BitError& e) const { return bit_error_message(e); }
    std::string operator()(const FileError& e) const { return e.text; }
    std::string operator()(const ReadError& e) const { return read_error_message(e); }
  };
  return std::visit(Visitor{}, value_);
}

namespace {

// Further lines of a multi-line message are indented to line up under the first.
void append_indented(std::string& out, const std::string& text, const std::string& indent) {
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
}

}  // namespace

std::string CoreError::full_text() const {
  std::string out = message();
  // With no causes the full text is just the message.
  if (causes_.empty()) return out;
  out += "\n\nCaused by:";
  // A single cause goes unnumbered on its own line, four spaces in, and each of its further lines
  // gets the same four spaces.
  if (causes_.size() == 1) {
    out += "\n    ";
    append_indented(out, causes_[0], "    ");
    return out;
  }
  // Several causes are numbered from 0, right-aligned in five columns: cause 1 starts "    1: ",
  // seven characters, so its further lines get seven spaces to line up.
  for (size_t i = 0; i < causes_.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "\n%5zu: ", i);
    out += number;
    append_indented(out, causes_[i], "       ");
  }
  return out;
}

}  // namespace tesvori
