// toggle_count.h: rise/fall counts summed per signal and per module scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/hier_name.h"
#include "sim/hardware_design.h"

namespace tesvori {

enum class ToggleCategory : uint8_t { Rising, Falling, Total };

// "rising", "falling" or "total", exactly.
std::optional<ToggleCategory> parse_toggle_category(std::string_view text);

using ScopePath = std::vector<std::string>;
using ToggleCountsByNet = std::unordered_map<ScopePath, std::unordered_map<std::string, uint64_t>, ScopeHash>;
using ToggleCountsByScope = std::unordered_map<ScopePath, uint64_t, ScopeHash>;

// Per scope path, the count of every netname of that scope (the sum over its nets,
// wrapping). A net listed twice counts twice; an alias counts in each netname.
ToggleCountsByNet toggle_count_by_net(const HardwareDesign& design, ToggleCategory category);
ToggleCountsByScope toggle_count_by_scope(const HardwareDesign& design, ToggleCategory category);

}  // namespace tesvori
