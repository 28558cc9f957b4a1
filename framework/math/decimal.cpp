#include "framework/math/decimal.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vesk_math {
namespace {

// Exact in f64 up to 10^22; larger steps apply the table repeatedly.
constexpr std::array<double, 23> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// x × 10^p, one exact power at a time (division for negative p, so 10^-k is never rounded).
double scale_by_ten(double x, int p) {
  while (p > 0) {
    const int step = p > 22 ? 22 : p;
    x *= kPowersOfTen[static_cast<std::size_t>(step)];
    p -= step;
  }
  while (p < 0) {
    const int step = -p > 22 ? 22 : -p;
    x /= kPowersOfTen[static_cast<std::size_t>(step)];
    p += step;
  }
  return x;
}

// The decimal exponent r with 10^r ≤ x < 10^(r+1), for finite x > 0.
int decimal_exponent(double x) {
  int r = 0;
  if (x >= 1.0) {
    while (scale_by_ten(x, -(r + 1)) >= 1.0) ++r;
  } else {
    while (scale_by_ten(x, -r) < 1.0) --r;
  }
  return r;
}

struct Digits {
  std::uint64_t value = 0;  // D, at most 10 digits before trailing zeros go
  int exponent = 0;         // e: the number is D × 10^e
};

// D × 10^e equal, as an f32, to `target`, with as few digits as the rounding allows.
Digits fewest_digits(double x, float target) {
  const int r = decimal_exponent(x);
  Digits d;
  for (int n = 1; n <= 9; ++n) {
    double rounded = std::round(scale_by_ten(x, n - 1 - r));
    int e = r + 1 - n;
    if (rounded >= kPowersOfTen[static_cast<std::size_t>(n)]) {
      rounded = std::round(scale_by_ten(x, n - 2 - r));
      e = r + 2 - n;
    }
    // rounded < 10^10, so the conversion is exact.
    d = {static_cast<std::uint64_t>(rounded), e};
    if (static_cast<float>(scale_by_ten(rounded, e)) == target) break;
  }
  while (d.value != 0 && d.value % 10 == 0) {
    d.value /= 10;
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

  const float magnitude = std::fabs(value);
  const Digits d = fewest_digits(static_cast<double>(magnitude), magnitude);

  char digits[24];
  int k = 0;
  for (std::uint64_t v = d.value; v != 0; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
  // digits[] holds them least significant first.
  const auto digit = [&](int i) { return digits[k - 1 - i]; };

  if (d.exponent >= 0) {
    for (int i = 0; i < k; ++i) *out++ = digit(i);
    for (int i = 0; i < d.exponent; ++i) *out++ = '0';
  } else if (k + d.exponent >= 1) {
    const int whole = k + d.exponent;
    for (int i = 0; i < whole; ++i) *out++ = digit(i);
    *out++ = '.';
    for (int i = whole; i < k; ++i) *out++ = digit(i);
  } else {
    put("0.");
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
