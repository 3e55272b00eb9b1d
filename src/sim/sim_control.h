// sim_control.h: the design-level operations that drive a built design in time.
#pragma once

#include <cstdint>
#include <optional>

#include "core/core_error.h"
#include "core/result.h"
#include "core/sim_error.h"
#include "sim/eval_pass.h"
#include "sim/hardware_design.h"

namespace tesvori {

// Every settle goes through the hooks, so a long or non-settling run can be interrupted;
// the cycle loops also poll them once every kCyclesPerPoll cycles (sim_control.cpp).
Status<SimError> eval(HardwareDesign& design, const SettleHooks& hooks);

// Per cycle: settle, clock to its active level, settle, clock back, settle. No count
// means one cycle.
Status<SimError> run_clock_cycles(HardwareDesign& design, std::optional<uint64_t> cycles, const SettleHooks& hooks);

// Asserts reset, runs the clock cycles, releases reset and settles. Without a clock it
// fails after asserting the reset, which then stays asserted.
Status<SimError> run_reset_cycles(HardwareDesign& design, std::optional<uint64_t> cycles, const SettleHooks& hooks);

// Flip-flop edge memory to "inactive", then every net, stuck flag and counter cleared.
// No evaluation.
void reset_state(HardwareDesign& design);

// The value is checked before the net.
Status<CoreError> stick_signal(HardwareDesign& design, NetId net, uint8_t value);
Status<SimError> unstick_signal(HardwareDesign& design, NetId net);

}  // namespace tesvori
