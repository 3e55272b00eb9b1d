// hier_name.h: hierarchical names of flattened cells and nets (scope path + local name).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

namespace tesvori {

// The scope path of a name, outermost first; elements may be empty. One pointer wide, and
// copies share one immutable list, so that the many names of one scope hold it once; the
// top scope holds nothing.
class NameScope {
 public:
  NameScope() = default;
  NameScope(std::vector<std::string> parts);
  NameScope(std::initializer_list<std::string> parts) : NameScope(std::vector<std::string>(parts)) {}
  NameScope(const NameScope& other) : rep_(other.rep_) {
    if (rep_ != nullptr) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  NameScope(NameScope&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  NameScope& operator=(NameScope other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~NameScope() { release(); }

  const std::vector<std::string>& parts() const { return rep_ != nullptr ? rep_->parts : kNoParts; }
  std::vector<std::string>::const_iterator begin() const { return parts().begin(); }
  std::vector<std::string>::const_iterator end() const { return parts().end(); }
  size_t size() const { return parts().size(); }
  bool empty() const { return rep_ == nullptr; }
  const std::string& operator[](size_t i) const { return parts()[i]; }

  friend bool operator==(const NameScope& a, const NameScope& b) { return a.rep_ == b.rep_ || a.parts() == b.parts(); }
  friend bool operator==(const NameScope& a, const std::vector<std::string>& b) { return a.parts() == b; }

 private:
  struct Rep {
    std::atomic<uint32_t> refs{1};
    std::vector<std::string> parts;
  };
  static const std::vector<std::string> kNoParts;

  void release() {
    if (rep_ != nullptr && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
    rep_ = nullptr;
  }

  Rep* rep_ = nullptr;
};

// A wrapper's names view the netlist's texts, and live no longer than it.
struct HierName {
  NameScope scope;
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

// Splits a name at every non-overlapping occurrence of `separator`, left to right; always
// at least one part. An empty separator matches before every character and at the end
// ('ab' gives '', 'a', 'b', '').
std::vector<std::string_view> split_name(std::string_view text, std::string_view separator);

// make_hier_name over all parts but the last (the scope), and the last (the local name).
// `parts` is not empty.
HierName hier_name_from_parts(const std::vector<std::string_view>& parts);

// 'name' for an empty scope, else 'a.b.name'. Not one-to-one: ['a'] + 'b' and [] + 'a.b'
// print alike.
std::string format_hier_name(const HierName& name);

// The scope parts joined by ".".
std::string join_scope(const std::vector<std::string>& scope);

}  // namespace tesvori
