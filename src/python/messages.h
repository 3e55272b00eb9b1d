// messages.h: the texts of the errors that the Python layer makes itself, each built in
// one place (the core's own are in core/sim_error.cpp; a port that does not exist is the
// core's SimError::missing_port).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tesvori::py {

enum class Message : uint8_t {
  OutputPortSet,         // AttributeError "Cannot set output port `{port}`"
  AttributeDelete,       // AttributeError "can't delete attribute"
  TupleLength,           // ValueError "expected tuple of length 2, but got tuple of length {n}"
  ToggleCategory,        // ValueError "Invalid toggle category `{category}`"
  ClassInit,             // RuntimeError "An error occurred while initializing class {class}"
  SubInterpreter,        // ImportError "tesvori modules do not yet support sub-interpreters"
};

// The message's text, `subject` in its place.
std::string message_text(Message message, std::string_view subject = {});

// Raises the message as its exception type.
void raise_message(Message message, std::string_view subject = {});

// AttributeError with the core's text for a port that does not exist.
void raise_missing_port(std::string_view name);

}  // namespace tesvori::py
