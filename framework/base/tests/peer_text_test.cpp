/*
 * Checks the helpers for text that comes from the other side of a connection: one makes it a
 * single bounded line fit for a log, two encode text for forms and URLs, and one tells whether a
 * text repeats a secret, plain or encoded.
 */
#include "framework/base/peer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

TEST(PeerText, OneLineWithoutControlCharactersAndCutOnACharacter) {
  struct Case {
    const char* name;
    std::string in;
    std::size_t max_chars;
    std::string out;
  };
  // Line breaks and tabs become one space each, so a CR LF pair leaves two; other controls and
  // invalid bytes become U+FFFD. The explicit length 14 counts bytes, with U+009B taking two, and
  // keeps the zero byte in the input.
  const Case cases[] = {
      {"plain", "rate_limited", 300, "rate_limited"},
      {"a forged log line", "x\n1767225600.000 PANIC in thread main\r\nend", 300,
       "x 1767225600.000 PANIC in thread main  end"},
      {"tab and unicode line breaks", "a\tb\u2028c\u2029d\u0085e", 300, "a b c d e"},
      {"other controls", std::string("a\0b\x1b[31mc\x7f" "d\u009be", 14), 300,
       "a\uFFFDb\uFFFD[31mc\uFFFDd\uFFFDe"},
      {"invalid UTF-8", "caf\xC3", 300, "caf\uFFFD"},
      {"exactly the bound", "abcde", 5, "abcde"},
      {"one more than the bound", "abcdef", 5, "abcde\u2026"},
      {"cut between characters, not bytes", "h\u00e9\u4f60\U0001F600z", 4, "h\u00e9\u4f60\U0001F600\u2026"},
      {"empty", "", 300, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bound counts characters, and the ellipsis comes on top of it: "abcdef" with a bound of 5
    // gives five letters and U+2026.
    EXPECT_EQ(peer_text(c.in, c.max_chars), c.out);
  }
  // A huge text costs the bound, whatever its size.
  EXPECT_EQ(peer_text(std::string(8 << 20, 'c')), std::string(PEER_TEXT_MAX_CHARS, 'c') + "\u2026");
}

TEST(PeerText, EncodingsOfAFormAndOfAUrlComponent) {
  // The two encodings differ in three characters: a form turns a space into + and escapes ~ but
  // keeps *, while percent encoding gives %20, keeps ~ and escapes *.
  EXPECT_EQ(form_url_encode("rt/Secret+Value== a~*-._"), "rt%2FSecret%2BValue%3D%3D+a%7E*-._");
  EXPECT_EQ(percent_encode("rt/Secret+Value== a~*-._"), "rt%2FSecret%2BValue%3D%3D%20a~%2A-._");
  EXPECT_EQ(form_url_encode("\xC3\xA9"), "%C3%A9");
}

TEST(PeerText, ASecretIsFoundInEveryFormARequestCarriedIt) {
  const std::string secret = "rt/Secret+Value==";
  // The fourth text is lower case throughout, letters as well as hex digits, and must still match.
  for (const char* echo : {"rt/Secret+Value==", "Bearer rt/Secret+Value==", "refresh_token=rt%2FSecret%2BValue%3D%3D",
                           "rt%2fsecret%2bvalue%3d%3d", "token: rt%2FSecret%2BValue%3D%3D&x=1"}) {
    EXPECT_TRUE(repeats_secret(echo, secret)) << echo;
  }
  // Near misses: one = short, or with the separators replaced by spaces.
  for (const char* echo : {"rt/Secret+Value=", "rt Secret Value", "unknown", ""}) {
    EXPECT_FALSE(repeats_secret(echo, secret)) << echo;
  }
  // A secret whose forms are all the same, and the empty secret.
  EXPECT_TRUE(repeats_secret("xx id-1 xx", "id-1"));
  // The empty string occurs in every text, so without its own rule an empty secret would always be
  // found.
  EXPECT_FALSE(repeats_secret("anything", ""));
}

}  // namespace
}  // namespace vesk
