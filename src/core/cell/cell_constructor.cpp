// cell_constructor.cpp: the flat inputs, the lookups every constructor shares, the debug
// switch and the connection dump.
#include "core/cell/cell_constructor.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/debug_quote.h"
#include "core/internal_failure.h"
#include "core/utf8.h"

namespace tesvori {

bool debug_enabled() {
  const char* value = std::getenv("TESVORI_DEBUG");
  return value != nullptr && is_valid_utf8(value);
}

CellConnections::CellConnections(const ConnectionMap& map) {
  for (const auto& [name, nets] : map) insert_or_assign(name, nets);
}

void CellConnections::insert_or_assign(std::string_view name, std::span<const NetId> nets) {
  // Offsets and sizes are 32-bit, so the whole buffer, this port's nets included, must stay within
  // UINT32_MAX entries; past that it throws std::bad_alloc before anything changes. A reassigned
  // name leaves its old nets in the buffer until clear().
  if (nets_.size() + nets.size() > UINT32_MAX) throw std::bad_alloc();
  // The offset is the buffer's end before the append: after port A with 3 nets, a port B with 2
  // nets gets offset 3, size 2.
  Entry e{name, static_cast<uint32_t>(nets_.size()), static_cast<uint32_t>(nets.size())};
  nets_.insert(nets_.end(), nets.begin(), nets.end());
  place(e);
}

void CellConnections::place(const Entry& e) {
  // A cell has a handful of ports: a linear search from the end beats anything cleverer.
  size_t i = ports_.size();
  while (i > 0 && e.name < ports_[i - 1].name) --i;
  // The scan steps past every name greater than the new one, so an equal name can only sit just
  // before i. Example: ports "A", "C", placing "B": i drops from 2 to 1, "A" differs, and "B" goes
  // in at 1.
  if (i > 0 && ports_[i - 1].name == e.name) {
    ports_[i - 1] = e;
    return;
  }
  ports_.insert(ports_.begin() + static_cast<std::ptrdiff_t>(i), e);
}

CellParameters::CellParameters(const ParameterMap& map) {
  for (const auto& [name, value] : map) insert_or_assign(name, value);
}

std::string format_connections(const CellConnections& connections) {
  std::string out = "{";
  // No ports gives just "{}"; otherwise a port with nets 3 and 4 gives its quoted name and ": ["
  // on one line, then "        3,", "        4," and "    ],".
  if (!connections.empty()) out += '\n';
  char digits[16];
  for (size_t i = 0; i < connections.size(); ++i) {
    auto [name, nets] = connections.port(i);
    out += "    ";
    append_debug_quoted(out, name);
    out += ": ";
    if (nets.empty()) {
      out += "[]";
    } else {
      out += "[\n";
      for (NetId net : nets) {
        out += "        ";
        auto r = std::to_chars(digits, digits + sizeof digits, net);
        out.append(digits, r.ptr);
        out += ",\n";
      }
      out += "    ]";
    }
    out += ",\n";
  }
  out += '}';
  return out;
}

void write_stdout_line(std::string_view line) {
  // Each line flushed, so that the output interleaves sanely with any other writer of
  // file descriptor 1 (Python's own buffered stdout included).
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fputc('\n', stdout) == EOF ||
      std::fflush(stdout) != 0) {
    internal_failure("failed printing to stdout");
  }
}

void print_connections(const CellConnections& connections) {
  std::string text = "Parsing connections: " + format_connections(connections);
  // Each line of the dump is its own flushed write; the text ends in "}" with no line feed, so the
  // last piece goes out when find returns npos.
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      write_stdout_line(std::string_view(text).substr(start));
      return;
    }
    write_stdout_line(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}

uint32_t required_parameter(const CellInputs& in, std::string_view name) {
  const uint32_t* value = in.parameters.find(name);
  // missing_key ends the call, so the dereference is reached only for a name that was found.
  if (value == nullptr) missing_key(std::string(name));
  return *value;
}

uint32_t optional_parameter(const CellInputs& in, std::string_view name) {
  const uint32_t* value = in.parameters.find(name);
  return value == nullptr ? 0 : *value;
}

bool required_flag(const CellInputs& in, std::string_view name) {
  return required_parameter(in, name) != 0;
}

bool optional_flag(const CellInputs& in, std::string_view name) {
  return optional_parameter(in, name) != 0;
}

std::span<const NetId> required_port(const CellInputs& in, std::string_view name) {
  auto nets = in.connections.find(name);
  if (!nets) missing_key(std::string(name));
  return *nets;
}

static NetId first_net(std::span<const NetId> nets) {
  // An empty port is reported as index 0 out of range of size 0; optional_output_net shares this,
  // so a present but empty output port fails instead of giving net 0.
  if (nets.empty()) index_out_of_range(0, 0);
  return nets[0];
}

NetId required_net(const CellInputs& in, std::string_view name) {
  return first_net(required_port(in, name));
}

NetId optional_output_net(const CellInputs& in, std::string_view name) {
  auto nets = in.connections.find(name);
  // Net 0 is stuck at 0: a cell without its output drives nothing.
  return nets ? first_net(*nets) : kConst0Net;
}

NetSpan required_net_list(const CellInputs& in, std::string_view name) {
  // The copy lives in the pool, so it stays valid after these connections are refilled for the
  // next cell.
  return in.pool.add(required_port(in, name));
}

}  // namespace tesvori
