// core_error.h: CoreError, the carrier that takes any core error up to the Python shell,
// with its chain of causes.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/sim_error.h"

namespace tesvori {

// A failure to read a file: the operating system's text and number, or one of the
// fixed texts ("file name contained an unexpected NUL byte", ...), with errno 0.
struct FileError {
  std::string text;  // full text, " (os error N)" included where it has one
  int os_error = 0;

  bool operator==(const FileError&) const = default;
};

class CoreError {
 public:
  using Value = std::variant<SimError, BitError, FileError, ReadError>;

  CoreError(SimError e) : value_(std::move(e)) {}   // NOLINT: implicit by design
  CoreError(BitError e) : value_(std::move(e)) {}   // NOLINT
  CoreError(FileError e) : value_(std::move(e)) {}  // NOLINT
  CoreError(ReadError e) : value_(std::move(e)) {}  // NOLINT

  const Value& value() const { return value_; }
  const SimError* sim_error() const { return std::get_if<SimError>(&value_); }
  const std::vector<std::string>& causes() const { return causes_; }
  CoreError& caused_by(std::string cause) {
    causes_.push_back(std::move(cause));
    return *this;
  }

  // The error's own message.
  std::string message() const;
  // The message followed by the chain of causes, as shown to users.
  std::string full_text() const;

  bool operator==(const CoreError&) const = default;

 private:
  Value value_;
  std::vector<std::string> causes_;
};

}  // namespace tesvori
