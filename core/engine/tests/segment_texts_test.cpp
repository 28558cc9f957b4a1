/*
 * Checks how segment texts become one text and how the engine label and dictation header are put
 * together.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_label.h"
#include "core/engine/segment_texts.h"

namespace murmel {
namespace {

// Parts are trimmed, U+3000 included, and blank ones dropped. A space goes in only where neither
// neighbour is a CJK character or full-width mark.
TEST(JoinSpaced, Table) {
  const struct {
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {{"hello", "world"}, "hello world"},
      {{"  hello ", "\tworld\n"}, "hello world"},
      {{"你好", "world"}, "你好world"},
      {{"hello", "世界"}, "hello世界"},
      {{"好。", "Next"}, "好。Next"},
      {{"wait，", "more"}, "wait，more"},
      {{"one", "   ", "", "two"}, "one two"},
      {{"こんにちは", "안녕"}, "こんにちは안녕"},
      {{"end.", "Next"}, "end. Next"},
      {{"\u3000全角\u3000", "x"}, "全角x"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(join_spaced(c.in), c.out);
}

TEST(LeadingSegmentText, StopsAtTheFirstSegmentWithoutText) {
  SegmentTexts texts;
  EXPECT_EQ(leading_segment_text(texts), "");
  for (int i = 0; i < 3; ++i) texts.add();
  // The last slot is filled first: "three" stays hidden until slots 0 and 1 have text too.
  texts.set(2, "three");
  EXPECT_EQ(leading_segment_text(texts), "");
  texts.set(0, "one");
  EXPECT_EQ(leading_segment_text(texts), "one");
  texts.set(1, "two");
  EXPECT_EQ(leading_segment_text(texts), "one two three");
}

TEST(EngineLabel, HexNanosThenHexPid) {
  EXPECT_EQ(engine_label(0x1234, 0xabc), "1234abc");
  // 2^100 does not fit in 64 bits, so a narrower conversion would lose the leading 1.
  const unsigned __int128 big = (static_cast<unsigned __int128>(0x1) << 100) + 0xf;
  EXPECT_EQ(engine_label(big, 1), "1000000000000000000000000f1");
  EXPECT_EQ(dictation_header("17f0a", 42), "17f0a-42");
  const std::string fresh = fresh_engine_label();
  EXPECT_GT(fresh.size(), 16u);
  EXPECT_EQ(fresh.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace murmel
