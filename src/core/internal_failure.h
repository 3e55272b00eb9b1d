// internal_failure.h: broken internal expectations, which end the current call.
#pragma once

#include <cstdint>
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

// Where a failure arose. The builtins (not std::source_location) work with every
// compiler the project builds with, clang's fuzzing build included.
struct CodeLocation {
  const char* file;
  unsigned line;
};
#define TESVORI_HERE ::tesvori::CodeLocation{__builtin_FILE(), __builtin_LINE()}

// Reports the message and where it arose on standard error, then throws.
[[noreturn]] void internal_failure(const std::string& message, CodeLocation where = TESVORI_HERE);

// The texts of the common expectations, so that every site words them alike.
[[noreturn]] void index_out_of_range(uint64_t index, uint64_t length, CodeLocation where = TESVORI_HERE);
[[noreturn]] void missing_key(const std::string& key, CodeLocation where = TESVORI_HERE);

}  // namespace tesvori
