/*
 * Picks the plural category of an integer for a language and turns a category into the word that
 * variant keys carry. Both category functions cut the locale down to its primary subtag, take the
 * absolute value of the number and then test its last one or two digits. There is no shared state,
 * and an unknown language gets a usable answer rather than an error.
 */
#include "framework/locale/plural.h"

namespace vesk_locale {
namespace {

// |n| without overflow at the smallest i64.
std::uint64_t magnitude(std::int64_t n) {
  // Adding 1 before negating keeps the smallest i64 in range: -2^63 becomes -(2^63 - 1), negates
  // to 2^63 - 1, and the final + 1 is done unsigned, giving 2^63.
  return n < 0 ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
}

// The Slavic rule for m mod 10 (t) and m mod 100 (h): 2..4, but not 12..14.
bool slavic_few(std::uint64_t t, std::uint64_t h) { return t >= 2 && t <= 4 && !(h >= 12 && h <= 14); }

}  // namespace

std::string_view plural_keyword(PluralCategory category) {
  switch (category) {
    case PluralCategory::zero: return "zero";
    case PluralCategory::one: return "one";
    case PluralCategory::two: return "two";
    case PluralCategory::few: return "few";
    case PluralCategory::many: return "many";
    case PluralCategory::other: return "other";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "other";
}

// With no separator `find_first_of` gives npos and `substr` takes the whole text; "-" gives an
// empty subtag.
std::string_view primary_subtag(std::string_view locale) { return locale.substr(0, locale.find_first_of("-_")); }

PluralCategory cardinal_category(std::string_view locale, std::int64_t n) {
  const std::string_view lang = primary_subtag(locale);
  const std::uint64_t m = magnitude(n);
  const std::uint64_t t = m % 10;
  const std::uint64_t h = m % 100;
  // The size test sends an empty tag and three-letter ones such as "fil" to the English rule.
  if (lang.size() != 2 || lang == "en") return m == 1 ? PluralCategory::one : PluralCategory::other;
  if (lang == "fr") return m <= 1 ? PluralCategory::one : PluralCategory::other;
  if (lang == "ar") {
    if (m == 0) return PluralCategory::zero;
    if (m == 1) return PluralCategory::one;
    if (m == 2) return PluralCategory::two;
    // Only 0, 1 and 2 themselves have their own categories; larger numbers go by the last two
    // digits. So 105 is few, 111 is many, and 100 to 102 fall through to other.
    if (h >= 3 && h <= 10) return PluralCategory::few;
    if (h >= 11) return PluralCategory::many;
    return PluralCategory::other;
  }
  if (lang == "ru") {
    // 21 is one, but 11 and 111 are not, and go on to many.
    if (t == 1 && h != 11) return PluralCategory::one;
    return slavic_few(t, h) ? PluralCategory::few : PluralCategory::many;
  }
  if (lang == "pl") {
    // Unlike Russian, the whole number must be 1, so 21 is many.
    if (m == 1) return PluralCategory::one;
    return slavic_few(t, h) ? PluralCategory::few : PluralCategory::many;
  }
  if (lang == "zh" || lang == "ja" || lang == "ko") return PluralCategory::other;
  return m == 1 ? PluralCategory::one : PluralCategory::other;
}

PluralCategory ordinal_category(std::string_view locale, std::int64_t n) {
  if (primary_subtag(locale) != "en") return PluralCategory::other;
  const std::uint64_t m = magnitude(n);
  const std::uint64_t t = m % 10;
  const std::uint64_t h = m % 100;
  // The teens are kept out of each test: 22 is two while 12 is other, and 103 is few while 13 is
  // other.
  if (t == 1 && h != 11) return PluralCategory::one;
  if (t == 2 && h != 12) return PluralCategory::two;
  if (t == 3 && h != 13) return PluralCategory::few;
  return PluralCategory::other;
}

}  // namespace vesk_locale
