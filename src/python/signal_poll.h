// signal_poll.h: the check for Ctrl-C between settle passes.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace tesvori::py {

// The poll of SettleHooks: runs the pending signal handlers; false when one raised.
// Called with the interpreter lock held.
bool poll_signals(void* user);

}  // namespace tesvori::py
