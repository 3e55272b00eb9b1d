// net_store.cpp: creation and clearing of the net store, and the change log's buffer.
#include "core/net_store.h"

#include <cstring>

namespace tesvori {

std::optional<NetStore> NetStore::create(size_t num_nets) {
  NetStore s;
  // calloc gives zero-filled pages lazily and reports failure instead of throwing.
  size_t n = num_nets == 0 ? 1 : num_nets;
  s.state_.reset(static_cast<uint8_t*>(std::calloc(n, sizeof(uint8_t))));
  s.rising_.reset(static_cast<uint64_t*>(std::calloc(n, sizeof(uint64_t))));
  s.falling_.reset(static_cast<uint64_t*>(std::calloc(n, sizeof(uint64_t))));
  s.first_write_.reset(static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t))));
  if (!s.state_ || !s.rising_ || !s.falling_ || !s.first_write_) return std::nullopt;
  if (!s.reserve_change_log(kDefaultLogCapacity)) return std::nullopt;
  s.num_nets_ = num_nets;
  s.stick_net(kConst0Net, 0);
  s.stick_net(kConst1Net, 1);
  return s;
}

namespace {

// Large arrays are replaced by fresh zero pages instead of being written, so that
// clearing a huge, mostly untouched store does not make it resident.
template <class T, class D>
void zero_fill(std::unique_ptr<T[], D>& array, size_t count) {
  constexpr size_t kReallocateBytes = size_t{64} << 20;
  size_t bytes = count * sizeof(T);
  if (bytes >= kReallocateBytes) {
    if (void* fresh = std::calloc(count, sizeof(T))) {
      array.reset(static_cast<T*>(fresh));
      return;
    }
  }
  std::memset(array.get(), 0, bytes);
}

}  // namespace

bool NetStore::reserve_change_log(size_t capacity) {
  if (capacity <= log_capacity_) return true;
  auto* fresh = static_cast<NetId*>(std::malloc(capacity * sizeof(NetId)));
  if (fresh == nullptr) return false;
  if (log_size_ != 0) std::memcpy(fresh, log_.get(), log_size_ * sizeof(NetId));
  log_.reset(fresh);
  log_capacity_ = capacity;
  return true;
}

void NetStore::clear_nets() {
  log_size_ = 0;
  log_overflow_ = true;
  changed_ = false;
  zero_fill(state_, num_nets_);
  zero_fill(rising_, num_nets_);
  zero_fill(falling_, num_nets_);
  zero_fill(first_write_, num_nets_);
  epoch_ = 1;
  stick_net(kConst0Net, 0);
  stick_net(kConst1Net, 1);
}

}  // namespace tesvori
