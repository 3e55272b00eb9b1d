// float_text.h: the text of a double in the reader's messages.
#pragma once

#include <string>

namespace tesvori {

// Shortest digits that read back as the same double; positional for decimal exponents
// -5 to 15 (always a digit after the point), else d[.ddd]e±x. Zero is "0.0" or "-0.0";
// "NaN", "inf" and "-inf" for the others.
std::string float_text(double x);

}  // namespace tesvori
