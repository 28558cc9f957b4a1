#include "framework/text/fonts/grouped_shaping.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/tests/installed_face_list.h"

namespace vesk_text {
namespace {

const std::filesystem::path kNotoSansArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Sans for the text, with colour emoji, CJK, Hebrew and Arabic fallbacks; or why there is none.
std::expected<FontStack, std::string> mixed_script_stack() {
  const std::filesystem::path paths[] = {vesk_text_test::kNotoSans, vesk_text_test::kNotoColorEmoji,
                                         vesk_text_test::kNotoSansCjk, vesk_text_test::kNotoSansHebrew, kNotoSansArabic};
  std::vector<FaceList> lists;
  for (const auto& path : paths) {
    auto faces = vesk_text_test::installed_first_face_list(path);
    if (!faces) return std::unexpected(faces.error());
    lists.push_back(std::move(*faces));
  }
  FontStack stack = FontStack::make(lists[0]);
  for (std::size_t i = 1; i < lists.size(); ++i) stack.fallbacks.push_back({lists[i], kCjkNone});
  return stack;
}

// The same faces, glyphs, advances, offsets and clusters in the same order.
void expect_same_runs(const std::vector<FontRun>& shared, const std::vector<FontRun>& alone, const char* what) {
  ASSERT_EQ(shared.size(), alone.size()) << what;
  for (std::size_t i = 0; i < shared.size(); ++i) {
    const FontRun& a = shared[i];
    const FontRun& b = alone[i];
    EXPECT_EQ(face_key(a.face), face_key(b.face)) << what << ", glyph " << i;
    EXPECT_EQ(a.glyph, b.glyph) << what << ", glyph " << i;
    EXPECT_EQ(a.x_advance, b.x_advance) << what << ", glyph " << i;
    EXPECT_EQ(a.x_offset, b.x_offset) << what << ", glyph " << i;
    EXPECT_EQ(a.y_offset, b.y_offset) << what << ", glyph " << i;
    EXPECT_EQ(a.cluster, b.cluster) << what << ", glyph " << i;
  }
}

// Shared shapings must give, glyph for glyph, what shaping every segment alone gives. Each text
// has a face that fills most of the spans between its segments, so that its segments are cut out
// of one shaping, next to what could reach across a cut: kerning pairs, ligatures, Arabic joining,
// marks, digits. In every text some segments are cut out of a shared shaping.
TEST(GroupedShaping, SharedShapingsEqualShapingEachSegmentAlone) {
  const auto started = mixed_script_stack();
  VESK_END_TEST_WITHOUT(started);
  const FontStack& stack = *started;

  struct Case {
    const char* what;
    std::string text;
    bool tabular;
  };
  const Case cases[] = {
      {"emoji between Latin words", repeated("Meet at noon \U0001F600 bring cake \U0001F382 and tea \u2615\uFE0F. ", 6),
       false},
      {"emoji inside kerning pairs and ligatures", repeated("AV\U0001F600VA Ty\U0001F382To office\U0001F600fi ffl", 5),
       false},
      {"emoji sequences and flags", repeated("family \U0001F468\u200D\U0001F469\u200D\U0001F467 flag \U0001F1EB\U0001F1F7 ok "
                                             "thumbs \U0001F44D\U0001F3FD done, ", 4),
       false},
      {"digits beside emoji, tabular", repeated("Total 1,234.50 \U0001F4B0 then 987 and 10 \U0001F600 11 ", 5), true},
      {"digits beside emoji, proportional", repeated("Total 1,234.50 \U0001F4B0 then 987 and 10 \U0001F600 11 ", 5),
       false},
      {"Arabic words inside Latin", repeated("Read \u0633\u0644\u0627\u0645 and more of this text, then "
                                             "\u0645\u0631\u062D\u0628\u0627 again here. ", 5),
       false},
      {"an emoji inside an Arabic word", repeated("\u0633\u0644\u0627\U0001F600\u0645 \u0645\u0631\u062D\u0628\u0627 "
                                                  "\u0628\u0643\u0645 \u0639\u0644\u064A\u0643\u0645 ", 5),
       false},
      {"Arabic with Latin words and digits", repeated("\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
                                                      "Hello 123 \u0645\u0631\u062D\u0628\u0627 ", 5),
       false},
      {"Hebrew with Latin words", repeated("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD with Latin words \u05D1\u05D9\u05EA. ", 5),
       false},
      {"Hebrew points beside Latin", repeated("\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD AVA \u05D1\u05BC\u05B7\u05D9\u05EA ", 5),
       false},
      {"Latin with Hebrew words", repeated("The word \u05E9\u05DC\u05D5\u05DD means peace in this long sentence. ", 5),
       false},
      {"CJK with Latin words", repeated("\u4ECA\u5929\u7684\u5929\u6C14 Tokyo \u5F88\u597D\uFF0C\u6211\u4EEC AV "
                                        "\u53BB\u516C\u56ED\u6563\u6B65\u3002", 5),
       false},
      {"combining marks and emoji", repeated("cafe\u0301 \U0001F600 nai\u0308ve \U0001F382 re\u0301sume\u0301 ", 5), false},
      {"Latin letters either side of Hebrew ones", repeated("f\u05D0i f\u05D1fi AV\u05D2VA T\u05D3o ", 6), false},
      {"Hebrew with digits and Latin", repeated("\u05DE\u05D7\u05D9\u05E8 120 \u05E9\u05F4\u05D7 AV 3.5% "
                                                "\u05D5\u05E2\u05D5\u05D3 ", 5),
       true},
      {"keycaps, marks on emoji and skin tones", repeated("1\uFE0F\u20E3 a\u0301\U0001F600\u0301b # "
                                                          "\U0001F44D\U0001F3FB x ", 6),
       false},
      {"Arabic joined across an emoji by tatweels", repeated("\u0644\u0640\U0001F600\u0640\u0627 "
                                                            "\u0628\u0640\U0001F382\u0640\u0645 ", 6),
       false},
  };
  for (const Case& c : cases) {
    FontRequest request;
    request.tabular = c.tabular ? 1 : 0;
    SegmentShapingStats stats;
    const auto shared = itemize_font_runs(stack, c.text, request, stats);
    // Equal glyphs alone would pass with nothing ever cut out of a shared shaping.
    EXPECT_GE(stats.shared_shapings, 1u) << c.what;
    EXPECT_GE(stats.segments_taken, 2u) << c.what;
    const auto alone = itemize_font_runs_segment_by_segment(stack, c.text, request);
    ASSERT_TRUE(shared && alone) << c.what;
    expect_same_runs(*shared, *alone, c.what);
  }
}

// A span or segment met again with the same text around it, as far as the shaper reads, is
// copied rather than shaped, and the copy is what shaping it there gives; one with other
// surroundings, at the text's edge, or in a window that is not valid UTF-8 is shaped anew.
TEST(GroupedShaping, PiecesRepeatedInTheSameSurroundingsEqualShapingThemThere) {
  const auto started = mixed_script_stack();
  VESK_END_TEST_WITHOUT(started);
  const FontStack& stack = *started;

  struct Case {
    const char* what;
    std::string text;
    bool tabular;
    bool copies;  // whether some piece is copied
  };
  const Case cases[] = {
      {"Hebrew with Latin words",
       repeated("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD with Latin words \u05D1\u05D9\u05EA. ", 5),
       false, true},
      {"emoji after the same words", repeated("Meet at noon \U0001F600 bring cake and tea ", 5), false, true},
      {"Arabic joined across emoji", repeated("\u0644\u0640\U0001F600\u0640\u0627 \u0628\u0640\U0001F382\u0640\u0645 ", 6),
       false, true},
      {"digits beside emoji, tabular", repeated("Total 1,234.50 \U0001F4B0 then 987 ", 5), true, true},
      {"an Arabic letter joined to a joiner before it, and alone",
       repeated("\U0001F600\u200D\u0628 some words here \u0628 more words there ", 3), false, true},
      {"one emoji in other words each time", "one \U0001F600 two six \U0001F600 ten", false, false},
      {"at the text's start and then inside it", "\U0001F600 ab \U0001F600 ab", false, false},
      {"invalid bytes beside each repeat", repeated("\u05E9\u05DC\u05D5\u05DD \xFF abc \u05D1\u05D9\u05EA \xFE ", 5),
       false, false},
  };
  for (const Case& c : cases) {
    FontRequest request;
    request.tabular = c.tabular ? 1 : 0;
    SegmentShapingStats stats;
    const auto copied = itemize_font_runs(stack, c.text, request, stats);
    EXPECT_EQ(stats.pieces_repeated > 0, c.copies) << c.what;
    const auto alone = itemize_font_runs_segment_by_segment(stack, c.text, request);
    ASSERT_TRUE(copied && alone) << c.what;
    expect_same_runs(*copied, *alone, c.what);
  }
}

// HarfBuzz keeps a left-to-right run of a right-to-left script in its order where the run holds a
// digit or a regional indicator and no letter, and reverses its graphemes otherwise; it reads that
// off the whole run. In each text two segments of one face are set left to right in Hebrew or
// Arabic script, with text of another face between them, and the span they share reads otherwise
// than one of them alone: a mark on a comma, an ellipsis, a joiner or a flag would come before its
// base where alone it comes after. Where both read as their span does, both are still cut out of it.
TEST(GroupedShaping, SegmentsReadingOtherDirectionsThanTheirSpanEqualShapingThemAlone) {
  const auto started = mixed_script_stack();
  VESK_END_TEST_WITHOUT(started);
  const FontStack& stack = *started;

  struct Case {
    const char* what;
    std::string text;
    bool tabular;
    std::size_t taken;  // segments cut out of a shared shaping, at least
  };
  const Case cases[] = {
      {"digits after a pointed ellipsis", "\u2026\u05B812\u05B8", false, 0},
      {"a pointed digit, then a pointed comma", "3\u05C1\u2026,\u05BC", false, 0},
      {"the same, tabular", "3\u05C1\u2026,\u05BC", true, 0},
      {"an Arabic digit and joiner, then a CJK letter", "\u05DC\u0661\u200D\u5929\u0661", false, 0},
      {"an Arabic digit and vowel, then a Hebrew letter", "\u0661\u064E\u05D5\u0661", false, 0},
      {"a pointed regional indicator, then a Hebrew letter", "\U0001F1F7\u05B8\u05D5\U0001F1F7\u05BC", false, 0},
      {"a keycap mark, then a flag half", "\u20E3\u05C1,\U0001F44D\U0001F1F7\u05B8", false, 0},
      {"pointed digits either side of an emoji", "1\u05B8 \U0001F600 2\u05B8", false, 2},
  };
  for (const Case& c : cases) {
    FontRequest request;
    request.tabular = c.tabular ? 1 : 0;
    SegmentShapingStats stats;
    const auto shared = itemize_font_runs(stack, c.text, request, stats);
    EXPECT_GE(stats.segments_taken, c.taken) << c.what;
    const auto alone = itemize_font_runs_segment_by_segment(stack, c.text, request);
    ASSERT_TRUE(shared && alone) << c.what;
    expect_same_runs(*shared, *alone, c.what);
  }
}

}  // namespace
}  // namespace vesk_text
