// ordered_map.h: OrderedMap, a string-keyed map that keeps the order in which keys first
// appeared, as every object of a netlist file must.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

namespace tesvori {

template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<Text, V>;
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
  void clear() {
    entries_.clear();
    slots_.clear();
  }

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
  int64_t index_of(std::string_view key) const { return index_of(key, slots_.empty() ? 0 : hash_of(key)); }

  // Moves the entries into `out` (replacing its own) with no spare room, and leaves this
  // map empty, to be filled again: a small map keeps its room, a large one is handed over
  // whole.
  void move_exact_into(OrderedMap& out) {
    if (entries_.size() > kLinearLimit) {
      out = std::move(*this);
      *this = OrderedMap();
      return;
    }
    out.entries_.clear();
    out.slots_.clear();
    out.entries_.reserve(entries_.size());
    for (Entry& e : entries_) out.entries_.push_back(std::move(e));
    entries_.clear();
  }

  // A repeated key keeps its first position and takes the new value.
  void insert_or_assign(Text key, V value) {
    uint32_t hash = slots_.empty() ? 0 : hash_of(key);
    int64_t i = index_of(key, hash);
    if (i >= 0) {
      entries_[static_cast<size_t>(i)].second = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    if (!slots_.empty()) {
      if (entries_.size() * 2 > slots_.size()) regrow_index();
      place(Slot{static_cast<uint32_t>(entries_.size() - 1), hash});
    } else if (entries_.size() > kLinearLimit) {
      build_index();
    }
  }

  bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

 private:
  // Small maps (the common case: connections, parameters, attributes) are searched
  // linearly; larger ones get an open-addressing index of entry positions.
  static constexpr size_t kLinearLimit = 12;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  int64_t index_of(std::string_view key, uint32_t hash) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return static_cast<int64_t>(i);
      return -1;
    }
    size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot slot = slots_[s];
      if (slot.entry == kEmpty) return -1;
      if (slot.hash == hash && entries_[slot.entry].first == key) return slot.entry;
    }
  }

  // An entry's position and the low 32 bits of its key's hash: they pick the slot (an
  // index never has 2^32 slots), regrow the index without hashing a key again, and spare
  // most key comparisons, with the cache misses of reaching the keys.
  struct Slot {
    uint32_t entry = kEmpty;
    uint32_t hash = 0;
  };

  static uint32_t hash_of(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
  }

  void place(Slot slot) {
    size_t mask = slots_.size() - 1;
    size_t s = slot.hash & mask;
    while (slots_[s].entry != kEmpty) s = (s + 1) & mask;
    slots_[s] = slot;
  }

  void build_index() {
    size_t capacity = 64;
    while (capacity < entries_.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    for (size_t i = 0; i < entries_.size(); ++i) place(Slot{static_cast<uint32_t>(i), hash_of(entries_[i].first)});
  }

  // Twice the slots, for the entries placed so far.
  void regrow_index() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    slots_.swap(old);
    for (const Slot& slot : old)
      if (slot.entry != kEmpty) place(slot);
  }

  // The slots behind one pointer: most maps never index, and a netlist holds millions.
  class Slots {
   public:
    Slots() = default;
    Slots(const Slots& other) : v_(other.v_ ? std::make_unique<std::vector<Slot>>(*other.v_) : nullptr) {}
    Slots& operator=(const Slots& other) {
      if (this != &other) v_ = other.v_ ? std::make_unique<std::vector<Slot>>(*other.v_) : nullptr;
      return *this;
    }
    Slots(Slots&&) noexcept = default;
    Slots& operator=(Slots&&) noexcept = default;

    bool empty() const { return !v_ || v_->empty(); }
    size_t size() const { return v_ ? v_->size() : 0; }
    Slot& operator[](size_t i) { return (*v_)[i]; }
    const Slot& operator[](size_t i) const { return (*v_)[i]; }
    void clear() { v_.reset(); }
    void assign(size_t n, Slot slot) {
      if (!v_) v_ = std::make_unique<std::vector<Slot>>();
      v_->assign(n, slot);
    }
    void swap(std::vector<Slot>& other) {
      if (!v_) v_ = std::make_unique<std::vector<Slot>>();
      v_->swap(other);
    }

   private:
    std::unique_ptr<std::vector<Slot>> v_;
  };

  std::vector<Entry> entries_;
  Slots slots_;
};

}  // namespace tesvori
