// internal_failure.h: broken internal expectations, which end the current call.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tesvori {

// Where a failure arose. The defaults are evaluated where a CodeLocation is made, so a
// parameter `CodeLocation where = {}` records the caller's file and line (a default
// argument written as `CodeLocation{__builtin_FILE(), ...}` would record this header).
// The builtins, not std::source_location, work with every compiler the project builds
// with, clang's fuzzing build included.
struct CodeLocation {
  constexpr CodeLocation(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE()) noexcept
      : file(f), line(l) {}
  const char* file;
  unsigned line;
};

// Thrown where an internal expectation breaks (a net outside the store, a missing
// required cell port, ...). It is never a SimError: the Python shell turns it into its
// own BaseException-derived class at the entry point; the core never catches it.
class InternalFailure : public std::runtime_error {
 public:
  InternalFailure(const std::string& message, CodeLocation where) : std::runtime_error(message), where_(where) {}
  CodeLocation where() const noexcept { return where_; }

 private:
  CodeLocation where_;
};

// Reports the message and where it arose on standard error, then throws.
[[noreturn]] void internal_failure(const std::string& message, CodeLocation where = {});

// The texts of the common expectations, so that every site words them alike.
[[noreturn]] void index_out_of_range(uint64_t index, uint64_t length, CodeLocation where = {});
[[noreturn]] void missing_key(const std::string& key, CodeLocation where = {});

}  // namespace tesvori
