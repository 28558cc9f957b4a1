// Right-to-left text against HarfBuzz's own hb-shape: every level run must be shaped in the
// direction of its bidi level, whatever the script of its characters says, so digits inside
// Arabic text keep their order and brackets in a right-to-left run are mirrored.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/bidi_runs.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/tests/shaping_oracles.h"

namespace vesk_text {
namespace {

using vesk_text_test::FaceFile;
using vesk_text_test::characters_of;
using vesk_text_test::face_at;
using vesk_text_test::fc_match;
using vesk_text_test::hb_shape_glyphs;

// Arabic-script digits sit at an even level inside right-to-left text; neutrals and brackets
// between Hebrew and numbers resolve to an odd one.
struct BidiCase {
  const char* what;
  const char* family;    // the face, found through fc-match
  const char* fallback;  // a configured fallback for what the face lacks; may be empty
  std::string text;
  // The text's characters in the order itemisation draws them, left to right, one per cluster.
  std::string visual;
};

const std::vector<BidiCase>& bidi_cases() {
  static const std::vector<BidiCase> cases = {
      {"Arabic-Indic digits in Arabic text", "Noto Sans Arabic", "Noto Sans", "كِتَابٌ ١٢٣", ""},
      {"Persian digits", "Noto Sans Arabic", "Noto Sans", "سعر ۱۲۳ تومان", ""},
      {"a date", "Noto Sans Arabic", "Noto Sans", "التاريخ ٢٠٢٦/١٢/٢٨", ""},
      {"brackets around a number in Hebrew text", "DejaVu Sans", "", "שלום (123) world", "world )123( םולש"},
      {"brackets between Hebrew words", "DejaVu Sans", "", "אב 12 (34) גד", "דג )34( 12 בא"},
      {"brackets at a run's edge, drawn by another face than its letters", "Noto Sans", "Noto Sans Hebrew",
       "(שלום) abc", "abc )םולש("},
  };
  return cases;
}

class BidiShaping : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto tools = vesk_text_test::oracles_installed();
    VESK_END_TEST_WITHOUT(tools);
  }
};

TEST_F(BidiShaping, EachLevelRunMatchesHbShapeInItsLevelsDirection) {
  for (const BidiCase& c : bidi_cases()) {
    const auto file = fc_match(c.family);
    ASSERT_TRUE(file) << file.error();
    const auto face = face_at(*file);
    ASSERT_TRUE(face) << face.error();
    std::vector<std::uint32_t> expected;
    for (const LevelRun& run : bidi_level_runs(c.text)) {
      const auto glyphs = hb_shape_glyphs(*file, c.text, run.start, run.end, run.right_to_left());
      ASSERT_TRUE(glyphs) << glyphs.error();
      expected.insert(expected.end(), glyphs->begin(), glyphs->end());
    }
    std::vector<std::uint32_t> shaped;
    for (const ShapedGlyph& glyph : shape_runs(*face, c.text, false)) shaped.push_back(glyph.glyph);
    EXPECT_EQ(shaped, expected) << c.what << ": " << c.text;
  }
}

// Itemisation splits a level run into segments by face; each segment keeps its level's direction
// and its context in the whole text.
TEST_F(BidiShaping, ItemisedSegmentsMatchHbShapeAndComeInVisualOrder) {
  for (const BidiCase& c : bidi_cases()) {
    const auto primary_file = fc_match(c.family);
    ASSERT_TRUE(primary_file) << primary_file.error();
    const auto primary = face_at(*primary_file);
    ASSERT_TRUE(primary) << primary.error();
    std::map<std::uint64_t, FaceFile> files{{primary->id, *primary_file}};
    FontStack stack = FontStack::make(FaceList{*primary});
    if (*c.fallback != '\0') {
      const auto fallback_file = fc_match(c.fallback);
      ASSERT_TRUE(fallback_file) << fallback_file.error();
      const auto fallback = face_at(*fallback_file);
      ASSERT_TRUE(fallback) << fallback.error();
      files.emplace(fallback->id, *fallback_file);
      stack.fallbacks = {{FaceList{*fallback}, kCjkNone}};
    }
    const auto runs = itemize_font_runs(stack, c.text, FontRequest{});
    ASSERT_TRUE(runs && !runs->empty()) << c.what;

    const std::vector<LevelRun> levels = bidi_level_runs(c.text);
    auto level_of = [&](std::size_t byte) {
      for (const LevelRun& level : levels) {
        if (byte >= level.start && byte < level.end) return level;
      }
      return LevelRun{};
    };
    std::set<std::size_t> boundaries{c.text.size()};
    for (const FontRun& run : *runs) boundaries.insert(run.cluster);

    std::string visual;
    for (std::size_t i = 0; i < runs->size();) {
      // A segment: the following glyphs of one face in one level run.
      const LevelRun level = level_of((*runs)[i].cluster);
      std::size_t end = i;
      std::size_t first = c.text.size();
      std::size_t last = 0;
      std::vector<std::uint32_t> glyphs;
      for (; end < runs->size() && (*runs)[end].face.id == (*runs)[i].face.id &&
             level_of((*runs)[end].cluster) == level;
           ++end) {
        first = std::min<std::size_t>(first, (*runs)[end].cluster);
        last = std::max<std::size_t>(last, (*runs)[end].cluster);
        glyphs.push_back((*runs)[end].glyph);
        if (end == i || (*runs)[end].cluster != (*runs)[end - 1].cluster) {
          const std::size_t next = *boundaries.upper_bound((*runs)[end].cluster);
          visual += c.text.substr((*runs)[end].cluster, next - (*runs)[end].cluster);
        }
      }
      const std::size_t segment_end = std::min(*boundaries.upper_bound(last), level.end);
      const std::string segment = c.text.substr(first, segment_end - first);
      auto file = files.find((*runs)[i].face.id);
      if (file == files.end()) {
        // A face of the system's fallback: the one fc-match names for the segment's characters.
        const auto named = fc_match(std::string(c.family) + ":charset=" + vesk_text_test::charset_of(characters_of(segment)));
        ASSERT_TRUE(named) << named.error();
        const auto face = face_at(*named);
        ASSERT_TRUE(face && face->id == (*runs)[i].face.id) << c.what << ": no known face draws \"" << segment << "\"";
        file = files.emplace(face->id, *named).first;
      }
      const auto expected = hb_shape_glyphs(file->second, c.text, first, segment_end, level.right_to_left());
      ASSERT_TRUE(expected) << expected.error();
      EXPECT_EQ(glyphs, *expected) << c.what << ": the segment \"" << segment << "\" in " << file->second.path;
      i = end;
    }
    if (!c.visual.empty()) {
      EXPECT_EQ(visual, c.visual) << c.what;
    }
  }
}

}  // namespace
}  // namespace vesk_text
