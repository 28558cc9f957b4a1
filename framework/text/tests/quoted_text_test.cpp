#include "framework/text/quoted_text.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/text/font_family.h"

namespace {

using vesk_text::quoted_text;

TEST(QuotedText, EscapesWhatAReaderCannotSee) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"card", R"("card")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x7f", R"("\u{7f}")"},
      {"\u0301e", R"("\u{301}e")"},                 // a combining mark at the very start
      {"e\u0301", "\"e\u0301\""},                   // inside a word, as is
      {"Grüße, 日本語 😀", "\"Grüße, 日本語 😀\""},  // printable non-ASCII text, as is
      {"a\u200bb", R"("a\u{200b}b")"},              // a format character (Cf)
      {"a\u00a0b", R"("a\u{a0}b")"},                // a space separator other than U+0020
      {"\u2028", R"("\u{2028}")"},                  // the line separator
      {"\ue000", R"("\u{e000}")"},                  // private use
      {"a\xff" "b", "\"a\ufffdb\""},                      // not UTF-8: read as U+FFFD, which is printable
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.expected) << c.text;
}

TEST(FontFamilyTextForm, ListsEveryFamilyWithItsKind) {
  using vesk_text::FontFamily;
  const vesk_text::FontFamilyList list{{
      FontFamily{FontFamily::Alias{"Inter"}},
      FontFamily{FontFamily::Installed{"DejaVu \"Sans\""}},
      FontFamily{FontFamily::Generic{vesk_text::GenericFamily::UiMonospace}},
  }};
  std::string out;
  vesk_text::text_form(list, out);
  EXPECT_EQ(out, R"(FontFamilyList([Alias("Inter"), Installed("DejaVu \"Sans\""), Generic(UiMonospace)]))");
  EXPECT_EQ(vesk_text::generic_family_name(vesk_text::GenericFamily::BlinkMacSystemFont), "BlinkMacSystemFont");
  EXPECT_NE(list, (vesk_text::FontFamilyList{{FontFamily{FontFamily::Installed{"Inter"}}}}));
}

}  // namespace
