// float_text.cpp: the shortest round-trip text of a double.
#include "core/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tesvori {

std::string float_text(double x) {
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-inf" : "inf");
  char buf[64];
  // Scientific to_chars without a precision gives the shortest round-trip digits, with a signed
  // exponent of at least two digits: 1234.5 becomes "1.2345e+03".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  size_t e_at = sci.find('e');
  std::string digits;
  // The mantissa digits are kept without the point: "1.2345" gives "12345".
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  bool negative_exp = exp_text.front() == '-';
  // The sign character is skipped and handled apart; "e-07" parses "07" as 7, then negates it.
  std::from_chars(exp_text.data() + 1, exp_text.data() + exp_text.size(), exponent);
  if (negative_exp) exponent = -exponent;

  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      // With exponent 3 the first four digits are the integer part: "12345" prints "1234.5".
      size_t int_len = static_cast<size_t>(exponent) + 1;
      // Too few digits are padded with zeros: 1e15 gives "1" with fifteen zeros and ".0".
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      // With exponent -3, "15" becomes "0.0015", the two zeros coming from -exponent - 1.
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  // Outside -5 to 15: 1.5e16 prints "1.5e+16" and 1e-7 prints "1e-7", without the exponent's
  // leading zero.
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += 'e';
  out += negative_exp ? '-' : '+';
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

}  // namespace tesvori
