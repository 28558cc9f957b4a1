#pragma once
// Plural categories by the primary language subtag. The rules are our own, one per language the
// interface is translated into (and a sensible default for the rest); they count the integer part
// only, so 1.5 is "one" in English.
#include <cstdint>
#include <string_view>

namespace vesk_locale {

enum class PluralCategory { zero, one, two, few, many, other };

// The lowercase word that variant keys match: "zero", "one", "two", "few", "many", "other".
std::string_view plural_keyword(PluralCategory category);

// The characters of `locale` before its first `-` or `_` (all of it when there is none).
std::string_view primary_subtag(std::string_view locale);

PluralCategory cardinal_category(std::string_view locale, std::int64_t n);
PluralCategory ordinal_category(std::string_view locale, std::int64_t n);

}  // namespace vesk_locale
