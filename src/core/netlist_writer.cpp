// netlist_writer.cpp: compact JSON writer of the netlist records.
#include "core/netlist_writer.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tesvori {
namespace {

class JsonWriter {
 public:
  std::string take() { return std::move(out_); }

  void netlist(const Netlist& n) {
    out_ += "{\"creator\":";
    string(n.creator);
    out_ += ",\"modules\":";
    map(n.modules, &JsonWriter::module);
    out_ += '}';
  }

 private:
  void module(const Module& m) {
    out_ += "{\"attributes\":";
    map(m.attributes, &JsonWriter::attribute);
    out_ += ",\"parameter_default_values\":";
    map(m.parameter_default_values, &JsonWriter::attribute);
    out_ += ",\"ports\":";
    map(m.ports, &JsonWriter::port);
    out_ += ",\"cells\":";
    map(m.cells, &JsonWriter::cell);
    out_ += ",\"memories\":";
    map(m.memories, &JsonWriter::memory);
    out_ += ",\"netnames\":";
    map(m.netnames, &JsonWriter::netname);
    out_ += '}';
  }

  void port(const Port& p) {
    out_ += "{\"direction\":";
    direction(p.direction);
    out_ += ",\"bits\":";
    bits(p.bits);
    out_ += ",\"offset\":";
    number(p.offset);
    out_ += ",\"upto\":";
    number(p.upto);
    out_ += ",\"signed\":";
    number(p.is_signed);
    out_ += '}';
  }

  void cell(const Cell& c) {
    out_ += "{\"hide_name\":";
    number(c.hide_name);
    out_ += ",\"type\":";
    string(c.type);
    out_ += ",\"parameters\":";
    map(c.parameters, &JsonWriter::attribute);
    out_ += ",\"attributes\":";
    map(c.attributes, &JsonWriter::attribute);
    out_ += ",\"port_directions\":";
    map(c.port_directions, &JsonWriter::direction);
    out_ += ",\"connections\":";
    map(c.connections, &JsonWriter::bits);
    out_ += '}';
  }

  void memory(const Memory& m) {
    out_ += "{\"hide_name\":";
    number(m.hide_name);
    out_ += ",\"attributes\":";
    map(m.attributes, &JsonWriter::attribute);
    out_ += ",\"width\":";
    number(m.width);
    out_ += ",\"size\":";
    number(m.size);
    out_ += ",\"start_offset\":";
    number(m.start_offset);
    out_ += '}';
  }

  void netname(const Netname& n) {
    out_ += "{\"hide_name\":";
    number(n.hide_name);
    out_ += ",\"bits\":";
    bits(n.bits);
    out_ += ",\"offset\":";
    number(n.offset);
    out_ += ",\"upto\":";
    number(n.upto);
    out_ += ",\"signed\":";
    number(n.is_signed);
    out_ += ",\"attributes\":";
    map(n.attributes, &JsonWriter::attribute);
    out_ += '}';
  }

  template <class V>
  void map(const OrderedMap<V>& entries, void (JsonWriter::*value)(const V&)) {
    out_ += '{';
    bool first = true;
    for (const auto& [key, v] : entries) {
      if (!first) out_ += ',';
      first = false;
      string(key);
      out_ += ':';
      (this->*value)(v);
    }
    out_ += '}';
  }

  void attribute(const AttributeVal& a) {
    if (a.is_string) {
      string(a.text);
    } else {
      number(a.number);
    }
  }

  void bits(const BitList& list) {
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

  void direction(const PortDirection& d) {
    switch (d) {
      case PortDirection::Input: out_ += "\"input\""; break;
      case PortDirection::Output: out_ += "\"output\""; break;
      case PortDirection::InOut: out_ += "\"inout\""; break;
    }
  }

  template <class Int>
  void number(Int value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
  }

  // Only '"', '\\' and bytes below 0x20 are escaped; UTF-8 passes through unchanged.
  void string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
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

std::string netlist_to_json(const Netlist& netlist) {
  JsonWriter writer;
  writer.netlist(netlist);
  return writer.take();
}

}  // namespace tesvori
