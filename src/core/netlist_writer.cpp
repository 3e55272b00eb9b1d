// netlist_writer.cpp: compact JSON writer of the netlist records.
#include "core/netlist_writer.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tesvori {
namespace {

// Builds the whole text in out_ through value overloads chosen by argument type: each record type
// gets a public overload from the record list macro, and maps, bit lists, enums, text and numbers
// use the private ones below.
class JsonWriter {
 public:
  // Moves the text out and leaves out_ moved-from, so call it once, after all writing is done.
  std::string take() { return std::move(out_); }

  // Every field in its list's order, as {"key":value,...}.
#define TESVORI_WRITE_FIELD(type, member, key, required, form) \
  out_ += first ? '{' : ',';                                   \
  first = false;                                               \
  out_ += "\"" key "\":";                                      \
  value(record.member);
// The first field writes the opening brace and every later field writes a comma first, so no
// separator is left dangling before the closing brace.
#define TESVORI_WRITE_RECORD(Record, FIELDS) \
  void value(const Record& record) {         \
    bool first = true;                       \
    FIELDS(TESVORI_WRITE_FIELD)              \
    out_ += '}';                             \
  }
  TESVORI_NETLIST_RECORDS(TESVORI_WRITE_RECORD)
#undef TESVORI_WRITE_RECORD
#undef TESVORI_WRITE_FIELD

 private:
  // Keys come out in the map's stored order, which is the order of first appearance, so reading
  // the text back gives the same order.
  template <class V>
  void value(const OrderedMap<V>& entries) {
    out_ += '{';
    bool first = true;
    for (const auto& [key, v] : entries) {
      if (!first) out_ += ',';
      first = false;
      string(key);
      out_ += ':';
      value(v);
    }
    out_ += '}';
  }

  void value(const Text& text) { string(text); }
  void value(uint32_t n) { number(n); }
  void value(int64_t n) { number(n); }

  void value(const AttributeVal& a) {
    if (a.is_string) {
      string(a.text);
    } else {
      number(a.number);
    }
  }

  // Nets are written as bare numbers and constants as quoted strings, e.g. net 5 followed by
  // constant One gives [5,"1"].
  void value(const BitList& list) {
    out_ += '[';
    bool first = true;
    for (const BitVal& bit : list) {
      if (!first) out_ += ',';
      first = false;
      if (bit.is_net()) {
        number(bit.net());
        continue;
      }
      switch (bit.constant()) {
        case ConstBit::Zero: out_ += "\"0\""; break;
        case ConstBit::One: out_ += "\"1\""; break;
        case ConstBit::X: out_ += "\"x\""; break;
        case ConstBit::Z: out_ += "\"z\""; break;
      }
    }
    out_ += ']';
  }

  void value(PortDirection d) {
    switch (d) {
      case PortDirection::Input: out_ += "\"input\""; break;
      case PortDirection::Output: out_ += "\"output\""; break;
      case PortDirection::InOut: out_ += "\"inout\""; break;
    }
  }

  template <class Int>
  void number(Int n) {
    // 24 chars is enough for any 64-bit integer with its sign (at most 20 chars), so the unread
    // error code is not needed.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    out_.append(buffer, end);
  }

  // Only '"', '\\' and bytes below 0x20 are escaped; UTF-8 passes through unchanged.
  void string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    // run is the start of the pending plain stretch, which is appended whole when an escape is
    // needed; e.g. a"b appends a, then \", and finally b.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
      out_.append(text.substr(run, i - run));
      run = i + 1;
      switch (byte) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case 0x08: out_ += "\\b"; break;
        case 0x09: out_ += "\\t"; break;
        case 0x0A: out_ += "\\n"; break;
        case 0x0C: out_ += "\\f"; break;
        case 0x0D: out_ += "\\r"; break;
        default: {
          const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
          out_.append(escape, sizeof escape);
        }
      }
    }
    out_.append(text.substr(run));
    out_ += '"';
  }

  std::string out_;
};

}  // namespace

// The netlist is itself a record, so a single value call writes the whole document.
std::string netlist_to_json(const Netlist& netlist) {
  JsonWriter writer;
  writer.value(netlist);
  return writer.take();
}

}  // namespace tesvori
