/*
 * Tests how parsed messages become text: number functions and their options, argument lookup,
 * variant selection, isolation in right-to-left locales, and the plural rules below them. Most
 * tests are tables whose rows go through `format`, which parses a message and formats it for one
 * locale. The expected texts rest on two different roundings, one for showing a number and one for
 * comparing it with a variant key, and several rows exist to tell them apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/locale/format.h"
#include "framework/locale/plural.h"

namespace {

using namespace vesk_locale;

// A text that does not parse fails the test here and yields an empty string, so the remaining rows
// of a table still run.
std::string format(std::string_view text, std::vector<MessageArg> args, std::string_view locale = "en") {
  auto message = parse_mf2(text);
  EXPECT_TRUE(message.has_value()) << text << ": " << (message ? "" : to_string(message.error()));
  return message ? format_mf2(*message, locale, args) : std::string();
}

// An argument made by `number` carries its own count of decimals, which the options of a function
// can raise or lower. `:integer` drops the fraction by truncation instead, so -2.9 shows as -2 and
// not -3.
TEST(Mf2Format, NumbersShowAsTheirFunctionsSay) {
  // The minus of `-nan` only flips the sign bit. The text takes its sign from that bit and its
  // digits from a cast that maps NaN to 0, hence "0" and "-0".
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Rounding can carry into the integer part: 0.996 with 2 digits scales to 99.6, plus 0.5 is
  // 100.1, cut to 100; that reaches the scale of 100, so the fraction becomes 0 and the integer 1,
  // giving "1.00". Likewise 2.5 with 0 digits gives 3. A request for 9 digits is cut to 6.
  struct Case {
    // Magnitudes past the i64 range, 1e20 and infinity here, stop at its maximum with a zero
    // fraction, which is then padded to the requested digits. The smallest i64 keeps its exact
    // digits because its magnitude is taken as unsigned.
    std::string_view text;
    // A digit option that is negative, too large (256) or followed by other characters (`2x`) is
    // ignored, while `|+1|` is read as 1. When the minimum is above the maximum the maximum wins:
    // 2.25 with maximum 1 and minimum 3 is "2.3".
    MessageArg arg;
    // Currency shows two decimals even for an integer or an argument that asks for none: 1234.567
    // gives 1,234.57. Without a `currency` option only the amount is shown. In the last two rows a
    // placeholder inherits the function of its `.input` declaration unless it names its own.
    std::string_view out;
  } cases[] = {
      {"{$n}", MessageArg::integer("n", 1234567), "1,234,567"},
      {"{$n :integer useGrouping=never}", MessageArg::integer("n", 1234567), "1234567"},
      {"{$n}", MessageArg::integer("n", -1234), "-1,234"},
      {"{$n}", MessageArg::integer("n", 123), "123"},
      {"{$n}", MessageArg::integer("n", std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808"},
      {"{$n :integer}", MessageArg::integer("n", 1200), "1,200"},
      {"{$n}", MessageArg::number("n", 2.5, 0), "3"},
      {"{$n}", MessageArg::number("n", 0.996, 2), "1.00"},
      {"{$n}", MessageArg::number("n", 1234.5, 9), "1,234.500000"},
      {"{$n}", MessageArg::number("n", -0.0, 1), "-0.0"},
      {"{$n}", MessageArg::number("n", 0.125, 2), "0.13"},
      {"{$n}", MessageArg::number("n", nan, 0), "0"},
      {"{$n}", MessageArg::number("n", -nan, 0), "-0"},
      {"{$n}", MessageArg::number("n", 1e20, 2), "9,223,372,036,854,775,807.00"},
      {"{$n}", MessageArg::number("n", -std::numeric_limits<double>::infinity(), 1), "-9,223,372,036,854,775,807.0"},
      {"{$n :integer}", MessageArg::number("n", -2.9, 1), "-2"},
      {"{$n :integer}", MessageArg::number("n", 12345.9, 1), "12,345"},
      {"{$n :number minimumFractionDigits=2}", MessageArg::integer("n", 5), "5.00"},
      {"{$n :number minimumFractionDigits=-1}", MessageArg::integer("n", 5), "5"},
      {"{$n :number minimumFractionDigits=|+1|}", MessageArg::integer("n", 5), "5.0"},
      {"{$n :number minimumFractionDigits=256}", MessageArg::integer("n", 5), "5"},
      {"{$n :number minimumFractionDigits=2x}", MessageArg::integer("n", 5), "5"},
      {"{$n :number maximumFractionDigits=1 minimumFractionDigits=3}", MessageArg::number("n", 2.25, 4), "2.3"},
      {"{$n :number minimumFractionDigits=3}", MessageArg::number("n", 2.25, 1), "2.250"},
      {"{$n :number useGrouping=never}", MessageArg::number("n", 12345.5, 1), "12345.5"},
      {"{$n :number useGrouping=always}", MessageArg::number("n", 12345.5, 1), "12,345.5"},
      {"{$n :currency currency=USD}", MessageArg::integer("n", 1234), "USD 1,234.00"},
      {"{$n :currency}", MessageArg::integer("n", 1234), "1,234.00"},
      {"{$n :currency currency=EUR useGrouping=never}", MessageArg::number("n", 1234.567, 0), "EUR 1,234.57"},
      {"{$n :number}", MessageArg::text("n", "many"), "many"},
      {"{$n :string}", MessageArg::number("n", 1.5, 1), "1.5"},
      {".input {$n :number minimumFractionDigits=1} {{{$n}}}", MessageArg::integer("n", 3), "3.0"},
      {".input {$n :number minimumFractionDigits=1} {{{$n :integer}}}", MessageArg::integer("n", 3), "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.text, {c.arg}), c.out) << c.text;
}

TEST(Mf2Format, ArgumentsResolveThroughDeclarationsAndMissingOnesShowTheirName) {
  EXPECT_EQ(format("{$count} left", {}), "{$count} left");
  // A missing value shows the name used in the pattern, so the text has `$m` and not the `$n`
  // behind it.
  EXPECT_EQ(format(".local $m = {$n} {{{$m} and {$k}}}", {}), "{$m} and {$k}");
  EXPECT_EQ(format(".local $m = {$n} {{{$m}}}", {MessageArg::integer("n", 7)}), "7");
  // The first argument of a name counts.
  EXPECT_EQ(format("{$a}", {MessageArg::text("a", "first"), MessageArg::text("a", "second")}), "first");
  // Argument text is inserted as it is and not parsed again, so braces inside it do not become a
  // placeholder.
  EXPECT_EQ(format("{$name} and {$name}", {MessageArg::text("name", "{$x}")}), "{$x} and {$x}");
}

TEST(Mf2Format, ExactValuesBeatCategoriesWhichBeatTheCatchAll) {
  // For n = 1 both the key `1` and the category `one` fit, and the exact key must win. For -1 the
  // text "-1" is not the key, but categories go by the absolute value, so `one` is taken.
  const std::string_view all = ".input {$n :number} .match $n 1 {{exact}} one {{category}} * {{other}}";
  // The catch-all is written first here, so taking the first variant that fits would give the
  // wrong answer.
  const std::string_view no_exact = ".input {$n :number} .match $n * {{other}} one {{category}}";
  // With `select=exact` the plural categories are not consulted, so 1 does not match `one`.
  const std::string_view exact_only = ".input {$n :number select=exact} .match $n one {{category}} * {{other}}";
  const std::string_view ordinal =
      ".input {$n :number select=ordinal} .match $n one {{st}} two {{nd}} few {{rd}} * {{th}}";
  // 0.125 with 2 digits compares as "0.12", since the tie goes to even, but shows as 0.13. 0.126
  // compares as "0.13" and misses the key; its integer part 0 is `other` in English. In French 0
  // would be `one`, yet the exact key still comes first.
  const std::string_view fraction = ".input {$n :number} .match $n 0.12 {{key {$n}}} one {{one}} * {{other {$n}}}";
  struct Case {
    std::string_view text;
    MessageArg arg;
    std::string_view locale;
    std::string_view out;
  } cases[] = {
      {all, MessageArg::integer("n", 1), "en", "exact"},
      {all, MessageArg::integer("n", -1), "en", "category"},
      {all, MessageArg::number("n", 1.0, 0), "en", "exact"},
      {all, MessageArg::number("n", 1.0, 1), "en", "category"},  // "1.0" is not the key 1
      {all, MessageArg::integer("n", 2), "en", "other"},
      {all, MessageArg::text("n", "1"), "en", "other"},  // a text matches only catch-alls
      {no_exact, MessageArg::integer("n", 1), "en", "category"},
      {exact_only, MessageArg::integer("n", 1), "en", "other"},
      {ordinal, MessageArg::integer("n", 22), "en", "nd"},
      {ordinal, MessageArg::integer("n", 12), "en", "th"},
      {ordinal, MessageArg::integer("n", 103), "en-GB", "rd"},
      {ordinal, MessageArg::integer("n", 13), "fr", "th"},
      {ordinal, MessageArg::integer("n", 1), "fr", "th"},
      // Fractions count by their integer part, and the key compares the correctly rounded value
      // while the text rounds half up.
      {fraction, MessageArg::number("n", 1.5, 1), "en", "one"},
      {fraction, MessageArg::number("n", 0.125, 2), "en", "key 0.13"},
      {fraction, MessageArg::number("n", 0.126, 2), "en", "other 0.13"},
      {fraction, MessageArg::number("n", 0.12, 2), "fr", "key 0.12"},
  };
  for (const auto& c : cases) {
    // The ordinal rows for "fr" end in the catch-all because only English has ordinal categories.
    EXPECT_EQ(format(c.text, {c.arg}, c.locale), c.out) << c.text << " " << c.locale;
  }
}

TEST(Mf2Format, SelectionOverSeveralSelectorsAndItsFallbacks) {
  const std::string_view text =
      ".input {$n :integer} .input {$who :string}\n"
      ".match $n $who\n"
      "one she {{she has one}}\n"
      "one * {{someone has one}}\n"
      "* she {{she has {$n}}}\n"
      "* * {{{$who} has {$n}}}";
  // All four variants fit these arguments; the one with no catch-all is chosen.
  EXPECT_EQ(format(text, {MessageArg::integer("n", 1), MessageArg::text("who", "she")}), "she has one");
  EXPECT_EQ(format(text, {MessageArg::integer("n", 1), MessageArg::text("who", "he")}), "someone has one");
  EXPECT_EQ(format(text, {MessageArg::integer("n", 5), MessageArg::text("who", "she")}), "she has 5");
  EXPECT_EQ(format(text, {MessageArg::integer("n", 5), MessageArg::text("who", "he")}), "he has 5");
  // A selector without a value fits only `*`, and the placeholders then show their names.
  EXPECT_EQ(format(text, {}), "{$who} has {$n}");
  // No variant can take the value: nothing is shown rather than a wrong variant.
  auto message = parse_mf2(".input {$n :number} .match $n one {{one}} * {{other}}");
  ASSERT_TRUE(message);
  // The catch-all is removed after parsing, leaving `one` alone; 2 is `other` in English and so
  // fits nothing.
  std::get<Mf2Match>(message->body).variants.pop_back();
  const std::vector<MessageArg> two{MessageArg::integer("n", 2)};
  EXPECT_EQ(format_mf2(*message, "en", two), "");
}

TEST(Mf2Format, ValuesAreIsolatedInRightToLeftLocales) {
  // U+2068 opens an isolate whose direction comes from its first strong character, and U+2069
  // closes it, so a value cannot reorder the text around it.
  const std::string fsi = "\u2068", pdi = "\u2069";
  const std::vector<MessageArg> five{MessageArg::integer("n", 5)};
  EXPECT_EQ(format("count: {$n}.", five, "he-IL"), "count: " + fsi + "5" + pdi + ".");
  // The shown name of a missing argument is isolated like a value. Below, the currency code sits
  // inside the isolate with its amount, and each placeholder gets its own pair.
  EXPECT_EQ(format("{$missing}", five, "ar"), fsi + "{$missing}" + pdi);
  EXPECT_EQ(format("{$n :currency currency=ILS}", five, "he"), fsi + "ILS 5.00" + pdi);
  EXPECT_EQ(format("{$n} {$n}", five, "fa_IR"), fsi + "5" + pdi + " " + fsi + "5" + pdi);
  EXPECT_EQ(format("plain text", five, "ur"), "plain text");
  // Direction is decided by the exact primary subtag, so three-letter codes and `iw` count as left
  // to right.
  for (const std::string_view ltr : {"en", "heb", "", "iw", "ara"}) EXPECT_EQ(format("{$n}", five, ltr), "5") << ltr;
}

TEST(PluralRules, CardinalCategoriesOfTheInterfaceLanguages) {
  // The rows sit on the edges of the rules: 112 ends in 12 and so is many in Russian despite its
  // final 2, and 21 is one in Russian but many in Polish. The smallest i64 has a magnitude ending
  // in 08, which is many.
  struct Case {
    std::string_view locale;
    std::int64_t n;
    PluralCategory category;
  } cases[] = {
      {"en", 1, PluralCategory::one},        {"en", -1, PluralCategory::one},
      {"en", 0, PluralCategory::other},      {"en", 2, PluralCategory::other},
      {"", 1, PluralCategory::one},          {"fil", 1, PluralCategory::one},
      {"fil", 0, PluralCategory::other},     {"fr", 0, PluralCategory::one},
      {"fr_CA", 1, PluralCategory::one},     {"fr", 2, PluralCategory::other},
      {"ru", 21, PluralCategory::one},       {"ru", 22, PluralCategory::few},
      {"ru", 25, PluralCategory::many},      {"ru", 11, PluralCategory::many},
      {"ru", 112, PluralCategory::many},     {"ru-RU", -3, PluralCategory::few},
      {"pl", 1, PluralCategory::one},        {"pl", 22, PluralCategory::few},
      {"pl", 21, PluralCategory::many},      {"pl", 12, PluralCategory::many},
      {"ar", 0, PluralCategory::zero},       {"ar", 1, PluralCategory::one},
      {"ar", 2, PluralCategory::two},        {"ar", 105, PluralCategory::few},
      {"ar", 111, PluralCategory::many},     {"ar", 100, PluralCategory::other},
      {"ar", 102, PluralCategory::other},    {"ja", 1, PluralCategory::other},
      {"zh-Hant-HK", 1, PluralCategory::other}, {"ko", 1, PluralCategory::other},
      {"de", 1, PluralCategory::one},        {"de", -1, PluralCategory::one},
      {"de", 0, PluralCategory::other},
      {"ru", std::numeric_limits<std::int64_t>::min(), PluralCategory::many},  // ...808
  };
  for (const auto& c : cases) {
    // Comparing the keywords rather than the enum values makes a failure print readable words.
    EXPECT_EQ(plural_keyword(cardinal_category(c.locale, c.n)), plural_keyword(c.category)) << c.locale << " " << c.n;
  }
}

TEST(PluralRules, PluralVariantsForEachInterfaceLanguage) {
  // Every category has a variant, so the output names the category chosen. Fractions are truncated
  // first: 2.7 counts as 2, few in Russian, and 0.5 as 0, zero in Arabic.
  const std::string_view text =
      ".input {$n :number} .match $n zero {{zero}} one {{one}} two {{two}} few {{few}} many {{many}} * {{other}}";
  struct Case {
    std::string_view locale;
    MessageArg arg;
    std::string_view out;
  } cases[] = {
      {"en", MessageArg::number("n", 1.5, 1), "one"},  {"en", MessageArg::integer("n", 0), "other"},
      {"ru", MessageArg::number("n", 2.7, 1), "few"},  {"ru", MessageArg::integer("n", 5), "many"},
      {"ar", MessageArg::number("n", 0.5, 1), "zero"}, {"ar", MessageArg::integer("n", 3), "few"},
      {"ja", MessageArg::integer("n", 1), "other"},    {"zh", MessageArg::integer("n", 1), "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(text, {c.arg}, c.locale), c.out) << c.locale;
}

}  // namespace
