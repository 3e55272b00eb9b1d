// net_store.cpp: creation and clearing of the net store.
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
  s.num_nets_ = num_nets;
  s.stick_net(kConst0Net, 0);
  s.stick_net(kConst1Net, 1);
  return s;
}

void NetStore::clear_nets() {
  changed_ = false;
  std::memset(state_.get(), 0, num_nets_ * sizeof(uint8_t));
  std::memset(rising_.get(), 0, num_nets_ * sizeof(uint64_t));
  std::memset(falling_.get(), 0, num_nets_ * sizeof(uint64_t));
  std::memset(first_write_.get(), 0, num_nets_ * sizeof(uint32_t));
  epoch_ = 1;
  stick_net(kConst0Net, 0);
  stick_net(kConst1Net, 1);
}

}  // namespace tesvori
