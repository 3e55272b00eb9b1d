// zeroed_array.h: ZeroedArray, a fixed-size array of zero-initialised elements whose
// clearing leaves the pages that were never written untouched.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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
    void* p = map(bytes);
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
  // A table of a large-page block or more starts on a block, so that all of it can be
  // backed by large pages.
  static void* map(size_t bytes) {
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    if (bytes < kLargePageBytes) {
      void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
      return p == MAP_FAILED ? nullptr : p;
    }
    if (bytes > SIZE_MAX - kLargePageBytes) return nullptr;
    void* p = ::mmap(nullptr, bytes + kLargePageBytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (base + kLargePageBytes - 1) & ~(uintptr_t{kLargePageBytes} - 1);
    const size_t end_slack = kLargePageBytes - (start - base);
    if (start != base) ::munmap(p, start - base);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (end_slack != 0) ::munmap(reinterpret_cast<void*>(start + (bytes + page - 1) / page * page), end_slack);
    allow_large_pages(reinterpret_cast<void*>(start), bytes);
    return reinterpret_cast<void*>(start);
  }

  void release() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
  }

  T* data_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace tesvori
