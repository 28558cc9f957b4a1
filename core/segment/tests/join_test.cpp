#include "core/segment/join.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/segment/cjk.h"

namespace murmel {
namespace {

struct JoinCase {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> pauses_ms;
  std::string out;
};

TEST(JoinSegmentTexts, JoinsWithCommasAfterShortPauses) {
  const JoinCase cases[] = {
      {{"Hello.", "World"}, {300}, "Hello, world"},
      {{"Hello.", "World"}, {900}, "Hello. World"},
      {{"Hello.", "World"}, {700}, "Hello. World"},  // exactly the sentence pause is long
      {{"Hello.", "World"}, {699}, "Hello, world"},
      {{"Hello.", "World"}, {}, "Hello. World"},     // no pause known: no comma
      {{"你好。", "世界"}, {300}, "你好，世界"},
      {{"你好。", "世界"}, {900}, "你好。世界"},
      {{"Wait...", "what"}, {100}, "Wait... what"},
      {{"OK.", "好的"}, {100}, "OK，好的"},   // the next text begins with a CJK character
      {{"好.", "Next"}, {100}, "好，next"},   // the shortened text ends with one
      {{"你好", "world"}, {100}, "你好world"},
      {{"Hello", "世界"}, {100}, "Hello世界"},
      // Only a capital that merely starts a word is lowered after the comma.
      {{"Hello.", "I agree"}, {300}, "Hello, I agree"},
      {{"Hello.", "USA"}, {300}, "Hello, USA"},
      {{"Hello.", "iPhone"}, {300}, "Hello, iPhone"},
      {{"Hello.", "Élan"}, {300}, "Hello, Élan"},
      // A question or exclamation keeps its capital; so does the last text its full stop.
      {{"Really?", "Yes"}, {100}, "Really? Yes"},
      {{"One.", "Two.", "Three."}, {100, 100}, "One, two, three."},
      {{"One.", "Two.", "Three."}, {100, 800}, "One, two. Three."},
      // Trimmed of white space, blanks skipped; pauses are looked up by segment, not by kept text.
      {{"  Hello. ", "\tWorld\n"}, {100}, "Hello, world"},
      {{"Hello.", "", "World"}, {900, 100}, "Hello. World"},
      {{"Hello.", " ", "World"}, {100, 900}, "Hello, world"},
      {{"", "  ", "ok"}, {}, "ok"},
      {{"\xE3\x80\x80", "\xC2\xA0"}, {}, ""},  // ideographic space, no-break space
      {{}, {}, ""},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(join_segment_texts(std::span<const std::string>(c.texts), c.pauses_ms, 700), c.out)
        << testing::PrintToString(c.texts);
  }
}

TEST(JoinSegmentTexts, MissingTextsCountAsEmpty) {
  const std::vector<std::optional<std::string>> texts = {"Hello.", std::nullopt, "World"};
  EXPECT_EQ(join_segment_texts(texts, std::vector<std::uint64_t>{100, 100}, 700), "Hello, world");
  EXPECT_EQ(join_segment_texts(std::vector<std::optional<std::string>>{std::nullopt}, {}, 700), "");
}

TEST(JoinSegmentTexts, SentencePauseComesFromTheCaller) {
  const std::vector<std::string> texts = {"Hello.", "World"};
  EXPECT_EQ(join_segment_texts(std::span<const std::string>(texts), std::vector<std::uint64_t>{900}, 1000),
            "Hello, world");
  EXPECT_EQ(join_segment_texts(std::span<const std::string>(texts), std::vector<std::uint64_t>{0}, 0),
            "Hello. World");
}

TEST(Cjk, Ranges) {
  struct Case {
    char32_t c;
    bool cjk;
    bool han;
  };
  for (const Case c : {Case{0x33FF, false, false}, Case{0x3400, true, true}, Case{0x4DBF, true, true},
                       Case{0x4DC0, false, false}, Case{0x4E00, true, true}, Case{0x9FFF, true, true},
                       Case{0xF8FF, false, false}, Case{0xF900, true, true}, Case{0xFAFF, true, true},
                       Case{0xFB00, false, false}, Case{0x1FFFF, false, false}, Case{0x20000, true, true},
                       Case{0x3134F, true, true}, Case{0x31350, false, false}, Case{0x303F, false, false},
                       Case{0x3040, true, false}, Case{0x30FF, true, false}, Case{0x3100, false, false},
                       Case{0xABFF, false, false}, Case{0xAC00, true, false}, Case{0xD7AF, true, false},
                       Case{0xD7B0, false, false}, Case{U'，', false, false}, Case{U'A', false, false}}) {
    EXPECT_EQ(is_cjk(c.c), c.cjk) << std::hex << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(is_han(c.c), c.han) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace murmel
