// hier_name.h: hierarchical names of flattened cells and nets (scope path + local name).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace tesvori {

// A wrapper's names view the netlist's texts, and live no longer than it.
struct HierName {
  std::vector<std::string> scope;  // outermost first; elements may be empty
  Text name;

  bool operator==(const HierName&) const = default;
};

// Hashes a scope path; ['a', 'b'] and ['ab'] hash apart because every part's length
// goes into the hash.
struct ScopeHash {
  size_t operator()(const std::vector<std::string>& scope) const noexcept;
};

struct HierNameHash {
  size_t operator()(const HierName& name) const noexcept;
};

// Removes every character with the Unicode White_Space property, wherever it stands.
std::string strip_whitespace(std::string_view text);

// True when the text is printable ASCII, which holds no White_Space character: most
// names, which strip_whitespace leaves as they are.
bool is_plain_ascii(std::string_view text);

// The text without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// Builds a name from scope parts and a local name: both are whitespace-stripped, and with
// a scope, one "$flatten\" prefix and then one "scope.path." prefix are dropped from the
// name, because flattening leaves them there.
HierName make_hier_name(const std::vector<std::string_view>& parts, std::string_view name);

// 'name' for an empty scope, else 'a.b.name'. Not one-to-one: ['a'] + 'b' and [] + 'a.b'
// print alike.
std::string format_hier_name(const HierName& name);

// The scope parts joined by ".".
std::string join_scope(const std::vector<std::string>& scope);

}  // namespace tesvori
