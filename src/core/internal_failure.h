// internal_failure.h: broken internal expectations, which end the current call.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>

namespace tesvori {

// Thrown where an internal expectation breaks (a net outside the store, a missing
// required cell port, ...). It is never a SimError: the Python shell turns it into its
// own BaseException-derived class at the entry point; the core never catches it.
class InternalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reports the message and where it arose on standard error, then throws.
[[noreturn]] void internal_failure(const std::string& message,
                                   std::source_location where = std::source_location::current());

// The texts of the common expectations, so that every site words them alike.
[[noreturn]] void index_out_of_range(uint64_t index, uint64_t length,
                                     std::source_location where = std::source_location::current());
[[noreturn]] void missing_key(const std::string& key, std::source_location where = std::source_location::current());

}  // namespace tesvori
