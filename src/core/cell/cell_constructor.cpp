// cell_constructor.cpp: the lookups every constructor shares, the debug switch and the
// connection dump.
#include "core/cell/cell_constructor.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/debug_quote.h"
#include "core/internal_failure.h"
#include "core/utf8.h"

namespace tesvori {

bool debug_enabled() {
  // Read at every call: a change of the environment between two cells takes effect at
  // the next cell.
  const char* value = std::getenv("TESVORI_DEBUG");
  return value != nullptr && is_valid_utf8(value);
}

std::string format_connections(const ConnectionMap& connections) {
  std::string out = "{";
  if (!connections.empty()) out += '\n';
  char digits[16];
  for (const auto& [name, nets] : connections) {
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

void print_connections(const ConnectionMap& connections) {
  std::string text = "Parsing connections: " + format_connections(connections);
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
  auto it = in.parameters.find(name);
  if (it == in.parameters.end()) missing_key(std::string(name));
  return it->second;
}

uint32_t optional_parameter(const CellInputs& in, std::string_view name) {
  auto it = in.parameters.find(name);
  return it == in.parameters.end() ? 0 : it->second;
}

bool required_flag(const CellInputs& in, std::string_view name) {
  return required_parameter(in, name) != 0;
}

bool optional_flag(const CellInputs& in, std::string_view name) {
  return optional_parameter(in, name) != 0;
}

const std::vector<NetId>& required_port(const CellInputs& in, std::string_view name) {
  auto it = in.connections.find(name);
  if (it == in.connections.end()) missing_key(std::string(name));
  return it->second;
}

static NetId first_net(const std::vector<NetId>& nets) {
  if (nets.empty()) index_out_of_range(0, 0);
  return nets[0];
}

NetId required_net(const CellInputs& in, std::string_view name) {
  return first_net(required_port(in, name));
}

NetId optional_output_net(const CellInputs& in, std::string_view name) {
  auto it = in.connections.find(name);
  // Net 0 is stuck at 0: a cell without its output drives nothing.
  return it == in.connections.end() ? kConst0Net : first_net(it->second);
}

NetSpan required_net_list(const CellInputs& in, std::string_view name) {
  return in.pool.add(required_port(in, name));
}

}  // namespace tesvori
