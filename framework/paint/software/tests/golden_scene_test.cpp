// A pin of every pixel of one scene: the rule tests say what is right, this one says nothing
// moved. The golden is a PAM image (RGB_ALPHA), so it opens in ordinary viewers for review;
// MURMEL_UPDATE_GOLDENS=1 rewrites it from the current code.
#include <gtest/gtest.h>

#include "framework/paint/software/tests/golden_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/paint/icon_layers.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/real_components.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_paint::software {
namespace {

using vesk_ui::BlendMode;
using vesk_ui::IconPath;
using vesk_ui::PaintOp;

// Builds the op list for a 64 x 64 canvas: eight stripes over the whole area, then the same set of
// shapes in each 32 x 32 quadrant under a different blend mode. Order matters, since each op
// blends onto what the earlier ones left.
std::vector<PaintOp> scene() {
  std::vector<PaintOp> ops;
  // Stripes under every quadrant, so each mode blends onto varied colours.
  for (int i = 0; i < 8; ++i) {
    // Stripe i covers x from i * 8 to i * 8 + 8 at full height, so the eight are opaque from edge
    // to edge. Green climbs from 0.3 to 0.86 and red alternates between 0.1 and 0.9.
    ops.push_back(PaintOp::FillRect{static_cast<float>(i * 8), 0, 8, 64, 0,
                                    {i % 2 ? 0.9f : 0.1f, 0.3f + 0.08f * static_cast<float>(i), 0.5f, 1}});
  }
  const std::vector<IconPath> check{{"M4 12 L10 18 L20 6", IconPath::kStroke, 2.5f}};
  // Indexed by quadrant: Normal top left, Add top right, Multiply bottom left, Screen bottom
  // right.
  const BlendMode modes[] = {BlendMode::Normal, BlendMode::Add, BlendMode::Multiply, BlendMode::Screen};
  for (int q = 0; q < 4; ++q) {
    // Integer division picks the row: q = 3 gives x = (3 % 2) * 32 = 32 and y = (3 / 2) * 32 = 32.
    const float x = static_cast<float>((q % 2) * 32), y = static_cast<float>((q / 2) * 32);
    ops.push_back(PaintOp::ClipPush{x, y, 32, 32, 0});
    ops.push_back(PaintOp::BlendPush{modes[q]});
    ops.push_back(PaintOp::Elevation{x + 6, y + 6, 14, 10, 3, 2, 4, 1, {0, 0, 0, 0.6f}});
    ops.push_back(PaintOp::FillRect{x + 4.5f, y + 4.5f, 16, 12, 4, {0.95f, 0.4f, 0.2f, 0.8f}});
    ops.push_back(PaintOp::StrokeRect{x + 14, y + 12, 14, 14, 3, 1.5f, {0.2f, 0.9f, 0.3f, 1}});
    ops.push_back(PaintOp::StrokeRect{x + 2, y + 20, 10, 10, 0, 2, {1, 1, 0.2f, 0.7f}});
    ops.push_back(PaintOp::Line{x + 1, y + 30, x + 30, y + 2, 1.5f, {0.1f, 0.1f, 0.9f, 0.9f}, {4, 5}});
    vesk_ui::RadialRectSpec glow;
    glow.x = x + 16, glow.y = y, glow.w = 16, glow.h = 16, glow.radius = 4;
    // The centre (x + 24, y + 8) and radii of 8 make the ellipse touch all four sides of the 16 x
    // 16 box set above.
    glow.cx = x + 24, glow.cy = y + 8, glow.rx = 8, glow.ry = 8, glow.alpha = 0.9f, glow.inner = 0.2f, glow.slices = 3;
    glow.color = {1, 1, 1, 1};
    ops.push_back(PaintOp::radial_rect(glow));
    ops.push_back(PaintOp::Icon{x + 18, y + 17, 12, "check", {1, 1, 1, 1}, check, vesk_ui::kIconViewBox});
    // An icon with no paths and size 0, unlike the check above.
    ops.push_back(PaintOp::Icon{x + 22, y + 26, 0, "missing", {1, 0, 1, 1}, {}, vesk_ui::kIconViewBox});
    // Pops mirror the pushes, blend before clip, so the next quadrant starts with neither still
    // open.
    ops.push_back(PaintOp::BlendPop{});
    ops.push_back(PaintOp::ClipPop{});
  }
  return ops;
}

// A text header followed by the raw pixel bytes, one per channel as MAXVAL 255 implies. The 64 x
// 64 scene gives 64 * 64 * 4 = 16384 bytes after the header.
std::string pam(const SoftwareCanvas& canvas) {
  std::string out = "P7\nWIDTH " + std::to_string(canvas.width) + "\nHEIGHT " + std::to_string(canvas.height) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  out.append(canvas.pixels.begin(), canvas.pixels.end());
  return out;
}

using testing::expect_golden;

TEST(GoldenScene, ShapesUnderTheFourBlendModes) {
  SoftwareCanvas canvas = SoftwareCanvas::make(64, 64);
  canvas.draw_ops(scene());
  expect_golden("shapes_blend_64.pam", pam(canvas));
}

// Sets only the common fields; callers add anchor or text_paint to the returned op.
PaintOp::Text text_op(std::string text, float x, float y, float size, vesk_math::Srgba colour) {
  PaintOp::Text op;
  op.x = x;
  op.y = y;
  op.size = size;
  op.text = std::move(text);
  op.color = colour;
  return op;
}

// Pinned to Debian 12's Noto fonts, FreeType and HarfBuzz.
TEST(GoldenScene, TextFromMasksFieldsColourGlyphsHalosAndTheCellFont) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const auto emoji = vesk_text_test::installed_face(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  // Both faces are dereferenced here, so the checks above have to come first.
  stack.primary_faces = vesk_text::FaceList{*noto};
  // Serves U+1F600 below, which the primary face lacks.
  stack.fallbacks.push_back({{*emoji}, vesk_text::kCjkNone});

  SoftwareCanvas canvas = SoftwareCanvas::make(160, 96);
  canvas.set_font_stack(stack);
  std::vector<PaintOp> ops;
  ops.push_back({PaintOp::FillRect{0, 0, 160, 96, 0, {0.12f, 0.14f, 0.2f, 1}}});
  // First of the texts, so the later ones paint over it where they meet.
  ops.push_back({text_op("R", 60, 90, 120, {0.35f, 0.4f, 0.55f, 1})});
  ops.push_back({text_op("Typing 14", 4, 16, 14, {0.95f, 0.95f, 0.9f, 1})});
  ops.push_back({text_op("\U0001F600", 4, 48, 24, {1, 1, 1, 1})});
  PaintOp::Text halo = text_op("Hi", 100, 44, 28, {1, 1, 1, 1});
  vesk_ui::TextMaterial material;
  material.halo_kind = 1;
  material.halo_color = {0, 0, 0, 0.8f};
  material.halo_width = 0.08f;
  material.halo_offset = {0.02f, 0.02f};
  // Top and bottom colours differ, so a change in how they are spread over the glyphs alters the
  // golden.
  material.top_color = {1, 1, 1, 1};
  material.bottom_color = {1, 0.4f, 0.2f, 1};
  halo.text_paint = material;
  ops.push_back({std::move(halo)});
  canvas.draw_ops(ops);

  // No fonts at all: the cell font, centred.
  canvas.set_font_stack(vesk_text::FontStack::make_default());
  // A separate list because the font stack belongs to the canvas, not to an op: the first list
  // must be drawn before the stack is replaced.
  std::vector<PaintOp> cells;
  PaintOp::Text line = text_op("cell font", 80, 78, 16, {0.6f, 1, 0.7f, 1});
  // With x = 80, half of the 160 width, the line is centred on the canvas.
  line.anchor = 1;
  cells.push_back({std::move(line)});
  canvas.draw_ops(cells);
  // Taken after both draws, so one golden covers them together.
  expect_golden("text_scene_160x96.pam", pam(canvas));
}

}  // namespace
}  // namespace vesk_paint::software
