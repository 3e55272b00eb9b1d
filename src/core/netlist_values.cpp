// netlist_values.cpp: the text and debug forms of attribute values.
#include <string>

#include "core/debug_quote.h"
#include "core/netlist.h"

namespace tesvori {

std::optional<std::string> attribute_string_value(const AttributeVal& value) {
  if (!value.is_string || value.text.empty()) return std::nullopt;
  // Yosys writes constant bit patterns as texts of 0/1/x/z; those are no names. It marks a
  // text that would otherwise read as such a pattern with one trailing space.
  if (value.text.view().find_first_not_of("01xz") == std::string::npos) return std::nullopt;
  std::string text = value.text.str();
  if (text.back() == ' ') text.pop_back();
  return text;
}

std::string debug_attribute_val(const AttributeVal& value) {
  std::string out;
  if (value.is_string) {
    out = "S(";
    append_debug_quoted(out, value.text);
  } else {
    out = "N(";
    out += std::to_string(value.number);
  }
  out += ')';
  return out;
}

}  // namespace tesvori
