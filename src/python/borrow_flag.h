// borrow_flag.h: BorrowFlag, the per-object guard that makes overlapping calls on one
// object fail instead of racing, with RAII borrows.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace tesvori::py {

// 0 free, -1 held exclusively, n > 0 held shared by n callers. Changed only by atomic
// compare-and-exchange, so that it holds even when threads run without the global lock.
class BorrowFlag {
 public:
  bool try_acquire_shared() noexcept {
    intptr_t state = state_.load(std::memory_order_relaxed);
    do {
      if (state < 0) return false;
    } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed));
    return true;
  }
  bool try_acquire_exclusive() noexcept {
    intptr_t expected = 0;
    return state_.compare_exchange_strong(expected, -1, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void release_shared() noexcept { state_.fetch_sub(1, std::memory_order_release); }
  void release_exclusive() noexcept { state_.store(0, std::memory_order_release); }
  intptr_t state() const noexcept { return state_.load(std::memory_order_relaxed); }

 private:
  std::atomic<intptr_t> state_{0};
};

enum class Access : uint8_t { Shared, Exclusive };

// Holds one borrow of a flag until destroyed; empty when the acquisition failed. Every
// path out of a call (return, Python error, C++ exception) releases it.
class Borrow {
 public:
  Borrow() noexcept = default;
  Borrow(BorrowFlag& flag, Access access) noexcept : access_(access) {
    bool ok = access == Access::Exclusive ? flag.try_acquire_exclusive() : flag.try_acquire_shared();
    if (ok) flag_ = &flag;
  }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  Borrow(Borrow&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)), access_(other.access_) {}
  Borrow& operator=(Borrow&& other) noexcept {
    if (this != &other) {
      reset();
      flag_ = std::exchange(other.flag_, nullptr);
      access_ = other.access_;
    }
    return *this;
  }
  ~Borrow() { reset(); }

  explicit operator bool() const noexcept { return flag_ != nullptr; }
  void reset() noexcept {
    if (flag_ == nullptr) return;
    if (access_ == Access::Exclusive)
      flag_->release_exclusive();
    else
      flag_->release_shared();
    flag_ = nullptr;
  }

 private:
  BorrowFlag* flag_ = nullptr;
  Access access_ = Access::Shared;
};

// The texts of a failed acquisition: what was wanted decides the word.
inline const char* borrow_conflict_text(Access wanted) noexcept {
  return wanted == Access::Exclusive ? "Already borrowed" : "Already mutably borrowed";
}

}  // namespace tesvori::py
