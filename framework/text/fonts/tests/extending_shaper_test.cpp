#include "framework/text/fonts/extending_shaper.h"

#include <gtest/gtest.h>

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/tests/installed_face_list.h"
#include "framework/text/fonts/text_width.h"

namespace vesk_text {
namespace extending_shaper_test {

// The first face of each font in turn, or why the first of them that is missing could not load.
template <std::size_t N>
std::expected<std::array<FaceList, N>, std::string> installed_first_faces(
    const std::filesystem::path (&paths)[N]) {
  std::array<FaceList, N> lists;
  for (std::size_t i = 0; i < N; ++i) {
    auto faces = vesk_text_test::installed_first_face_list(paths[i]);
    if (!faces) return std::unexpected(std::move(faces.error()));
    lists[i] = std::move(*faces);
  }
  return lists;
}

std::vector<ShapedGlyph> shaped_extending(const LoadedFace& face, std::string_view text, bool tabular) {
  std::vector<ShapedGlyph> out;
  shape_extending(face, shaping_font(face), text, tabular,
                  [&](std::span<const ShapedGlyph> glyphs) { out.assign(glyphs.begin(), glyphs.end()); });
  return out;
}

// Every code point boundary of the text in turn, as a line breaker's candidates grow, then the
// text again and a shorter one: each must shape exactly as the whole text shaped alone.
void expect_growing_prefixes_shape_whole(const LoadedFace& face, std::string_view text, bool tabular) {
  std::vector<std::size_t> ends;
  for (std::size_t pos = 0; pos < text.size();) {
    vesk::next_char(text, pos);
    ends.push_back(pos);
  }
  ends.push_back(text.size());
  ends.push_back(ends.size() > 2 ? ends[ends.size() / 2] : text.size());
  for (const std::size_t end : ends) {
    const std::string_view prefix = text.substr(0, end);
    EXPECT_EQ(shaped_extending(face, prefix, tabular), shape_level_run(face, prefix, 0, prefix.size(), false, tabular))
        << "prefix \"" << prefix << "\"";
  }
}

TEST(ExtendingShaper, GrowingTextsShapeAsTheWholeText) {
  // Inter's contextual alternates look several characters ahead, so a cut just before the last
  // cluster of a text is not always safe.
  const auto faces = installed_first_faces({vesk_text_test::kNotoSans, vesk_text_test::kDejaVuSans,
                                            vesk_text_test::kNotoSansCjk, vesk_text_test::kInterVariable});
  VESK_END_TEST_WITHOUT(faces);
  const auto& [noto, dejavu, cjk, inter] = *faces;
  struct Case {
    const FaceList* faces;
    std::string text;
    bool tabular;
  };
  // Ligatures, kerning pairs and marks fall across every cut as the text grows.
  const Case cases[] = {
      {&noto, "Office affinity: AVAV To Ty Wa, fjord ffl 1,230.45 e\u0301e\u0300 A\u030A", false},
      {&dejavu, "ffi fl AV To \"quoted\" Yo. LT P. 0123456789 \u00C5ngstr\u00F6m", false},
      {&dejavu, "Price 1,011.11 and 7/8 of 1999", true},
      {&inter, "a-->b <-- x ==> 1x2 <=> :: --- |> <!-- ->> 3x4 12:30 (A) [B] \u2192 -> =>", false},
      {&cjk, "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u300C\u6211\u4EEC\u300D\u3002", false},
  };
  for (const Case& c : cases) {
    reset_extending_shaper();
    expect_growing_prefixes_shape_whole(c.faces->front(), c.text, c.tabular);
    const ExtendingShaperCounts counts = extending_shaper_counts();
    EXPECT_GT(counts.shaped_extended, 0u) << c.text;
    EXPECT_GE(counts.repeated, 1u) << c.text;
    EXPECT_GE(counts.remembered, 1u) << c.text;  // the shorter text shaped earlier
  }
}

TEST(ExtendingShaper, AnotherFaceOrFigureSettingShapesAfresh) {
  const auto faces = installed_first_faces({vesk_text_test::kNotoSans, vesk_text_test::kDejaVuSans});
  VESK_END_TEST_WITHOUT(faces);
  const auto& [noto, dejavu] = *faces;
  reset_extending_shaper();
  const LoadedFace& a = noto.front();
  LoadedFace bold = a;
  bold.embolden = 20;
  EXPECT_EQ(shaped_extending(a, "Wave 10", false), shape_level_run(a, "Wave 10", 0, 7, false, false));
  EXPECT_EQ(shaped_extending(dejavu.front(), "Wave 101", false), shape_level_run(dejavu.front(), "Wave 101", 0, 8, false, false));
  EXPECT_EQ(shaped_extending(dejavu.front(), "Wave 1011", true), shape_level_run(dejavu.front(), "Wave 1011", 0, 9, false, true));
  EXPECT_EQ(shaped_extending(bold, "Wave 10111", true), shape_level_run(bold, "Wave 10111", 0, 10, false, true));
  EXPECT_EQ(extending_shaper_counts().shaped_extended, 0u);
}

// Widths through a stack, as the line breaker asks for them, against the runs of itemising the
// same text: the kept verdicts of one call must never leak into a call for another stack,
// request or a text whose clusters choose other faces.
TEST(ExtendingShaper, MeasuredWidthsMatchItemisedRuns) {
  const auto faces = installed_first_faces({vesk_text_test::kNotoSans, vesk_text_test::kDejaVuSans,
                                            vesk_text_test::kNotoSansCjk, vesk_text_test::kNotoSansHebrew});
  VESK_END_TEST_WITHOUT(faces);
  const auto& [noto, dejavu, cjk, hebrew] = *faces;
  FontStack latin = FontStack::make_default();
  latin.primary_faces = noto;
  FontStack with_fallbacks = latin;
  with_fallbacks.fallbacks = {{cjk, kCjkNone}, {hebrew, kCjkNone}};
  FontStack other_primary = with_fallbacks;
  other_primary.primary_faces = dejavu;

  const auto itemised_width = [](const FontStack& stack, std::string_view text, const FontRequest& request) {
    float width = 0;
    // Held here: a range-for over the expected's value would outlive the expected itself.
    const auto runs = itemize_font_runs(stack, text, request);
    for (const FontRun& run : runs.value()) {
      width += (static_cast<float>(run.x_advance) * request.size) / static_cast<float>(run.face.units_per_em);
    }
    return width;
  };
  FontRequest body;
  body.size = 16;
  FontRequest tabular = body;
  tabular.tabular = 1;
  struct Step {
    const FontStack* stack;
    const FontRequest* request;
    const char* text;
  };
  const Step steps[] = {
      {&latin, &body, "Office"},
      {&latin, &body, "Office "},
      {&latin, &body, "Office affairs"},
      {&with_fallbacks, &body, "Office affairs \u4ECA"},       // a second face joins
      {&with_fallbacks, &body, "Office affairs \u4ECA\u5929"},
      {&other_primary, &body, "Office affairs \u4ECA\u5929 x"},  // same lists' shape, other faces
      {&other_primary, &body, "Office affairs"},
      {&other_primary, &body, "Office affairs 2024"},
      {&other_primary, &tabular, "Office affairs 20245"},
      {&with_fallbacks, &body, "\u05E9\u05DC\u05D5\u05DD"},    // right to left: itemised
      {&with_fallbacks, &body, "\u05E9\u05DC\u05D5\u05DD world"},
      {&with_fallbacks, &body, "xy e"},
      {&with_fallbacks, &body, "xy e\u0301"},                  // the last of several clusters grows
      {&with_fallbacks, &body, "xy e\u0301\u4ECA"},
      {&with_fallbacks, &body, "e"},
      {&with_fallbacks, &body, "e\u0301"},                     // the last cluster grows
      {&with_fallbacks, &body, "e\u0301\u4ECA"},
  };
  for (const Step& step : steps) {
    const auto width = measure_text_width(*step.stack, step.text, *step.request, step.request->size);
    ASSERT_TRUE(width) << step.text;
    EXPECT_EQ(*width, itemised_width(*step.stack, step.text, *step.request)) << step.text;
  }
}

}  // namespace extending_shaper_test
}  // namespace vesk_text
