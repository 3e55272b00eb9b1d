// zeroed_array.h: ZeroedArray, a fixed-size array of zero-initialised elements whose
// clearing leaves the pages that were never written untouched.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "core/large_pages.h"

namespace tesvori {

// Backed by its own anonymous mapping, so that the kernel gives zero pages lazily and
// clear() can hand the pages back instead of writing them: a store that names a huge
// net number but uses a few nets stays small, also across clears. T is trivial.
template <class T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  ZeroedArray(ZeroedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  ~ZeroedArray() { release(); }

  // Nothing when the address space cannot hold it.
  static std::optional<ZeroedArray> allocate(size_t count) {
    if (count == 0) count = 1;
    if (count > SIZE_MAX / sizeof(T)) return std::nullopt;
    size_t bytes = count * sizeof(T);
    void* p = map_zeroed(bytes);
    if (p == nullptr) return std::nullopt;
    ZeroedArray a;
    a.data_ = static_cast<T*>(p);
    a.bytes_ = bytes;
    return a;
  }

  // Every element zero again. Small arrays are written; larger ones give their pages
  // back, and only the pages touched afterwards become resident again.
  void clear() {
    constexpr size_t kWriteBelowBytes = size_t{64} << 10;
    if (bytes_ >= kWriteBelowBytes && ::madvise(data_, bytes_, MADV_DONTNEED) == 0) return;
    std::memset(data_, 0, bytes_);
  }

  T* get() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  void release() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
  }

  T* data_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace tesvori
