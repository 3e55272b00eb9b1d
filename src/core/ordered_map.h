// ordered_map.h: OrderedMap, a string-keyed map that keeps the order in which keys first
// appeared, as every object of a netlist file must.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesvori {

template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;
  using iterator = typename std::vector<Entry>::iterator;

  OrderedMap() = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const Entry& at_index(size_t i) const { return entries_[i]; }
  Entry& at_index(size_t i) { return entries_[i]; }
  void reserve(size_t n) { entries_.reserve(n); }

  const V* find(std::string_view key) const {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
  }
  V* find(std::string_view key) {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
  }
  bool contains(std::string_view key) const { return index_of(key) >= 0; }

  // The key's position in the order, or -1.
  int64_t index_of(std::string_view key) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return static_cast<int64_t>(i);
      return -1;
    }
    size_t mask = slots_.size() - 1;
    for (size_t s = hash_of(key) & mask;; s = (s + 1) & mask) {
      uint32_t e = slots_[s];
      if (e == kEmpty) return -1;
      if (entries_[e].first == key) return e;
    }
  }

  // A repeated key keeps its first position and takes the new value.
  void insert_or_assign(std::string key, V value) {
    int64_t i = index_of(key);
    if (i >= 0) {
      entries_[static_cast<size_t>(i)].second = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    if (!slots_.empty()) {
      if (entries_.size() * 2 > slots_.size()) {
        rebuild_index(slots_.size() * 2);
      } else {
        place(entries_.size() - 1);
      }
    } else if (entries_.size() > kLinearLimit) {
      rebuild_index(64);
    }
  }

  bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

 private:
  // Small maps (the common case: connections, parameters, attributes) are searched
  // linearly; larger ones get an open-addressing index of entry positions.
  static constexpr size_t kLinearLimit = 12;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  static size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  void place(size_t entry) {
    size_t mask = slots_.size() - 1;
    size_t s = hash_of(entries_[entry].first) & mask;
    while (slots_[s] != kEmpty) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(entry);
  }

  void rebuild_index(size_t capacity) {
    while (capacity < entries_.size() * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    for (size_t i = 0; i < entries_.size(); ++i) place(i);
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;
};

}  // namespace tesvori
