// text.h: Text, the immutable string of a netlist record, and TextArena, where a netlist
// keeps the bytes of its texts.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tesvori {

template <class W>
W load_word(const unsigned char* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A text of 1 to 7 bytes as one word, loaded in overlapping pieces so that no byte outside
// it is read; with the length, the word tells the text from every other.
inline uint64_t short_text_word(const unsigned char* p, size_t n) {
  if (n >= 4) return load_word<uint32_t>(p) | uint64_t{load_word<uint32_t>(p + n - 4)} << 32;
  return p[0] | uint64_t{p[n / 2]} << 8 | uint64_t{p[n - 1]} << 16;
}

// Not std::hash (a byte-wise murmur in libstdc++): a word at a time, for the long unique
// names of cells and nets.
inline uint32_t hash_text(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8) mix(load_word<uint64_t>(p));
    mix(load_word<uint64_t>(p + n - 8));  // the last word, overlapping the one before
  } else if (n > 0) {
    mix(short_text_word(p, n));
  }
  h *= 0x94D049BB133111EBull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Half the size of a std::string and no allocation of its own when it views bytes that
// live longer than it: an arena's, or a literal's. Made from any other string it holds a
// copy, so records put together one by one stay values.
class Text {
 public:
  Text() = default;
  // Only literals are viewed: evaluated at compile time, so a local array cannot get here.
  template <size_t N>
  consteval Text(const char (&literal)[N]) : data_(literal), size_(static_cast<uint32_t>(N - 1)) {}
  Text(const std::string& s) { copy_from(s); }
  explicit Text(std::string_view s) { copy_from(s); }
  // Any other character pointer is copied; arrays go to the literal form above.
  template <class P>
    requires std::is_same_v<std::decay_t<P>, const char*> && (!std::is_array_v<std::remove_reference_t<P>>)
  Text(P&& s) {
    copy_from(std::string_view(s));
  }

  // A view of bytes that the caller keeps alive and unchanged for the Text's lifetime.
  static Text view_of(std::string_view s) {
    Text t;
    t.data_ = s.data();
    t.size_ = checked_size(s.size());
    return t;
  }

  Text(const Text& other) {
    if (other.owned_) {
      copy_from(other.view());
    } else {
      data_ = other.data_;
      size_ = other.size_;
    }
  }
  Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.owned_ = false;
  }
  Text& operator=(const Text& other) {
    if (this != &other) *this = Text(other);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      owned_ = other.owned_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.owned_ = false;
    }
    return *this;
  }
  ~Text() { release(); }

  std::string_view view() const { return std::string_view(data(), size_); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(data(), size_); }
  const char* data() const { return data_ != nullptr ? data_ : ""; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Interned texts that are equal are mostly the same bytes: no comparison then.
  friend bool operator==(const Text& a, const Text& b) {
    return a.size_ == b.size_ && (a.data_ == b.data_ || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const Text& a, const std::string& b) { return a.view() == std::string_view(b); }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view() <=> b.view(); }
  friend std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }
  friend std::string operator+(const std::string& a, const Text& b) { return a + b.str(); }
  friend std::string operator+(const Text& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const char* a, const Text& b) { return a + b.str(); }
  friend std::string operator+(const Text& a, const char* b) { return a.str() + b; }

 private:
  static uint32_t checked_size(size_t n) {
    if (n > UINT32_MAX) throw std::bad_alloc();
    return static_cast<uint32_t>(n);
  }
  void copy_from(std::string_view s) {
    size_ = checked_size(s.size());
    if (s.empty()) return;
    char* bytes = new char[s.size()];
    std::memcpy(bytes, s.data(), s.size());
    data_ = bytes;
    owned_ = true;
  }
  void release() {
    if (owned_) delete[] data_;
    owned_ = false;
  }

  // Null rather than "" when empty: g++ 13 cannot tell that release() never deletes the
  // "" a moved-from text would hold, and warns.
  const char* data_ = nullptr;
  uint32_t size_ = 0;
  bool owned_ = false;
};

static_assert(sizeof(Text) == 16);

