// net_store.cpp: creation and clearing of the net store, and the change log's buffer.
#include "core/net_store.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tesvori {

// Allocates the four per-net arrays zeroed, so every net starts at 0, unstuck, sampled and
// uncounted; if any allocation or the log buffer fails, it gives nullopt rather than a partly
// built store.
std::optional<NetStore> NetStore::create(size_t num_nets) {
  auto state = ZeroedArray<uint8_t>::allocate(num_nets);
  auto rising = ZeroedArray<uint64_t>::allocate(num_nets);
  auto falling = ZeroedArray<uint64_t>::allocate(num_nets);
  auto first_write = ZeroedArray<uint32_t>::allocate(num_nets);
  if (!state || !rising || !falling || !first_write) return std::nullopt;
  NetStore s;
  s.state_ = std::move(*state);
  s.rising_ = std::move(*rising);
  s.falling_ = std::move(*falling);
  s.first_write_ = std::move(*first_write);
  if (!s.reserve_change_log(kDefaultLogCapacity)) return std::nullopt;
  // Set before stick_net, whose range check would otherwise refuse nets 0 and 1; with fewer than
  // two nets it throws InternalFailure.
  s.num_nets_ = num_nets;
  s.stick_net(kConst0Net, 0);
  s.stick_net(kConst1Net, 1);
  return s;
}

bool NetStore::reserve_change_log(size_t capacity) {
  if (capacity <= log_capacity_) return true;
  auto* fresh = static_cast<NetId*>(std::malloc(capacity * sizeof(NetId)));
  if (fresh == nullptr) return false;
  // Logged entries are carried over before reset frees the old buffer.
  if (log_size_ != 0) std::memcpy(fresh, log_.get(), log_size_ * sizeof(NetId));
  log_.reset(fresh);
  log_capacity_ = capacity;
  return true;
}

void NetStore::clear_nets() {
  log_size_ = 0;
  // Overflow stands for "any net may have changed", so the log needs no room for every net.
  log_overflow_ = true;
  changed_ = false;
  state_.clear();
  rising_.clear();
  falling_.clear();
  first_write_.clear();
  // clear() also wiped the unsampled flags; unsampled_ restores what mark_unsampled was told.
  for (NetId net : unsampled_) state_[net] = kUnsampledBit;
  // Restarting at epoch 1 is safe: every stamp is now 0, so none matches.
  epoch_ = 1;
  stick_net(kConst0Net, 0);
  stick_net(kConst1Net, 1);
}

}  // namespace tesvori
