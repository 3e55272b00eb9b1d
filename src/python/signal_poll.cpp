// signal_poll.cpp: the check for Ctrl-C between settle passes, and its test setting.
#include "python/signal_poll.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace tesvori::py {
namespace {

constexpr const char* kSignalAtPoll = "TESVORI_SIGNAL_AT_POLL";

// Plain counters: every poll holds the interpreter lock, which the module requires.
uint64_t g_signal_at_poll = 0;  // 0: off
uint64_t g_polls = 0;

[[gnu::cold, gnu::noinline]] void count_poll() {
  if (++g_polls == g_signal_at_poll) std::raise(SIGINT);
}

}  // namespace

bool poll_signals(void*) {
  if (g_signal_at_poll != 0) [[unlikely]]
    count_poll();
  return PyErr_CheckSignals() == 0;
}

bool read_signal_at_poll() {
  const char* text = std::getenv(kSignalAtPoll);
  if (text == nullptr) return true;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  // strtoull also takes a sign and leading spaces. Refused loudly: a mistyped setting
  // would leave a test's endless run uninterrupted.
  if (*text < '0' || *text > '9' || *end != '\0' || n == 0) {
    PyErr_Format(PyExc_ValueError, "%s must be a positive integer, not '%s'", kSignalAtPoll, text);
    return false;
  }
  g_signal_at_poll = n;
  return true;
}

}  // namespace tesvori::py
