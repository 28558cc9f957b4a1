#include "framework/app/float_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vesk_app {

std::string shortest_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0.0) return std::signbit(value) ? "-0" : "0";
  // Fixed notation keeps small and large values readable as plain decimals, the form the
  // messages' examples use (0.016666666666666666, not 1.6666666666666666e-2).
  std::array<char, 400> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace vesk_app
