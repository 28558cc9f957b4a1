// Scripts that neither the primary faces nor the fallback chain cover are drawn with the face
// fontconfig names for their characters, the same face fc-match picks, instead of boxes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/system_fallback_faces.h"
#include "framework/text/fonts/tests/shaping_oracles.h"
#include "framework/text/unicode/grapheme.h"

namespace vesk_text {
namespace {

using vesk_text_test::characters_of;
using vesk_text_test::face_at;
using vesk_text_test::fc_match;

struct ScriptCase {
  const char* what;
  std::string text;
  std::size_t script_start;  // where the words of the script under test begin
};

const std::vector<ScriptCase>& script_cases() {
  static const std::vector<ScriptCase> cases = {
      {"Devanagari after a price", "Price: ₹100 नमस्ते", 14},
      {"Thai", "สวัสดี", 0},
      {"Hebrew", "שלום", 0},
      {"Tamil", "வணக்கம்", 0},
      {"Georgian", "გამარჯობა", 0},
      {"Ethiopic", "ሰላም", 0},
  };
  return cases;
}

class SystemFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto tools = vesk_text_test::oracles_installed();
    VESK_END_TEST_WITHOUT(tools);
    const auto file = fc_match("Noto Sans");
    ASSERT_TRUE(file) << file.error();
    const auto face = face_at(*file);
    ASSERT_TRUE(face) << face.error();
    stack_ = FontStack::make(FaceList{*face});
  }

  FontStack stack_ = FontStack::make_default();
};

TEST_F(SystemFallback, EachClusterTakesTheFaceFcMatchNamesForItsCharacters) {
  for (const ScriptCase& c : script_cases()) {
    const auto runs = itemize_font_runs(stack_, c.text, FontRequest{});
    ASSERT_TRUE(runs && !runs->empty()) << c.what;
    // The face fc-match picks for each cluster of the script, by the cluster's byte offset.
    std::map<std::size_t, std::uint64_t> expected;
    const std::string_view words = std::string_view(c.text).substr(c.script_start);
    std::vector<std::pair<std::size_t, std::size_t>> clusters;
    for_each_grapheme(words, [&](std::size_t start, std::size_t end) { clusters.emplace_back(start, end); });
    for (const auto& [start, end] : clusters) {
      const auto named = fc_match("Noto Sans:charset=" +
                                  vesk_text_test::charset_of(characters_of(words.substr(start, end - start))));
      ASSERT_TRUE(named) << named.error();
      const auto face = face_at(*named);
      ASSERT_TRUE(face) << face.error();
      expected[c.script_start + start] = face->id;
    }
    std::set<std::size_t> checked;
    for (const FontRun& run : *runs) {
      EXPECT_NE(run.glyph, 0u) << c.what << ": a box at byte " << run.cluster;
      if (const auto found = expected.find(run.cluster); found != expected.end()) {
        EXPECT_EQ(run.face.id, found->second) << c.what << ": the cluster at byte " << run.cluster;
        checked.insert(run.cluster);
      }
    }
    EXPECT_EQ(checked.size(), expected.size()) << c.what << ": every cluster has a glyph";
  }
}

// A frame lays out the same text again, with a copy of the stack: fontconfig is not asked again,
// and measurement sees the faces painting draws with.
TEST_F(SystemFallback, ALaterLayoutAsksFontconfigNothing) {
  std::vector<std::vector<FontRun>> first;
  for (const ScriptCase& c : script_cases()) first.push_back(*itemize_font_runs(stack_, c.text, FontRequest{}));
  const std::size_t asked = system_fallback_queries();
  const FontStack frame_copy = stack_;
  for (std::size_t i = 0; i < script_cases().size(); ++i) {
    const ScriptCase& c = script_cases()[i];
    const auto again = itemize_font_runs(frame_copy, c.text, FontRequest{});
    ASSERT_TRUE(again && again->size() == first[i].size()) << c.what;
    std::int64_t advances = 0;
    for (std::size_t g = 0; g < again->size(); ++g) {
      EXPECT_EQ((*again)[g].face.id, first[i][g].face.id) << c.what;
      EXPECT_EQ((*again)[g].glyph, first[i][g].glyph) << c.what;
      advances += (*again)[g].x_advance;
    }
    EXPECT_GT(advances, 0) << c.what;
  }
  EXPECT_EQ(system_fallback_queries(), asked);
}

// Without the system faces a stack keeps to what it was given: nothing is asked of fontconfig.
TEST_F(SystemFallback, AStackWithoutSystemFacesDrawsBoxes) {
  FontStack own = stack_;
  own.system_ui_fallback = false;
  const std::size_t asked = system_fallback_queries();
  const auto runs = itemize_font_runs(own, "ሰላም", FontRequest{});
  ASSERT_TRUE(runs && !runs->empty());
  for (const FontRun& run : *runs) EXPECT_EQ(run.glyph, 0u);
  EXPECT_EQ(system_fallback_queries(), asked);
}

}  // namespace
}  // namespace vesk_text
