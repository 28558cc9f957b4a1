/*
 * Compares case mapping with fixed results, for whole strings and for single characters, mostly
 * where the length changes or the neighbours matter.
 */
#include "framework/text/case_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk_text {
namespace {

TEST(CaseMapping, FullMappingsOfTheRootLocale) {
  struct Case {
    const char* what;
    std::string text;
    std::string upper;
    std::string lower;
  };
  // Sigma depends on its place: it becomes U+03C3 inside a word and U+03C2 at its end. U+0130
  // becomes two characters in lower case, i and a combining dot.
  const Case cases[] = {
      {"ASCII", "Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
      {"sharp s grows to two letters", "stra\u00DFe", "STRASSE", "stra\u00DFe"},
      {"final sigma at a word end only", "\u03A3\u039F\u03A3 \u039F\u0394\u039F\u03A3",
       "\u03A3\u039F\u03A3 \u039F\u0394\u039F\u03A3", "\u03C3\u03BF\u03C2 \u03BF\u03B4\u03BF\u03C2"},
      {"no Turkish dotless i in the root locale", "I\u0130", "I\u0130", "ii\u0307"},
      {"the empty text", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upper_case(c.text), c.upper) << c.what;
    EXPECT_EQ(lower_case(c.text), c.lower) << c.what;
  }
}

TEST(CaseMapping, OneCharacterTakesOneToThree) {
  struct Case {
    char32_t c;
    std::string upper;
  };
  const Case cases[] = {
      {U'a', "A"}, {U'1', "1"}, {U'\u00DF', "SS"}, {U'\u0390', "\u0399\u0308\u0301"}, {U'\u4E00', "\u4E00"},
  };
  for (const Case& c : cases) {
    // The leading x shows that the mapping is appended and does not replace what the string holds.
    std::string out = "x";
    append_upper_case(out, c.c);
    EXPECT_EQ(out, "x" + c.upper) << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace vesk_text
