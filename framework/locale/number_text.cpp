#include "framework/locale/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "framework/base/saturating.h"

namespace vesk_locale {
namespace {

std::string with_groups(std::string digits) {
  if (digits.size() <= 3) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return out;
}

}  // namespace

std::string integer_text(std::int64_t value, bool grouping) {
  const std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = fmt::format("{}", magnitude);
  if (grouping) digits = with_groups(std::move(digits));
  return value < 0 ? "-" + digits : digits;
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

  std::string text = std::signbit(value) ? "-" : "";
  std::string integer_digits = fmt::format("{}", integer);
  text += grouping ? with_groups(std::move(integer_digits)) : integer_digits;
  if (digits > 0) text += fmt::format(".{:0{}}", fraction, digits);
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
