// counting_hooks.h: settle hooks that count the polls, for the tests and the benches.
#pragma once

#include <cstdint>

#include "sim/eval_pass.h"

namespace tesvori {

// Hooks that count the polls, one between any two passes of a settle, into `*polls`
// (so a settle made polls + 1 passes).
inline SettleHooks counting_hooks(uint64_t* polls) {
  return SettleHooks{[](void* user) {
                       ++*static_cast<uint64_t*>(user);
                       return true;
                     },
                     polls, 1};
}

}  // namespace tesvori
