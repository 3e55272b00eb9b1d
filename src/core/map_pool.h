// map_pool.h: MapPool, the reader's store of parameter and direction maps, which equal
// maps of many cells share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/netlist.h"
#include "core/ordered_map.h"
#include "core/text.h"

namespace tesvori {

// Attribute values up to this length are interned (widths, signedness, init patterns
// repeat; a "src" text seldom): equal ones are one text, told apart by their address.
inline constexpr size_t kInternedValueBytes = 64;

// Equal maps share one block: every cell of a type has the same port directions, and the
// word-level cells of a width the same parameters. Bounded, for netlists whose maps are
// all different (a distinct init value per cell). The maps' keys are interned.
template <class V>
class MapPool {
 public:
  // The map that the bytes at `p` read as, when they begin with the text of one read
  // before at the same depth (that text's length in `taken`): cells of one type repeat
  // their port directions byte for byte, and word-level cells of one width their
  // parameters. An object's text ends at its '}', whatever follows.
  const OrderedMap<V>* recall(const unsigned char* p, const unsigned char* end, int depth, size_t& taken) const {
    if (end - p < static_cast<ptrdiff_t>(kKeyBytes)) return nullptr;
    const Remembered* set = sets_[set_of(p)];
    for (size_t way = 0; way < kWays; ++way) {
      const Remembered& r = set[way];
      size_t n = r.bytes.size();
      if (n != 0 && r.depth == depth && static_cast<size_t>(end - p) >= n && std::memcmp(p, r.bytes.data(), n) == 0) {
        taken = n;
        return &r.map;
      }
    }
    return nullptr;
  }
  void remember(const unsigned char* start, const unsigned char* stop, int depth, const OrderedMap<V>& map) {
    size_t n = static_cast<size_t>(stop - start);
    if (n < kKeyBytes || n > kMaxRemembered) return;
    size_t set = set_of(start);
    Remembered& r = sets_[set][next_way_[set]++ % kWays];
    r.bytes.assign(reinterpret_cast<const char*>(start), n);
    r.depth = depth;
    r.map = map;
  }

  // Gives `out` the entries of `read` (a map read into, left empty): a pooled equal map
  // when there is one, so that most maps cost no block of their own.
  void take(OrderedMap<V>& read, OrderedMap<V>& out) {
    if (read.empty()) {
      out = OrderedMap<V>();
      return;
    }
    uint64_t h = 0;
    for (const auto& [key, value] : std::as_const(read))
      h = mix_hash(mix_hash(h, reinterpret_cast<uintptr_t>(key.data())), value_hash(value));
    auto [it, added] = pool_.try_emplace(h);
    for (const OrderedMap<V>& known : it->second) {
      if (known == read) {
        out = known;
        read.clear();
        return;
      }
    }
    read.move_exact_into(out);
    if (held_ < kMaxHeld && it->second.size() < 4) {
      it->second.push_back(out);
      ++held_;
    }
  }

 private:
  static uint64_t mix_hash(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }
  // Interned texts are told apart by their address; longer values by their bytes.
  static uint64_t text_hash(const Text& t) {
    return t.size() <= kInternedValueBytes ? reinterpret_cast<uintptr_t>(t.data()) : hash_text(t);
  }
  static uint64_t value_hash(PortDirection d) { return static_cast<uint64_t>(d); }
  static uint64_t value_hash(const AttributeVal& v) {
    return text_hash(v.text) ^ (uint64_t{v.number} << 1) ^ uint64_t{v.is_string};
  }

  static constexpr size_t kMaxHeld = size_t{1} << 16;
  // Texts are told by their first kKeyBytes bytes into sets of kWays.
  static constexpr size_t kKeyBytes = 16;
  static constexpr size_t kSets = 64;
  static constexpr size_t kWays = 4;
  static constexpr size_t kMaxRemembered = 512;

  struct Remembered {
    std::string bytes;
    int depth = 0;
    OrderedMap<V> map;
  };

  static size_t set_of(const unsigned char* p) {
    uint64_t w[2];
    std::memcpy(w, p, sizeof w);
    return static_cast<size_t>(((w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full)) >> 58);
  }

  std::unordered_map<uint64_t, std::vector<OrderedMap<V>>> pool_;
  size_t held_ = 0;
  Remembered sets_[kSets][kWays];
  uint8_t next_way_[kSets] = {};
};

}  // namespace tesvori