// Append-only: the bytes of a kept text never move, so views of them stay valid as long
// as the arena lives.
class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  Text keep(std::string_view s) {
    if (s.empty()) return Text();
    return Text::view_of(std::string_view(place(s), s.size()));
  }

  // Kept once per distinct text: for the few texts that most records repeat (cell types,
  // port names, parameter values). Short ones, nearly all of them, are found again in a
  // small direct-mapped cache, compared as two words, before the set is asked.
  Text intern(std::string_view s) {
    if (s.empty()) return Text();
    if (s.size() > kShortText) return intern_in_set(s);
    ShortKey key = short_key(s);
    uint64_t h = (key.words[0] * 0x9E3779B97F4A7C15ull) ^ (key.words[1] * 0xC2B2AE3D27D4EB4Full) ^ s.size();
    Recent& cached = recent_[(h >> 40) & (kRecent - 1)];
    if (cached.key.words[0] == key.words[0] && cached.key.words[1] == key.words[1] && cached.size == s.size())
      return Text::view_of(std::string_view(cached.data, s.size()));
    Text kept = intern_in_set(s);
    cached = Recent{key, kept.data(), s.size()};
    return kept;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kShortText = 16;
  static constexpr size_t kRecent = 512;

  // With the length, the words tell a short text (1 to 16 bytes) from every other.
  struct ShortKey {
    uint64_t words[2] = {0, 0};
  };
  static ShortKey short_key(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    ShortKey k;
    if (n >= 8) {
      k.words[0] = load_word<uint64_t>(p);
      k.words[1] = load_word<uint64_t>(p + n - 8);
    } else {
      k.words[0] = short_text_word(p, n);
    }
    return k;
  }

  // An empty slot's size, 0, matches no text that gets here.
  struct Recent {
    ShortKey key;
    const char* data = nullptr;
    size_t size = 0;
  };

  // An open-addressing set of the interned texts, half full at most.
  struct Interned {
    const char* data = nullptr;  // null: a free slot
    uint32_t size = 0;
    uint32_t hash = 0;
  };

  Text intern_in_set(std::string_view s) {
    uint32_t hash = hash_text(s);
    size_t mask = interned_.size() - 1;
    if (!interned_.empty()) {
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Interned& slot = interned_[i];
        if (slot.data == nullptr) break;
        if (slot.hash == hash && slot.size == s.size() && std::memcmp(slot.data, s.data(), s.size()) == 0)
          return Text::view_of(std::string_view(slot.data, slot.size));
      }
    }
    Text kept = keep(s);
    if (2 * (interned_count_ + 1) > interned_.size()) grow_interned();
    mask = interned_.size() - 1;
    size_t i = hash & mask;
    while (interned_[i].data != nullptr) i = (i + 1) & mask;
    interned_[i] = Interned{kept.data(), static_cast<uint32_t>(s.size()), hash};
    ++interned_count_;
    return kept;
  }

  void grow_interned() {
    std::vector<Interned> old(interned_.empty() ? 64 : interned_.size() * 2);
    old.swap(interned_);
    size_t mask = interned_.size() - 1;
    for (const Interned& slot : old) {
      if (slot.data == nullptr) continue;
      size_t i = slot.hash & mask;
      while (interned_[i].data != nullptr) i = (i + 1) & mask;
      interned_[i] = slot;
    }
  }

  const char* place(std::string_view s) {
    if (s.size() > left_) {
      // A long text gets a block of its own, so the current one is not cut short.
      if (s.size() > kBlock / 4) return own_block(s);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
      next_ = blocks_.back().get();
      left_ = kBlock;
    }
    char* at = next_;
    std::memcpy(at, s.data(), s.size());
    next_ += s.size();
    left_ -= s.size();
    return at;
  }

  const char* own_block(std::string_view s) {
    auto block = std::make_unique_for_overwrite<char[]>(s.size());
    std::memcpy(block.get(), s.data(), s.size());
    const char* at = block.get();
    blocks_.push_back(std::move(block));
    return at;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  std::vector<Interned> interned_;
  size_t interned_count_ = 0;
  Recent recent_[kRecent];
};

}  // namespace tesvori
