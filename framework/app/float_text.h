#pragma once
// Floating-point values as the host's error messages show them: the shortest decimal that reads
// back to the same double, with "0" for zero and "inf", "-inf", "NaN" for the special values.
#include <string>

namespace vesk_app {

std::string shortest_float_text(double value);

}  // namespace vesk_app
