#pragma once
// The texts of numbers in messages. Every locale shows digits the same way here: ASCII digits, a
// "," between groups of three and a "." before the fraction.
#include <cstdint>
#include <string>

namespace vesk_locale {

// The decimal digits of `value`, with a `-` when negative.
std::string integer_text(std::int64_t value, bool grouping);

// `value` as shown to people: at most 6 fraction digits, the last one rounded half up on the
// scaled fraction; a set sign bit shows as `-` (also for -0 and a negative NaN, which shows as 0).
// Magnitudes from 2^63 up show as 9,223,372,036,854,775,807 with a zero fraction.
std::string number_text(double value, unsigned fraction_digits, bool grouping);

// `value` as a variant key compares it: fixed notation with exactly `fraction_digits` decimals,
// correctly rounded (ties to even on the exact binary value, so 0.125 with 2 digits is "0.12"
// although it shows as "0.13"), no grouping.
std::string exact_number_text(double value, std::uint8_t fraction_digits);

// `value` truncated toward zero, NaN as 0, saturating at the limits of i64.
std::int64_t integer_part(double value);

}  // namespace vesk_locale
