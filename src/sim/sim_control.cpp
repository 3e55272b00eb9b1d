// sim_control.cpp: settle, clocked and reset sequences, reset, sticking nets.
#include "sim/sim_control.h"

namespace tesvori {
namespace {

// A poll happens only on cycles 1023, 2047 and so on, so a run shorter than 1024 cycles is
// interrupted only through its settles.
constexpr uint64_t kCyclesPerPoll = 1024;

Status<SimError> settle_design(HardwareDesign& design, const SettleHooks& hooks) { return design.settle(hooks); }

}  // namespace

Status<SimError> eval(HardwareDesign& design, const SettleHooks& hooks) { return settle_design(design, hooks); }

Status<SimError> run_clock_cycles(HardwareDesign& design, std::optional<uint64_t> cycles, const SettleHooks& hooks) {
  if (!design.clock()) return err(SimError::missing_clock());
  const ControlSignal clock = *design.clock();
  // No count means one cycle. A count of 0 runs no settle and succeeds.
  uint64_t n = cycles.value_or(1);
  for (uint64_t i = 0; i < n; ++i) {
    if (i % kCyclesPerPoll == kCyclesPerPoll - 1 && hooks.poll != nullptr && !hooks.poll(hooks.user))
      return err(SimError::interrupted());
    // The leading settle lets inputs written before the call propagate before the clock edge.
    TESVORI_TRY_STATUS(settle_design(design, hooks));
    design.set_net(clock.net, clock.polarity);
    TESVORI_TRY_STATUS(settle_design(design, hooks));
    // XOR with 1 gives the inactive level, so polarity 0 drives the clock back to 1.
    design.set_net(clock.net, static_cast<Bit>(clock.polarity ^ 1));
    TESVORI_TRY_STATUS(settle_design(design, hooks));
  }
  return ok_status<SimError>();
}

Status<SimError> run_reset_cycles(HardwareDesign& design, std::optional<uint64_t> cycles, const SettleHooks& hooks) {
  if (!design.reset()) return err(SimError::missing_reset());
  const ControlSignal reset = *design.reset();
  // If any settle in the cycles fails, the function returns here with reset still at its active
  // level.
  design.set_net(reset.net, reset.polarity);
  TESVORI_TRY_STATUS(run_clock_cycles(design, cycles, hooks));
  design.set_net(reset.net, static_cast<Bit>(reset.polarity ^ 1));
  return settle_design(design, hooks);
}

void reset_state(HardwareDesign& design) { design.reset_state(); }

Status<CoreError> stick_signal(HardwareDesign& design, NetId net, uint8_t value) {
  // Only 0 and 1 are accepted. Value 2 on an out-of-range net reports the bit error.
  if (value > 1) return err(CoreError(bit_error_int(value)));
  // Checking the range here returns an error, where the store's own check would end the call with
  // InternalFailure.
  if (!design.store().in_range(net)) return err(CoreError(SimError::missing_net(net)));
  design.stick_net(net, value);
  return ok_status<CoreError>();
}

Status<SimError> unstick_signal(HardwareDesign& design, NetId net) {
  // This has the same reason as the range check in stick_signal.
  if (!design.store().in_range(net)) return err(SimError::missing_net(net));
  design.unstick_net(net);
  return ok_status<SimError>();
}

}  // namespace tesvori
