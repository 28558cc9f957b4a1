#include "framework/locale/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/base/saturating.h"

namespace vesk_locale {
namespace {

// Appends the decimal digits of `value`, with a "," between groups of three when asked.
void append_digits(std::string& out, std::uint64_t value, bool grouping) {
  std::array<char, 20> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto count = static_cast<std::size_t>(end - digits.data());
  if (!grouping || count <= 3) {
    out.append(digits.data(), count);
    return;
  }
  const std::size_t lead = count % 3 == 0 ? 3 : count % 3;
  out.append(digits.data(), lead);
  for (std::size_t i = lead; i < count; i += 3) {
    out.push_back(',');
    out.append(digits.data() + i, 3);
  }
}

}  // namespace

std::string integer_text(std::int64_t value, bool grouping) {
  const std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  std::string text;
  if (value < 0) text.push_back('-');
  append_digits(text, magnitude, grouping);
  return text;
}

std::string number_text(double value, unsigned fraction_digits, bool grouping) {
  const unsigned digits = std::min(fraction_digits, 6U);
  std::uint64_t scale = 1;
  for (unsigned k = 0; k < digits; ++k) scale *= 10;

  const double magnitude = std::fabs(value);
  const auto whole = vesk::saturating_cast<std::int64_t>(magnitude);
  auto integer = static_cast<std::uint64_t>(whole);
  std::uint64_t fraction = 0;
  // A magnitude past the i64 range has no fraction worth showing; scaling the difference would
  // saturate the fraction and print 20 digits of noise after the point.
  if (whole != std::numeric_limits<std::int64_t>::max()) {
    fraction = vesk::saturating_cast<std::uint64_t>((magnitude - static_cast<double>(integer)) *
                                                        static_cast<double>(scale) +
                                                    0.5);
  }
  if (fraction >= scale) {
    fraction -= scale;
    integer += 1;
  }

  std::string text;
  if (std::signbit(value)) text.push_back('-');
  append_digits(text, integer, grouping);
  if (digits > 0) {
    std::array<char, 8> decimals;
    const auto end = std::to_chars(decimals.data(), decimals.data() + decimals.size(), fraction).ptr;
    const auto count = static_cast<std::size_t>(end - decimals.data());
    text.push_back('.');
    text.append(digits - count, '0');
    text.append(decimals.data(), count);
  }
  return text;
}

std::string exact_number_text(double value, std::uint8_t fraction_digits) {
  // 309 integer digits, the point, 255 decimals and a sign fit with room to spare.
  std::array<char, 640> buffer;
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, fraction_digits);
  return std::string(buffer.data(), result.ptr);
}

std::int64_t integer_part(double value) { return vesk::saturating_cast<std::int64_t>(value); }

}  // namespace vesk_locale
