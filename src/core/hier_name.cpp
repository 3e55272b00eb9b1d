// hier_name.cpp: hierarchical names of flattened cells and nets.
#include "core/hier_name.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/utf8.h"

namespace tesvori {
namespace {

size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

size_t hash_scope(size_t h, const std::vector<std::string>& scope) {
  for (const std::string& part : scope) {
    h = mix(h, std::hash<std::string_view>{}(part));
    h = mix(h, part.size());
  }
  return mix(h, scope.size());
}

// The byte length of the character at text[i] when it has the White_Space property
// (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000), else 0. `i` is at a character boundary.
size_t white_space_length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> uint8_t {
    return i + k < text.size() ? static_cast<uint8_t>(text[i + k]) : 0;
  };
  uint8_t b0 = byte(0);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 < 0xC2) return 0;
  uint8_t b1 = byte(1);
  switch (b0) {
    case 0xC2:  // U+0085, U+00A0
      return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
    case 0xE1:  // U+1680
      return (b1 == 0x9A && byte(2) == 0x80) ? 3 : 0;
    case 0xE2: {
      uint8_t b2 = byte(2);
      if (b1 == 0x80) {
        bool space = (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;
        return space ? 3 : 0;
      }
      return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;  // U+205F
    }
    case 0xE3:  // U+3000
      return (b1 == 0x80 && byte(2) == 0x80) ? 3 : 0;
    default:
      return 0;
  }
}

// A step of at least one byte past the character at text[i], never beyond the end.
size_t next_char(std::string_view text, size_t i) {
  size_t n = utf8_char_length(static_cast<uint8_t>(text[i]));
  return i + n < text.size() ? i + n : text.size();
}

}  // namespace

const std::vector<std::string> NameScope::kNoParts;

NameScope::NameScope(std::vector<std::string> parts) {
  if (!parts.empty()) rep_ = new Rep{{1}, std::move(parts)};
}

size_t ScopeHash::operator()(const std::vector<std::string>& scope) const noexcept {
  return hash_scope(0, scope);
}

size_t HierNameHash::operator()(const HierName& name) const noexcept {
  size_t h = hash_scope(0, name.scope.parts());
  return mix(h, std::hash<std::string_view>{}(name.name));
}

bool is_plain_ascii(std::string_view text) {
  bool plain = true;
  for (char c : text) plain &= static_cast<uint8_t>(c) > 0x20 && static_cast<uint8_t>(c) < 0x80;
  return plain;
}

std::string strip_whitespace(std::string_view text) {
  if (is_plain_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t run = 0;  // start of the pending run of kept bytes
  size_t i = 0;
  while (i < text.size()) {
    size_t ws = white_space_length(text, i);
    if (ws == 0) {
      i = next_char(text, i);
      continue;
    }
    out.append(text.substr(run, i - run));
    i += ws;
    run = i;
  }
  out.append(text.substr(run));
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  // ASCII white space trimmed from both ends leaves the answer whenever both new ends are
  // ASCII: a longer White_Space character starts with a byte of 0xC2 or above, and ends
  // with one of 0x80 or above.
  auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t first = 0, last = text.size();
  while (first < last && ascii_space(text[first])) ++first;
  while (last > first && ascii_space(text[last - 1])) --last;
  if (first == last) return text.substr(first, 0);
  if (static_cast<uint8_t>(text[first]) < 0x80 && static_cast<uint8_t>(text[last - 1]) < 0x80)
    return text.substr(first, last - first);

  size_t begin = 0;
  while (begin < text.size()) {
    size_t ws = white_space_length(text, begin);
    if (ws == 0) break;
    begin += ws;
  }
  // Forward scan, because a trailing White_Space character can only be recognised from
  // its lead byte.
  size_t end = begin;
  size_t i = begin;
  while (i < text.size()) {
    size_t ws = white_space_length(text, i);
    if (ws != 0) {
      i += ws;
    } else {
      i = next_char(text, i);
      end = i;
    }
  }
  return text.substr(begin, end - begin);
}

HierName make_hier_name(const std::vector<std::string_view>& parts, std::string_view name) {
  HierName result;
  result.name = strip_whitespace(name);
  if (parts.empty()) return result;

  std::vector<std::string> scope;
  scope.reserve(parts.size());
  for (std::string_view part : parts) scope.push_back(strip_whitespace(part));
  result.scope = NameScope(std::move(scope));

  std::string stripped = result.name.str();
  std::string_view rest = stripped;
  constexpr std::string_view kFlatten = "$flatten\\";
  if (rest.starts_with(kFlatten)) rest.remove_prefix(kFlatten.size());

  std::string prefix = join_scope(result.scope.parts());
  prefix += '.';
  if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());

  result.name = Text(rest);
  return result;
}

std::vector<std::string_view> split_name(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  if (separator.empty()) {
    parts.push_back(text.substr(0, 0));
    size_t i = 0;
    while (i < text.size()) {
      size_t n = std::min(utf8_char_length(static_cast<uint8_t>(text[i])), text.size() - i);
      parts.push_back(text.substr(i, n));
      i += n;
    }
    parts.push_back(text.substr(text.size(), 0));
    return parts;
  }
  size_t start = 0;
  for (;;) {
    size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) break;
    parts.push_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

HierName hier_name_from_parts(const std::vector<std::string_view>& parts) {
  std::vector<std::string_view> scope(parts.begin(), parts.end() - 1);
  return make_hier_name(scope, parts.back());
}

std::string format_hier_name(const HierName& name) {
  if (name.scope.empty()) return name.name.str();
  std::string out = join_scope(name.scope.parts());
  out += '.';
  out += name.name;
  return out;
}

std::string join_scope(const std::vector<std::string>& scope) {
  size_t size = scope.empty() ? 0 : scope.size() - 1;
  for (const std::string& part : scope) size += part.size();
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < scope.size(); ++i) {
    if (i != 0) out += '.';
    out += scope[i];
  }
  return out;
}

}  // namespace tesvori
