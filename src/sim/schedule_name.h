// schedule_name.h: the names of the evaluation schedules, as test builds take them from
// their environment and report them back.
#pragma once

#include <optional>
#include <string_view>

#include "sim/hardware_design.h"

namespace tesvori {

struct ScheduleName {
  std::string_view name;
  Schedule schedule;
};

// A new schedule is one line here.
inline constexpr ScheduleName kScheduleNames[] = {
    {"waveform", Schedule::Waveform},
    {"event", Schedule::EventDriven},
    {"full", Schedule::FullPass},
};

constexpr std::optional<Schedule> schedule_named(std::string_view name) {
  for (const ScheduleName& entry : kScheduleNames)
    if (entry.name == name) return entry.schedule;
  return std::nullopt;
}

constexpr std::string_view schedule_name(Schedule schedule) {
  for (const ScheduleName& entry : kScheduleNames)
    if (entry.schedule == schedule) return entry.name;
  return {};
}

}  // namespace tesvori
