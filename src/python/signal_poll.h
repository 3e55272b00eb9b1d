// signal_poll.h: the check for Ctrl-C between settle passes, and the test setting that
// makes one chosen check raise the signal itself.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace tesvori::py {

// The poll of SettleHooks: runs the pending signal handlers; false when one raised.
// Called with the interpreter lock held.
bool poll_signals(void* user);

// Reads TESVORI_SIGNAL_AT_POLL=N (N >= 1): the Nth poll of the process, counted over
// every design, raises SIGINT just before it checks. Lets tests interrupt a run at a
// known point instead of after a guessed time. False, with ValueError set, for a value
// that is not such an N.
bool read_signal_at_poll();

}  // namespace tesvori::py
