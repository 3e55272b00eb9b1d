// debug_quote.h: the quoted debug form of a text, as error texts and debug lines show it.
#pragma once

#include <string>
#include <string_view>

namespace tesvori {

// Appends `utf8` (valid UTF-8) between double quotes, with \" \\ \t \n \r \0 for those
// characters and \u{hex} for control, format, surrogate, private-use, unassigned,
// separator (but ASCII space) and grapheme-extending characters.
void append_debug_quoted(std::string& out, std::string_view utf8);
std::string debug_quoted(std::string_view utf8);

}  // namespace tesvori
