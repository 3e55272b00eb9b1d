// debug_quote.cpp: debug quoting of texts, with the Unicode tables it needs.
#include "core/debug_quote.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "core/utf8.h"

namespace tesvori {
namespace {

struct CodePointRange {
  uint32_t first;
  uint32_t last;
};

#include "core/unicode_tables.inc"

void append_escaped(std::string& out, char32_t cp) {
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(cp), 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

// Whether the code point is written as \u{...}.
bool is_debug_escaped(char32_t cp) {
  const CodePointRange* end = kEscapedRanges + kEscapedRangeCount;
  const CodePointRange* it =
      std::upper_bound(kEscapedRanges, end, static_cast<uint32_t>(cp),
                       [](uint32_t c, const CodePointRange& r) { return c < r.first; });
  return it != kEscapedRanges && cp <= (it - 1)->last;
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view utf8) {
  out += '"';
  size_t i = 0;
  while (i < utf8.size()) {
    // Printable ASCII other than the quote and the backslash goes out as one span.
    size_t run = i;
    while (run < utf8.size()) {
      unsigned char b = static_cast<unsigned char>(utf8[run]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++run;
    }
    out.append(utf8.data() + i, run - i);
    i = run;
    if (i == utf8.size()) break;
    char32_t cp = 0;
    size_t n = utf8_sequence(utf8, i, cp);
    if (n == 0) {  // callers promise valid UTF-8; a broken byte shows as U+FFFD
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        if (is_debug_escaped(cp))
          append_escaped(out, cp);
        else
          out.append(utf8.data() + i, n);
    }
    i += n;
  }
  out += '"';
}

std::string debug_quoted(std::string_view utf8) {
  std::string out;
  append_debug_quoted(out, utf8);
  return out;
}

}  // namespace tesvori
