// The layout measures a text in the window's fonts and sizes its box by that width; the painter
// must then draw the text in the same faces, inside that width. A painter left on another stack
// draws the cell font or a wider face, and the text is cut at its box on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/paint/software/text_layout.h"
#include "framework/paint/software/text_painting.h"
#include "framework/ui/measure/tests/real_fonts.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_paint::software {
namespace {

// The rightmost column with any ink, or -1 for none.
int rightmost_ink(const SoftwareCanvas& canvas) {
  for (int x = static_cast<int>(canvas.width) - 1; x >= 0; --x) {
    for (std::uint32_t y = 0; y < canvas.height; ++y) {
      if (testing::pixel_at(canvas, static_cast<std::uint32_t>(x), y)[3] != 0) return x;
    }
  }
  return -1;
}

class MeasuredTextPaint : public vesk_ui::testing::WithRealFonts {};

TEST_F(MeasuredTextPaint, TextIsDrawnInTheMeasuredFacesWithinTheMeasuredWidth) {
  struct Case {
    std::string text;
    float size;
    std::uint16_t weight;
  };
  // Texts of the kinds a settings window shows: punctuation, an apostrophe, an ellipsis, a
  // capital J and semibold titles, at the sizes of captions, body text and headings.
  const Case cases[] = {
      {"Welcome to Murmel", 20, 600},
      {"Murmel needs three permissions to type for you.", 13, 400},
      {"You're ready", 20, 600},
      {"Just now", 11, 400},
      {"How to dictate\u2026", 13, 400},
      {"Input Monitoring", 13, 600},
      {"Delete permanently", 13, 600},
  };
  constexpr float kLeft = 4;
  for (const Case& c : cases) {
    vesk_text::FontRequest request;
    request.size = c.size;
    request.weight = c.weight;
    const float measured = vesk_ui::measure_text_run(c.text, request).width;

    vesk_ui::PaintOp::Text op;
    op.text = c.text;
    op.x = kLeft;
    op.y = c.size * 1.5f;
    op.size = c.size;
    op.weight = c.weight;
    op.color = testing::kBlack;
    const std::vector<GlyphEntry> glyphs = draw_text_run(text_run_request(op), fonts());
    ASSERT_FALSE(glyphs.empty()) << c.text;
    EXPECT_TRUE(std::all_of(glyphs.begin(), glyphs.end(), [](const GlyphEntry& g) { return g.kind == 1; }))
        << c.text << ": drawn in the cell font";

    SoftwareCanvas canvas = testing::transparent_canvas(static_cast<std::uint32_t>(kLeft + measured * 2 + 16),
                                                        static_cast<std::uint32_t>(c.size * 2.5f));
    canvas.set_font_stack(fonts());
    std::vector<vesk_ui::PaintOp> ops;
    ops.emplace_back(op);
    canvas.draw_ops(ops);
    const int right = rightmost_ink(canvas);
    // The last glyph's ink ends at the pen, give or take its side bearing and a pixel of
    // antialiasing; a narrower or wider face misses by several pixels.
    EXPECT_LE(static_cast<float>(right), kLeft + measured + 1.0f) << c.text;
    EXPECT_GE(static_cast<float>(right), kLeft + measured - c.size * 0.25f) << c.text;
  }
}

}  // namespace
}  // namespace vesk_paint::software
