/*
 * Checks decoding, validation and cutting of UTF-8 text. Lossy decoding and the search for the
 * first invalid sequence follow one rule: the longest start of a character that cannot be
 * completed counts as one error, and a byte that can start nothing counts alone.
 */
#include "framework/base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  // Literals such as "a\xFF" "b" are split because b is a hex digit and would otherwise become
  // part of the escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                       // truncated 3-byte sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte replaced
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vesk::utf8_lossy(c.in), c.out) << c.in;
    // Whatever the input, the result must itself be valid UTF-8.
    EXPECT_TRUE(vesk::is_valid_utf8(vesk::utf8_lossy(c.in)));
  }
}

TEST(Utf8, CutsAtCharactersNotBytes) {
  // Ten characters in 18 bytes, with characters of one, two, three and four bytes.
  const std::string text = "h\xC3\xA9llo \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80";  // "héllo 你好 😀"
  EXPECT_EQ(vesk::char_count(text), 10u);
  EXPECT_EQ(vesk::truncate_chars(text, 2), "h\xC3\xA9");
  EXPECT_EQ(vesk::truncate_chars(text, 7), "h\xC3\xA9llo \xE4\xBD\xA0");
  EXPECT_EQ(vesk::truncate_chars(text, 100), text);
  // The second byte would fall inside the two-byte é, so the cut moves back to after the h.
  EXPECT_EQ(vesk::truncate_utf8_bytes(text, 2), "h");
  // Byte 1 is where é starts; reading it moves the position by its two bytes to 3.
  std::size_t pos = 1;
  EXPECT_EQ(vesk::next_char(text, pos), U'\u00E9');
  EXPECT_EQ(pos, 3u);
  std::string out;
  vesk::append_utf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

TEST(Utf8, FirstInvalidSequenceFollowsTheReplacementRule) {
  const struct {
    std::string in;
    // The error holds the start index and the number of bad bytes; no number means that the text
    // ended inside a character that more bytes could complete.
    std::optional<vesk::Utf8Error> error;
    std::string text;
  } cases[] = {
      {"caf\xC3\xA9", std::nullopt, ""},
      {"ab\xFF" "c", vesk::Utf8Error{2, 1}, "invalid utf-8 sequence of 1 bytes from index 2"},
      // A valid start then a byte that cannot continue it: the maximal subpart is the start.
      {"x\xE2\x82" "y", vesk::Utf8Error{1, 2}, "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xED\xA0\x80", vesk::Utf8Error{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},
      // The text ends where more bytes could still finish the character.
      {"ok\xF0\x9F\x98", vesk::Utf8Error{2, std::nullopt}, "incomplete utf-8 byte sequence from index 2"},
  };
  for (const auto& c : cases) {
    const auto error = vesk::first_invalid_utf8(c.in);
    EXPECT_EQ(error, c.error) << c.in;
    // Validation and the search must agree on every row.
    EXPECT_EQ(vesk::is_valid_utf8(c.in), !c.error.has_value());
    if (error) {
      EXPECT_EQ(vesk::to_string(*error), c.text);
    }
  }
}
