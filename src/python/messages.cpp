// messages.cpp: the Python layer's own error texts.
#include "python/messages.h"

#include "core/sim_error.h"
#include "python/errors.h"

namespace tesvori::py {
namespace {

// Joins the three texts in order; an empty `after` is given where the subject ends the message, so
// TupleLength with subject "3" yields "expected tuple of length 2, but got tuple of length 3".
std::string with(const char* before, std::string_view subject, const char* after) {
  std::string s(before);
  s += subject;
  s += after;
  return s;
}

// Each enumerator maps to its exception class; the return after the switch gives RuntimeError to a
// value outside the listed enumerators.
PyObject* exception_type(Message message) {
  switch (message) {
    case Message::OutputPortSet:
    case Message::AttributeDelete: return PyExc_AttributeError;
    case Message::TupleLength:
    case Message::ToggleCategory: return PyExc_ValueError;
    case Message::ClassInit: return PyExc_RuntimeError;
    case Message::SubInterpreter: return PyExc_ImportError;
  }
  return PyExc_RuntimeError;
}

}  // namespace

std::string message_text(Message message, std::string_view subject) {
  switch (message) {
    case Message::OutputPortSet: return with("Cannot set output port `", subject, "`");
    case Message::AttributeDelete: return "can't delete attribute";
    case Message::TupleLength: return with("expected tuple of length 2, but got tuple of length ", subject, "");
    case Message::ToggleCategory: return with("Invalid toggle category `", subject, "`");
    case Message::ClassInit: return with("An error occurred while initializing class ", subject, "");
    case Message::SubInterpreter: return "tesvori modules do not yet support sub-interpreters";
  }
  // Reached only for a value outside the enum, which gets an empty text.
  return {};
}

void raise_message(Message message, std::string_view subject) {
  set_error(exception_type(message), message_text(message, subject));
}

// Builds its text from the core's SimError::missing_port, so the wording is the one the core uses
// for the same fault.
void raise_missing_port(std::string_view name) {
  set_error(PyExc_AttributeError, sim_error_message(SimError::missing_port(std::string(name))));
}

}  // namespace tesvori::py
