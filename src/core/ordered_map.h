// ordered_map.h: OrderedMap, a string-keyed map that keeps the order in which keys first
// appeared, as every object of a netlist file must.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/text.h"

namespace tesvori {

// One pointer wide, and copies share their entries until one of them changes (then it
// takes a copy of its own): a netlist holds millions of small maps, most of them empty or
// equal to many others (the port directions of every cell of one type).
template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<Text, V>;
  using const_iterator = const Entry*;
  using iterator = Entry*;

  OrderedMap() = default;
  OrderedMap(const OrderedMap& other) : rep_(other.rep_) {
    if (rep_ != nullptr) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  OrderedMap(OrderedMap&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  OrderedMap& operator=(const OrderedMap& other) {
    OrderedMap copy(other);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  OrderedMap& operator=(OrderedMap&& other) noexcept {
    if (this != &other) {
      release();
      rep_ = std::exchange(other.rep_, nullptr);
    }
    return *this;
  }
  ~OrderedMap() { release(); }

  size_t size() const { return rep_ ? rep_->size : 0; }
  size_t capacity() const { return rep_ ? rep_->capacity : 0; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return rep_ ? rep_->entries() : nullptr; }
  const_iterator end() const { return begin() + size(); }
  iterator begin() {
    unshare();
    return rep_ ? rep_->entries() : nullptr;
  }
  iterator end() { return begin() + size(); }
  const Entry& at_index(size_t i) const { return rep_->entries()[i]; }
  Entry& at_index(size_t i) {
    unshare();
    return rep_->entries()[i];
  }
  void reserve(size_t n) {
    unshare();
    if (n > capacity()) regrow(n);
  }
  void clear() {
    if (rep_ == nullptr) return;
    if (!unique()) {
      release();
      return;
    }
    rep_->destroy_entries();
    rep_->slots.reset();
  }

  const V* find(std::string_view key) const {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &at_index(static_cast<size_t>(i)).second;
  }
  V* find(std::string_view key) {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &at_index(static_cast<size_t>(i)).second;
  }
  bool contains(std::string_view key) const { return index_of(key) >= 0; }

  // The key's position in the order, or -1.
  int64_t index_of(std::string_view key) const { return index_of(key, indexed() ? hash_of(key) : 0); }

  // Moves the entries into `out` (replacing its own) with no spare room, and leaves this
  // map empty, to be filled again: a small map keeps its room, a large one is handed over
  // whole.
  void move_exact_into(OrderedMap& out) {
    if (size() > kLinearLimit || !unique()) {
      out = std::move(*this);
      return;
    }
    OrderedMap exact;
    if (size() > 0) {
      exact.rep_ = Rep::make(size());
      for (size_t i = 0; i < size(); ++i) exact.rep_->push(std::move(rep_->entries()[i]));
    }
    out = std::move(exact);
    clear();
  }

  static uint32_t hash_of(std::string_view key) { return hash_text(key); }

  // Lookups of many keys at once hash each key (hash_of) some keys ahead and fetch its
  // slot, so that the lookups do not wait for memory one after another.
  void prefetch(uint32_t hash) const {
    if (indexed()) __builtin_prefetch(rep_->slots->data() + (hash & (rep_->slots->size() - 1)));
  }
  int64_t index_of_hashed(std::string_view key, uint32_t hash) const { return index_of(key, hash); }

  // A lookup whose hash an insertion of the same key can reuse.
  struct Probe {
    int64_t index;  // -1 when absent
    uint32_t hash;
  };
  Probe probe(std::string_view key) const {
    uint32_t hash = hash_of(key);
    return Probe{index_of(key, hash), hash};
  }

  // Appends a key that `probe` found absent, with no change to the map since.
  void insert_probed(Text key, V value, const Probe& probe) {
    make_room();
    rep_->push(Entry(std::move(key), std::move(value)));
    index_last(probe.hash);
  }

  // Appends a key that the caller knows to be absent, for a value then built in place (the
  // reference lasts until the map changes).
  V& emplace_absent(Text key) {
    make_room();
    V& value = rep_->emplace(std::move(key));
    index_last(indexed() ? hash_of(rep_->entries()[size() - 1].first) : 0);
    return value;
  }

  // For a map filled in one go, with nothing looked up until it is whole: append_unsettled
  // puts the key with a default value at the end, outside the index; settle_appended then
  // indexes every entry at once, at the final size, and folds each repeated key into its
  // first entry (which keeps its position and takes the last value).
  V& append_unsettled(Text key) {
    make_room();
    return rep_->emplace(std::move(key));
  }
  void settle_appended() {
    if (rep_ == nullptr) return;
    unshare();
    rep_->slots.reset();
    size_t n = size();
    Entry* entries = rep_->entries();
    if (n <= kLinearLimit) {
      size_t kept = 0;
      for (size_t i = 0; i < n; ++i) {
        size_t j = 0;
        while (j < kept && !(entries[j].first == entries[i].first)) ++j;
        if (j < kept) {
          entries[j].second = std::move(entries[i].second);
        } else if (kept++ != i) {
          entries[kept - 1] = std::move(entries[i]);
        }
      }
      truncate(kept);
      return;
    }
    std::vector<uint32_t> hashes(n);
    for (size_t i = 0; i < n; ++i) hashes[i] = hash_of(entries[i].first);
    size_t slot_count = 64;
    while (slot_count < n * 2) slot_count *= 2;
    rep_->slots = std::make_unique<std::vector<Slot>>(slot_count, Slot{});
    std::vector<Slot>& slots = *rep_->slots;
    size_t mask = slot_count - 1;
    std::vector<bool> folded;
    // Slots are fetched ahead, so that many misses are under way at once.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(slots.data() + (hashes[i + kAhead] & mask));
      uint32_t hash = hashes[i];
      size_t s = hash & mask;
      for (; slots[s].entry != kEmpty; s = (s + 1) & mask) {
        if (slots[s].hash == hash && entries[slots[s].entry].first == entries[i].first) break;
      }
      if (slots[s].entry == kEmpty) {
        slots[s] = Slot{static_cast<uint32_t>(i), hash};
      } else {
        entries[slots[s].entry].second = std::move(entries[i].second);
        if (folded.empty()) folded.resize(n);
        folded[i] = true;
      }
    }
    if (folded.empty()) return;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      if (folded[i]) continue;
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
    truncate(kept);
    rep_->slots.reset();
    build_index();
  }

  // A repeated key keeps its first position and takes the new value.
  void insert_or_assign(Text key, V value) {
    Probe p = indexed() ? probe(key) : Probe{index_of(key, 0), 0};
    if (p.index >= 0) {
      at_index(static_cast<size_t>(p.index)).second = std::move(value);
      return;
    }
    insert_probed(std::move(key), std::move(value), p);
  }

  // Entry i becomes the entry at order[i], for `order` a permutation of the positions.
  // The hashes in the index are kept: no key is hashed again.
  void reorder(std::span<const uint32_t> order) {
    if (order.size() != size()) throw std::invalid_argument("OrderedMap::reorder: not a permutation");
    if (rep_ == nullptr) return;
    unshare();
    Rep* moved = Rep::make(size());
    for (uint32_t from : order) moved->push(std::move(rep_->entries()[from]));
    if (rep_->slots) {
      std::vector<uint32_t> now_at(size());
      for (uint32_t i = 0; i < order.size(); ++i) now_at[order[i]] = i;
      for (Slot& slot : *rep_->slots)
        if (slot.entry != kEmpty) slot.entry = now_at[slot.entry];
      moved->slots = std::move(rep_->slots);
    }
    Rep::free(rep_);
    rep_ = moved;
  }

  bool operator==(const OrderedMap& other) const {
    if (size() != other.size()) return false;
    if (rep_ == other.rep_) return true;
    for (size_t i = 0; i < size(); ++i)
      if (!(at_index(i) == other.at_index(i))) return false;
    return true;
  }

 private:
  // Small maps (the common case: connections, parameters, attributes) are searched
  // linearly; larger ones get an open-addressing index of entry positions.
  static constexpr size_t kLinearLimit = 12;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // An entry's position and the low 32 bits of its key's hash: they pick the slot (an
  // index never has 2^32 slots), regrow the index without hashing a key again, and spare
  // most key comparisons, with the cache misses of reaching the keys.
  struct Slot {
    uint32_t entry = kEmpty;
    uint32_t hash = 0;
  };

  // The shared block: a count of the maps that hold it, then the entries in place.
  struct Rep {
    std::atomic<uint32_t> refs{1};
    uint32_t size = 0;
    uint32_t capacity = 0;
    std::unique_ptr<std::vector<Slot>> slots;

    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }

    static Rep* make(size_t capacity) {
      static_assert(alignof(Entry) <= alignof(std::max_align_t) && sizeof(Rep) % alignof(Entry) == 0);
      if (capacity > UINT32_MAX) throw std::bad_alloc();
      void* memory = ::operator new(sizeof(Rep) + capacity * sizeof(Entry));
      Rep* rep = new (memory) Rep;
      rep->capacity = static_cast<uint32_t>(capacity);
      return rep;
    }
    void push(Entry&& entry) {
      new (entries() + size) Entry(std::move(entry));
      ++size;
    }
    V& emplace(Text&& key) {
      Entry* entry = new (entries() + size) Entry(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                                                  std::forward_as_tuple());
      ++size;
      return entry->second;
    }
    void destroy_entries() {
      for (uint32_t i = 0; i < size; ++i) entries()[i].~Entry();
      size = 0;
    }
    static void free(Rep* rep) {
      rep->destroy_entries();
      rep->~Rep();
      ::operator delete(rep);
    }
  };

  bool unique() const { return rep_ == nullptr || rep_->refs.load(std::memory_order_acquire) == 1; }
  bool indexed() const { return rep_ != nullptr && rep_->slots != nullptr; }

  // Room for one entry more, in a block of the map's own.
  void make_room() {
    unshare();
    if (size() == capacity()) regrow(capacity() < 2 ? 2 : capacity() * 2);
  }
  // Indexes the entry just appended, whose key hashes to `hash` (unread without an index).
  void index_last(uint32_t hash) {
    if (indexed()) {
      if (size() * 2 > rep_->slots->size()) regrow_index();
      place(Slot{static_cast<uint32_t>(size() - 1), hash});
    } else if (size() > kLinearLimit) {
      build_index();
    }
  }

  // Drops the entries from `n` on (the map holds its block alone).
  void truncate(size_t n) {
    while (rep_->size > n) rep_->entries()[--rep_->size].~Entry();
  }

  void release() {
    if (rep_ != nullptr && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Rep::free(rep_);
    rep_ = nullptr;
  }

  // Before any change: a block that other maps hold is copied first.
  void unshare() {
    if (!unique()) take_own_copy();
  }
  void take_own_copy() {
    Rep* copy = Rep::make(rep_->size);
    try {
      for (uint32_t i = 0; i < rep_->size; ++i) copy->push(Entry(rep_->entries()[i]));
      if (rep_->slots) copy->slots = std::make_unique<std::vector<Slot>>(*rep_->slots);
    } catch (...) {
      Rep::free(copy);
      throw;
    }
    release();
    rep_ = copy;
  }

  // Moves the entries into a block of `n` places (the map holds its block alone).
  void regrow(size_t n) {
    Rep* bigger = Rep::make(n);
    if (rep_ != nullptr) {
      for (uint32_t i = 0; i < rep_->size; ++i) bigger->push(std::move(rep_->entries()[i]));
      bigger->slots = std::move(rep_->slots);
      Rep::free(rep_);
    }
    rep_ = bigger;
  }

  int64_t index_of(std::string_view key, uint32_t hash) const {
    if (rep_ == nullptr) return -1;
    const Entry* entries = rep_->entries();
    if (!rep_->slots) {
      for (uint32_t i = 0; i < rep_->size; ++i)
        if (entries[i].first == key) return static_cast<int64_t>(i);
      return -1;
    }
    const std::vector<Slot>& slots = *rep_->slots;
    size_t mask = slots.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot slot = slots[s];
      if (slot.entry == kEmpty) return -1;
      if (slot.hash == hash && entries[slot.entry].first == key) return slot.entry;
    }
  }

  void place(Slot slot) {
    std::vector<Slot>& slots = *rep_->slots;
    size_t mask = slots.size() - 1;
    size_t s = slot.hash & mask;
    while (slots[s].entry != kEmpty) s = (s + 1) & mask;
    slots[s] = slot;
  }

  void build_index() {
    size_t n = 64;
    while (n < size() * 2) n *= 2;
    rep_->slots = std::make_unique<std::vector<Slot>>(n, Slot{});
    for (size_t i = 0; i < size(); ++i)
      place(Slot{static_cast<uint32_t>(i), hash_of(rep_->entries()[i].first)});
  }

  // Twice the slots, for the entries placed so far.
  void regrow_index() {
    std::vector<Slot> old(rep_->slots->size() * 2, Slot{});
    rep_->slots->swap(old);
    for (const Slot& slot : old)
      if (slot.entry != kEmpty) place(slot);
  }

  Rep* rep_ = nullptr;
};

}  // namespace tesvori
