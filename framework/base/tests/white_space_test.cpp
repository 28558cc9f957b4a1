#include "framework/base/white_space.h"

#include <gtest/gtest.h>

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceButNeverIntoInvalidBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\n\r\v\f", ""},
      {"  hello world  ", "hello world"},
      {"\xE3\x80\x80\xE4\xBD\xA0\xE5\xA5\xBD\xE3\x80\x80", "\xE4\xBD\xA0\xE5\xA5\xBD"},  // U+3000 around 你好
      {"\xC2\xA0x\xE2\x80\xAF", "x"},                                                  // U+00A0, U+202F
      {"\xC2\x85" "a\xE2\x80\xA8", "a"},                                               // U+0085, U+2028
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},  // U+200B is not White_Space
      {" \xFF ", "\xFF"},                        // a stray byte stays, and so does nothing around it
      {"a \x80", "a \x80"},                      // a lone continuation byte at the end stops the trim
  };
  for (const auto& c : cases) EXPECT_EQ(vesk::trim_white_space(c.in), c.out) << c.in;
  EXPECT_TRUE(vesk::is_white_space(U'\u1680'));
  EXPECT_FALSE(vesk::is_white_space(U'\uFEFF'));
}
