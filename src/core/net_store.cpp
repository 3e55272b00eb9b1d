// net_store.cpp: creation and clearing of the net store.
#include "core/net_store.h"

#include <utility>

namespace tesvori {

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
  s.num_nets_ = num_nets;
  s.stick_net(kConst0Net, 0);
  s.stick_net(kConst1Net, 1);
  return s;
}

void NetStore::clear_nets() {
  changed_ = false;
  state_.clear();
  rising_.clear();
  falling_.clear();
  first_write_.clear();
  epoch_ = 1;
  stick_net(kConst0Net, 0);
  stick_net(kConst1Net, 1);
}

}  // namespace tesvori
