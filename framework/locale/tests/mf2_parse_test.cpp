/*
 * Pins down what parse_mf2 returns for given message texts, both the parsed tree and the errors.
 * Most tests walk a table of cases, put each text through the parser and compare the result with
 * parts built by the small helpers text() and placeholder(). Good input goes through parsed(),
 * which reports a failure and still hands back a message, while the error table calls parse_mf2
 * directly. The later tests cover declarations, `.match` variants and the variables that
 * message_variables draws from a parsed message.
 */
#include <gtest/gtest.h>

#include "framework/locale/mf2.h"

namespace {

using namespace vesk_locale;

// A failed parse is recorded with EXPECT, not ASSERT, and an empty message is returned, so the
// remaining rows of a table still run.
Mf2Message parsed(std::string_view text) {
  auto message = parse_mf2(text);
  EXPECT_TRUE(message.has_value()) << text << ": " << (message ? "" : to_string(message.error()));
  return message ? *message : Mf2Message{};
}

// Returns a reference into `message`, so the argument must outlive the result. std::get throws
// std::bad_variant_access when the body holds a match instead of a pattern.
const Mf2Pattern& pattern_of(const Mf2Message& message) { return std::get<Mf2Pattern>(message.body); }

Mf2Part text(std::string t) { return Mf2Text{std::move(t)}; }
Mf2Part placeholder(std::string name, std::optional<Mf2Annotation> annotation = std::nullopt) {
  return Mf2Placeholder{std::move(name), std::move(annotation)};
}

// Backslashes are doubled by C++ here: the parser sees `a \{b\} c` and yields the single text `a
// {b} c`. An option given twice keeps its last value, so minimumFractionDigits ends as 2. Blanks
// around `{{…}}` are dropped, those inside it are kept, and an unquoted message keeps all of its
// blanks.
TEST(Mf2Parse, SimpleMessagesKeepTheirTextAndPlaceholders) {
  struct Case {
    std::string_view text;
    Mf2Pattern parts;
  } cases[] = {
      {"", {}},
      {"   ", {text("   ")}},
      {"Hello {$name}!", {text("Hello "), placeholder("name"), text("!")}},
      {"a \\{b\\} c", {text("a {b} c")}},
      {"\\\\ and \\|", {text("\\ and |")}},
      {"{ $n :number useGrouping=never }",
       {placeholder("n", Mf2Annotation{"number", {{"useGrouping", "never"}}})}},
      {"{$n :number minimumFractionDigits=1 minimumFractionDigits=|2|}",
       {placeholder("n", Mf2Annotation{"number", {{"minimumFractionDigits", "2"}}})}},
      {"{$x :currency currency=|US dollar|}", {placeholder("x", Mf2Annotation{"currency", {{"currency", "US dollar"}}})}},
      // Digits and dots are name characters, and so are letters and numbers of any script.
      {"{$1.x} {$名前}", {placeholder("1.x"), text(" "), placeholder("名前")}},
      {"50% | .*\n", {text("50% | .*\n")}},
      {"{{quoted}}", {text("quoted")}},
      {"  {{ a {$b} }}  ", {text(" a "), placeholder("b"), text(" ")}},
  };
  for (const auto& c : cases) {
    const auto message = parsed(c.text);
    EXPECT_EQ(pattern_of(message), c.parts) << c.text;
    EXPECT_TRUE(message.declarations.empty()) << c.text;
  }
}

// Positions count from 0 and may equal the length of the text when the input ends too early. In
// `{$n :number x=|open}` the literal opens at 14 and swallows the `}` at 19, so the missing `|` is
// reported at 20. An unknown function is reported just past its name: `:plural` covers 4 to 10,
// which gives 11.
TEST(Mf2Parse, ErrorsSayWhatIsWrongAtWhichCharacter) {
  struct Case {
    std::string_view text;
    std::string_view message;
    std::size_t position;
  } cases[] = {
      {"a } b", "a lone `}` must be written `\\}`", 2},
      {"{{a}b}}", "a lone `}` must be written `\\}`", 3},
      {"{{abc", "unterminated `{{`", 5},
      {"{{abc}} x", "text after the message", 8},
      {"{|lit|}", "a placeholder starts with a variable, `{$name}`", 1},
      {"open {", "a placeholder starts with a variable, `{$name}`", 6},
      {"{#b}", "markup is not supported", 1},
      {"{ /b}", "markup is not supported", 2},
      {"{$n :plural}", "unknown function `:plural`; supported: :number, :integer, :currency, :string", 11},
      {"{$n :number minimumFractionDigits=$d}", "an option value cannot be a variable", 34},
      {"{$n :number x}", "expected `=`", 13},
      {"{$n :number x=|open}", "expected `|`", 20},
      {"{$}", "expected a name", 2},
      {"{$n", "expected `}`", 3},
      {"{$n !}", "expected `}`", 4},
      {"a\\n", "`\\` escapes only `\\`, `{`, `}` and `|`", 2},
      {"a\\", "`\\` escapes only `\\`, `{`, `}` and `|`", 2},
      // Positions count characters, not bytes.
      {"é} ", "a lone `}` must be written `\\}`", 1},
      {".mp3 files", "expected `{{`", 0},
      {".input $n", "expected `{`", 7},
      {".local m = {$n} {{x}}", "expected `$`", 7},
      {".local $m {$n} {{x}}", "expected `=`", 10},
      {".input {$n :number}", "expected `{{`", 19},
      {".match $n 1 {{one}} * {{other}}",
       "selector `$n` needs an annotation: declare it with `.input {$n :number}` (or :integer, :string)", 9},
      {".input {$n} .match $n * {{x}}",
       "selector `$n` needs an annotation: declare it with `.input {$n :number}` (or :integer, :string)", 21},
      {".input {$n :number} .match {{x}}", "`.match` needs at least one selector", 27},
      {".input {$n :number} .match $n one {{x}}", "`.match` needs a catch-all variant, `*  {{\u2026}}`", 39},
      {".input {$n :number} .match $n", "`.match` needs a catch-all variant, `*  {{\u2026}}`", 29},
      {".input {$n :number} .match $n 1 2 {{x}} * {{y}}", "a variant has 2 keys but `.match` has 1 selectors", 34},
      {".input {$n :number} .match $n * ", "a variant needs a `{{pattern}}`", 32},
      {".input {$n :number} .match $n * {x}", "expected `{{`", 32},
      {".input {$n :number} .match $n # {{x}}", "expected a name", 30},
  };
  for (const auto& c : cases) {
    const auto message = parse_mf2(c.text);
    // ASSERT ends the test here because error() may only be read when there is no value.
    ASSERT_FALSE(message.has_value()) << c.text;
    EXPECT_EQ(message.error().message, c.message) << c.text;
    EXPECT_EQ(message.error().position, c.position) << c.text;
  }
  EXPECT_EQ(to_string(parse_mf2("a } b").error()), "a lone `}` must be written `\\}` (at character 2)");
}

// A local is stored under the variable it finally reads, not under the local it names. It takes
// over an annotation only from a declaration that stands before it.
TEST(Mf2Parse, DeclarationsResolveLocalsThroughEarlierInputs) {
  const Mf2Annotation number{"number", {}};
  // `$m` comes before the `.input`, so it has no annotation even though `$n` gets one later.
  // `{{{$m}}}` is the quoted pattern `{{ }}` around the placeholder `{$m}`.
  const auto before = parsed(".local $m = {$n} .input {$n :number} {{{$m}}}");
  EXPECT_EQ(before.declarations.at("m"), (Mf2Declaration{"n", std::nullopt}));
  EXPECT_EQ(before.declarations.at("n"), (Mf2Declaration{"n", number}));

  const auto after = parsed(".input {$n :number} .local $m = {$n} {{{$m}}}");
  EXPECT_EQ(after.declarations.at("m"), (Mf2Declaration{"n", number}));

  // An annotation of the local's own beats the inherited one. `$k` goes through `$m` straight to
  // the source `n` and takes `integer`, not the `number` of the input.
  const auto renamed = parsed(".input {$n :number} .local $m = {$n :integer} .local $k = {$m} {{{$k}}}");
  EXPECT_EQ(renamed.declarations.at("m"), (Mf2Declaration{"n", Mf2Annotation{"integer", {}}}));
  EXPECT_EQ(renamed.declarations.at("k"), (Mf2Declaration{"n", Mf2Annotation{"integer", {}}}));

  // The second `.input` for the same name replaces the first.
  const auto repeated = parsed(".input {$n :number} .input {$n :string} {{x}}");
  EXPECT_EQ(repeated.declarations.at("n"), (Mf2Declaration{"n", Mf2Annotation{"string", {}}}));
}

// Keys stay strings: `0.5` is not turned into a number, and `|two words|` loses only its bars. A
// line break separates variants just as a blank does.
TEST(Mf2Parse, MatchKeepsSelectorsVariantsAndKeysAsWritten) {
  const auto message = parsed(
      ".input {$n :number} .input {$g :string}\n"
      ".match $n $g\n"
      "0.5 |two words| {{half {$n}}}\n"
      "one * {{one}}\n"
      "* * {{other}}");
  const auto& match = std::get<Mf2Match>(message.body);
  EXPECT_EQ(match.selectors, (std::vector<std::string>{"n", "g"}));
  // The lines below index into variants, so a wrong count has to end the test here.
  ASSERT_EQ(match.variants.size(), 3u);
  EXPECT_EQ(match.variants[0].keys, (std::vector<Mf2Key>{Mf2Key{"0.5"}, Mf2Key{"two words"}}));
  EXPECT_EQ(match.variants[0].pattern, (Mf2Pattern{text("half "), placeholder("n")}));
  // A default-built Mf2Key stands for `*`.
  EXPECT_EQ(match.variants[1].keys, (std::vector<Mf2Key>{Mf2Key{"one"}, Mf2Key{}}));
  EXPECT_TRUE(match.variants[2].keys[0].is_catch_all() && match.variants[2].keys[1].is_catch_all());
}

// The expected lists are sorted and free of duplicates: `{$b} {$a} {$b}` gives a, b. A local is
// replaced by its source, a selector counts as read, and an input that nothing uses is left out.
TEST(Mf2Parse, VariablesAreSourcesOfWhatTheMessageReads) {
  struct Case {
    std::string_view text;
    std::vector<std::string> variables;
  } cases[] = {
      {"no variables", {}},
      {"{$b} {$a} {$b}", {"a", "b"}},
      {".local $n = {$count} {{{$n} items}}", {"count"}},
      {".input {$unused :number} {{plain}}", {"unused"}},
      {".input {$n :number} .match $n one {{{$who}}} * {{x}}", {"n", "who"}},
  };
  for (const auto& c : cases) EXPECT_EQ(message_variables(parsed(c.text)), c.variables) << c.text;
}

}  // namespace
