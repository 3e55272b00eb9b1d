// toggle_count.cpp: grouping of the per-net counters by signal and scope.
#include "sim/toggle_count.h"

namespace tesvori {
namespace {

using CounterReader = uint64_t (NetStore::*)(NetId) const;

// Indexed by ToggleCategory.
constexpr CounterReader kReaders[] = {&NetStore::rising_count, &NetStore::falling_count, &NetStore::total_count};

}  // namespace

std::optional<ToggleCategory> parse_toggle_category(std::string_view text) {
  // Matching is exact and case-sensitive, so "Rising" or " total" yields nullopt.
  if (text == "rising") return ToggleCategory::Rising;
  if (text == "falling") return ToggleCategory::Falling;
  if (text == "total") return ToggleCategory::Total;
  return std::nullopt;
}

ToggleCountsByNet toggle_count_by_net(const HardwareDesign& design, ToggleCategory category) {
  // The enum's underlying value picks the member reader: Rising 0, Falling 1, Total 2.
  CounterReader read = kReaders[static_cast<int>(category)];
  ToggleCountsByNet result;
  const NetlistWrapper& w = design.netlist();
  for (const NetlistWrapper::NamedNets& named : w.nets_by_hier_name) {
    uint64_t count = 0;
    for (NetId net : w.nets_of(named)) count += (design.store().*read)(net);
    // Plain assignment, so if the same scope and name appear twice in nets_by_hier_name, the later
    // entry's sum replaces the earlier one.
    result[named.name.scope.parts()][named.name.name.str()] = count;
  }
  return result;
}

ToggleCountsByScope toggle_count_by_scope(const HardwareDesign& design, ToggleCategory category) {
  ToggleCountsByScope result;
  // Reuses the per-net grouping and then collapses each scope's names into one total.
  for (const auto& [scope, signals] : toggle_count_by_net(design, category)) {
    uint64_t sum = 0;
    for (const auto& [name, count] : signals) sum += count;
    // The scope keys come from a map and are unique, so each emplace inserts.
    result.emplace(scope, sum);
  }
  return result;
}

}  // namespace tesvori
