// cell_constructor.h: the contract every cell kind's constructor follows: its inputs,
// the required and optional lookups, and the debug dump of its connections.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell/sim_cell.h"
#include "core/netlist.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// The form in which tests and tools write a cell's inputs by hand. Port name -> net list
// (least significant first); parameter name -> value.
using ConnectionMap = std::map<std::string, std::vector<NetId>, std::less<>>;
using ParameterMap = std::map<std::string, uint32_t, std::less<>>;

// A cell's connections as its constructor reads them: port name -> net list (least
// significant first), in std::map's byte order of the names (a name that is a prefix of
// another first), which the debug dump shows. Names are views: of the netlist record's
// keys, the mapping's port names or a ConnectionMap's keys, which must outlive this. The
// nets of all ports share one buffer; filled again for the next cell, nothing allocates
// once the room suffices.
class CellConnections {
 public:
  struct Port {
    std::string_view name;
    std::span<const NetId> nets;
  };

  CellConnections() = default;
  explicit CellConnections(const ConnectionMap& map);
  CellConnections(ConnectionMap&&) = delete;  // would view the keys of a temporary

  void clear() {
    ports_.clear();
    nets_.clear();
  }
  // A repeated name keeps its place and takes the new nets. `nets` must not view this
  // object's own nets.
  void insert_or_assign(std::string_view name, std::span<const NetId> nets);
  // Renames every port to `new_name(old name)`. Two ports renamed alike: the one whose
  // old name sorts later wins, as inserting in the old order gives.
  template <class F>
  void rename(F&& new_name) {
    spare_.swap(ports_);
    ports_.clear();
    for (Entry e : spare_) {
      e.name = new_name(e.name);
      place(e);
    }
  }

  size_t size() const { return ports_.size(); }
  bool empty() const { return ports_.empty(); }
  Port port(size_t i) const { return Port{ports_[i].name, nets_of(ports_[i])}; }
  // The port's nets, or nothing.
  std::optional<std::span<const NetId>> find(std::string_view name) const {
    for (const Entry& e : ports_)
      if (e.name == name) return nets_of(e);
    return std::nullopt;
  }

 private:
  // Offsets rather than spans: the buffer may move while ports are added.
  struct Entry {
    std::string_view name;
    uint32_t offset;
    uint32_t size;
  };

  std::span<const NetId> nets_of(const Entry& e) const { return {nets_.data() + e.offset, e.size}; }
  void place(const Entry& e);

  std::vector<Entry> ports_;  // sorted by name, names unique
  std::vector<Entry> spare_;  // the room rename() works in
  std::vector<NetId> nets_;
};

// The parameters that converted to unsigned 32 bits: name -> value. Names are views, as
// in CellConnections.
class CellParameters {
 public:
  CellParameters() = default;
  explicit CellParameters(const ParameterMap& map);
  CellParameters(ParameterMap&&) = delete;

  void clear() { entries_.clear(); }
  // A repeated name takes the new value.
  void insert_or_assign(std::string_view name, uint32_t value) {
    for (auto& [n, v] : entries_)
      if (n == name) {
        v = value;
        return;
      }
    entries_.emplace_back(name, value);
  }
  const uint32_t* find(std::string_view name) const {
    for (const auto& [n, v] : entries_)
      if (n == name) return &v;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string_view, uint32_t>> entries_;
};

// What a constructor is given. `raw_parameters` are the netlist cell's own parameter
// values (texts included), for the one kind whose reset value may be wider than 32
// bits; `pool` receives the net lists of word-level kinds; `debug` says whether the kinds
// that dump their connections do so (TESVORI_DEBUG, as read once for the whole build).
struct CellInputs {
  const CellConnections& connections;
  const CellParameters& parameters;
  const OrderedMap<AttributeVal>* raw_parameters;
  CellPool& pool;
  bool debug;
};

using CellConstructor = Result<SimCell, CellError> (*)(const CellInputs&);

// True when TESVORI_DEBUG is set to valid UTF-8 text (the empty text included). Read
// afresh at every call; a build reads it once, when it begins.
bool debug_enabled();

// Writes one line and a line feed to standard output (file descriptor 1) and flushes;
// a failed write ends the call with InternalFailure.
void write_stdout_line(std::string_view line);

// Writes "Parsing connections: " and the multi-line dump of the ports to standard output
// (file descriptor 1), flushed.
void print_connections(const CellConnections& connections);
// The dump's text, without the prefix and the final line feed.
std::string format_connections(const CellConnections& connections);

// Lookups that end the call with InternalFailure when a required entry is missing or a
// net port is empty.
uint32_t required_parameter(const CellInputs& in, std::string_view name);
uint32_t optional_parameter(const CellInputs& in, std::string_view name);  // 0 when absent
bool required_flag(const CellInputs& in, std::string_view name);            // value != 0
bool optional_flag(const CellInputs& in, std::string_view name);
std::span<const NetId> required_port(const CellInputs& in, std::string_view name);
NetId required_net(const CellInputs& in, std::string_view name);  // first bit of the port
// The optional output Y of single-output single-bit kinds: net 0 when absent.
NetId optional_output_net(const CellInputs& in, std::string_view name);
// Copies a port's whole net list into the pool.
NetSpan required_net_list(const CellInputs& in, std::string_view name);

}  // namespace tesvori
