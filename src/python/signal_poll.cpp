// signal_poll.cpp: the check for Ctrl-C between settle passes.
#include "python/signal_poll.h"

#include "python/test_hooks.h"

namespace tesvori::py {

bool poll_signals(void*) {
  count_poll();
  return PyErr_CheckSignals() == 0;
}

}  // namespace tesvori::py
