/*
 * Turns a float into plain decimal text without an exponent. shortest_digits reduces the to_chars
 * output to a digit string and a power of ten, and format_f32_decimal uses the sign of that power
 * to place zeros and the point. The returned view points into the caller's buffer and has no
 * terminating null.
 */
#include "framework/math/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vesk_math {
namespace {

// The shortest round-trip digits of a finite, positive float, as to_chars' scientific form gives
// them ("3.4028235e+38"): the number is digits × 10^exponent.
struct Digits {
  char digits[12];
  int count = 0;
  int exponent = 0;
};

Digits shortest_digits(float magnitude) {
  char scientific[32];
  const auto written = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                     std::chars_format::scientific);
  Digits d;
  const char* p = scientific;
  for (; p != written.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  int exponent = 0;
  // from_chars rejects a leading plus but accepts a minus, so only the plus is skipped.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), written.ptr, exponent);
  // The point sits after the first digit.
  d.exponent = exponent - (d.count - 1);
  while (d.count > 1 && d.digits[d.count - 1] == '0') {
    --d.count;
    ++d.exponent;
  }
  return d;
}

}  // namespace

std::string_view format_f32_decimal(float value, char (&buffer)[kMaxF32DecimalLength + 8]) {
  char* out = buffer;
  const auto put = [&out](std::string_view s) {
    for (char c : s) *out++ = c;
  };
  const auto text = [&] { return std::string_view(buffer, static_cast<std::size_t>(out - buffer)); };

  // Tested before the sign, so a NaN never prints a minus, while negative zero gives "-0".
  if (std::isnan(value)) {
    put("NaN");
    return text();
  }
  if (std::signbit(value)) put("-");
  if (std::isinf(value)) {
    put("inf");
    return text();
  }
  if (value == 0.0f) {
    put("0");
    return text();
  }

  const Digits d = shortest_digits(std::fabs(value));
  const int k = d.count;
  const auto digit = [&](int i) { return d.digits[i]; };

  if (d.exponent >= 0) {
    for (int i = 0; i < k; ++i) *out++ = digit(i);
    for (int i = 0; i < d.exponent; ++i) *out++ = '0';
  } else if (k + d.exponent >= 1) {
    // 12.5 arrives as digits 125 with exponent -1, so two digits precede the point.
    const int whole = k + d.exponent;
    for (int i = 0; i < whole; ++i) *out++ = digit(i);
    *out++ = '.';
    for (int i = whole; i < k; ++i) *out++ = digit(i);
  } else {
    put("0.");
    // 0.001 has one digit and exponent -3: two zeros, then the 1.
    for (int i = 0; i < -(k + d.exponent); ++i) *out++ = '0';
    for (int i = 0; i < k; ++i) *out++ = digit(i);
  }
  return text();
}

std::string f32_decimal(float value) {
  char buffer[kMaxF32DecimalLength + 8];
  return std::string(format_f32_decimal(value, buffer));
}

}  // namespace vesk_math
