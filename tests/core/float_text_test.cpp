// float_text_test.cpp: the text of a double in the reader's messages.
#include "core/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tesvori {
namespace {

// Each case pairs a double with the exact text float_text must give: the shortest digits that read
// back to the value, positional with at least one fractional digit from 1e-5 up to below 1e16,
// otherwise an exponent with its sign and no ".0"; negative zero keeps its sign, while NaN prints
// as "NaN" without one.
TEST(FloatTextTest, ShortestDigitsPositionalOrExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {100.0, "100.0"},
      // Positional from 1e-5 to below 1e16.
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {1e15, "1000000000000000.0"},
      {1.25e15, "1250000000000000.0"},
      {1e-6, "1e-6"},
      {1e16, "1e+16"},
      {-1.5e300, "-1.5e+300"},
      {-9.223372036854775808e18, "-9.223372036854776e+18"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  // A value that needs 17 digits, such as the largest double, shows that the digits are cut only
  // where the value still reads back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

}  // namespace
}  // namespace tesvori
