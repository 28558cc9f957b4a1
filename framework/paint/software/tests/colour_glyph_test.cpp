#include "framework/paint/software/colour_glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include "framework/paint/software/colour_glyph_painter.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/vector/rasterize.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/testing/real_components.h"

namespace vesk_paint::software {
namespace {

using testing::glyph_of;
using testing::stack_of;

vesk_text::LoadedFace colour_fixture() {
  auto face = vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / "colour_fixture.ttf");
  EXPECT_TRUE(face) << face.error();
  return *face;
}

GlyphKey colour_key(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size) {
  GlyphKey key = testing::face_glyph_key(face, glyph, size);
  key.is_color = 1;
  return key;
}

const std::uint8_t* pixel(const ColorGlyphImage& image, std::uint32_t x, std::uint32_t y) {
  return &image.pixels[(std::size_t{y} * image.width + x) * 4];
}

TEST(ColourGlyph, StrikeChoiceTakesTheSmallestLargeEnoughElseTheLargest) {
  const std::vector<std::uint32_t> ppems = {20, 40, 160};
  struct Case {
    float size;
    std::size_t strike;
  };
  for (const Case c : {Case{32, 1}, Case{100, 2}, Case{300, 2}, Case{20, 0}, Case{5, 0}, Case{40, 1}}) {
    EXPECT_EQ(choose_strike(ppems, c.size), c.strike) << c.size;
  }
  const std::vector<std::uint32_t> unordered = {160, 20, 40};
  EXPECT_EQ(choose_strike(unordered, 32), 2u);
  EXPECT_FALSE(choose_strike({}, 32));
}

// sbix strikes of 4, 8 and 32 px and CBLC/CBDT strikes of 5, 10 and 40 px, both at 20, 40 and
// 160 ppem in red, green and blue: size 32 takes 40, sizes 100 and 300 take 160.
TEST(ColourGlyph, BitmapStrikesAreChosenDecodedAndScaled) {
  struct Font {
    const char* file;
    char32_t c;
    std::array<std::uint32_t, 3> sides;
  };
  for (const Font font : {Font{"colour_fixture.ttf", U'd', {4, 8, 32}}, Font{"cbdt_fixture.ttf", U'e', {5, 10, 40}}}) {
    auto face = vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / font.file);
    ASSERT_TRUE(face) << face.error();
    const vesk_text::FontStack stack = stack_of({*face});
    const std::uint32_t glyph = glyph_of(*face, font.c);
    EXPECT_TRUE(face_has_colour_glyph(*face, glyph));
    EXPECT_FALSE(face_has_colour_glyph(*face, 0));
    GlyphCaches caches;
    struct Case {
      float size;
      std::size_t strike;
    };
    const std::array<float, 3> ppems = {20, 40, 160};
    for (const Case c : {Case{32, 1}, Case{100, 2}, Case{300, 2}, Case{20, 0}}) {
      const auto image = draw_color_glyph(caches, colour_key(*face, glyph, c.size), stack);
      ASSERT_TRUE(image) << font.file << " " << c.size;
      const auto side =
          static_cast<std::uint32_t>(std::lround(static_cast<float>(font.sides[c.strike]) * c.size / ppems[c.strike]));
      EXPECT_EQ(image->width, side) << font.file << " " << c.size;
      EXPECT_EQ(image->height, side) << font.file << " " << c.size;
      // Both fixtures put the bitmap's bottom-left corner on the origin.
      EXPECT_EQ(image->left, 0) << font.file;
      EXPECT_EQ(image->top, -static_cast<std::int32_t>(side)) << font.file << " " << c.size;
      const std::uint8_t* p = pixel(*image, side / 2, side / 2);
      EXPECT_EQ(p[c.strike], 255) << font.file << " " << c.size;
      EXPECT_EQ(p[3], 255) << font.file << " " << c.size;
    }
  }
}

TEST(ColourGlyph, ColrLayersPalettesSweepsAndClipBoxes) {
  const vesk_text::LoadedFace face = colour_fixture();
  const vesk_text::FontStack stack = stack_of({face});
  GlyphCaches caches;

  // Layer 2 uses 0xFFFF: only the red left square (100..400 units) is drawn and bounded.
  const auto a = draw_color_glyph(caches, colour_key(face, glyph_of(face, U'a'), 100), stack);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->left, 10);
  EXPECT_EQ(a->width, 30u);
  EXPECT_EQ(a->height, 40u);
  EXPECT_EQ(a->top, -40);
  for (std::uint32_t x = 0; x < a->width; x += 7) {
    const std::uint8_t* p = pixel(*a, x, 20);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[3], 255);
  }

}

// The painter's own rules, driven directly: the same cases come from the fixture font below.
TEST(ColourGlyph, PainterSweepsClipsAndSkippedPaletteIndices) {
  const std::vector<vesk_math::Srgba> palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const float s = 0.1f;  // 100 px of a 1000-unit em
  const vesk_math::Affine2d base{{s, 0}, {0, -s}, {0, 100}};
  const auto render = [](const ColorGlyphPainter& painter) {
    std::vector<std::uint8_t> pixels(100 * 100 * 4, 0);
    EXPECT_TRUE(vesk_vector::render_vector_items(painter.items(), pixels, 100, 100));
    return pixels;
  };
  const auto alpha = [](const std::vector<std::uint8_t>& p, int x, int y) { return p[(y * 100 + x) * 4 + 3]; };

  ColorGlyphPainter sweep({}, palette, base);
  sweep.clip_box(0, 0, 1000, 1000);
  sweep.paint_brush(SweepBrush{{500, 500}, 0, 180, {{0, 0, 1}, {1, 2, 1}}, vesk_ui::GradientExtend::Pad});
  sweep.paint_brush(SolidBrush{0xFFFF, 1});
  sweep.paint_brush(SolidBrush{3, 1});
  sweep.clip_pop();
  ASSERT_EQ(sweep.items().size(), 3u);  // the clip, one draw, its pop
  const auto& draw = std::get<vesk_ui::SceneOp::Draw>(sweep.items()[1].value);
  const auto& gradient = std::get<vesk_ui::PathPaint::Gradient>(draw.draw.paint.value);
  ASSERT_EQ(gradient.value.stops.size(), 3u);
  EXPECT_FLOAT_EQ(gradient.value.stops[1].offset, 0.5f);
  EXPECT_FLOAT_EQ(gradient.value.stops[2].offset, 0.5f);
  EXPECT_EQ(gradient.value.stops[2].color.a, 0.0f);
  // 0 to 180 degrees counter-clockwise in font units is the upper half on screen.
  const auto swept = render(sweep);
  EXPECT_GT(alpha(swept, 50, 20), 200);
  EXPECT_EQ(alpha(swept, 50, 80), 0);
  EXPECT_EQ(alpha(swept, 20, 70), 0);

  // A sweep that is not a positive turn draws nothing; a gradient drops stops outside the palette.
  ColorGlyphPainter empty({}, palette, base);
  empty.clip_box(0, 0, 1000, 1000);
  empty.paint_brush(SweepBrush{{500, 500}, 90, 90, {{0, 0, 1}}, vesk_ui::GradientExtend::Pad});
  empty.paint_brush(LinearBrush{{0, 0}, {1000, 0}, {{0, 0xFFFF, 1}, {1, 1, 1}}, vesk_ui::GradientExtend::Pad});
  ASSERT_EQ(empty.items().size(), 2u);
  const auto& linear = std::get<vesk_ui::SceneOp::Draw>(empty.items()[1].value);
  EXPECT_EQ(std::get<vesk_ui::PathPaint::Gradient>(linear.draw.paint.value).value.stops.size(), 1u);

  // A clip box smaller than the paint: nothing outside it.
  ColorGlyphPainter clipped({}, palette, base);
  clipped.clip_box(250, 250, 750, 750);
  clipped.clip_box(0, 0, 1000, 1000);
  clipped.paint_brush(SolidBrush{1, 1});
  clipped.clip_pop();
  clipped.clip_pop();
  clipped.clip_pop();  // one too many: ignored
  const auto boxed = render(clipped);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 25 && x < 75 && y >= 25 && y < 75;
      ASSERT_EQ(alpha(boxed, x, y), inside ? 255 : 0) << x << "," << y;
    }
  }
}

// Every version 1 paint form of the fixture (see make_colour_fixtures.py) at 100 px of its
// 1000-unit em: each image spans the design bounds of what it paints × size / em, the transforms
// applied once, in font units with y up.
TEST(ColourGlyph, ColrVersionOnePaintFormsSpanTheirDesignBounds) {
  const vesk_text::LoadedFace face = colour_fixture();
  const vesk_text::FontStack stack = stack_of({face});
  GlyphCaches caches;
  struct Case {
    char32_t c;
    float size;
    std::int32_t left, top;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {U'b', 100, 0, -100, 100, 100},  // the full square, no transform: 1000 units × 100 / 1000
      {U'b', 37, 0, -37, 37, 37},
      {U'c', 100, 0, -100, 100, 100},  // the draw is bounded by its glyph; the clip box cuts pixels
      {U'h', 100, 0, -100, 100, 100},
      {U'x', 100, 0, -100, 100, 100},
      {U'i', 100, 0, -100, 100, 100},
      {U'j', 100, 30, -70, 20, 20},    // translate (300, 500)
      {U'j', 250, 75, -175, 50, 50},
      {U'w', 100, 30, -70, 20, 20},    // the same, variable
      {U'k', 100, -5, -15, 30, 10},    // scale (1.5, 0.5) about (100, 100): x -50..250, y 50..150
      {U'l', 100, -20, -40, 20, 40},   // rotate 90 of 400 × 200: x -200..0, y 0..400
      {U'm', 100, 0, -20, 20, 40},     // the same about (200, 0): x 0..200, y -200..200
      {U'n', 100, -20, -20, 40, 20},   // skew x 45: x -200..200
      {U'o', 100, 0, -30, 20, 40},     // skew y 45 about (100, 0): y -100..300
      {U'p', 100, 10, -40, 30, 40},    // affine: x 100..400, y 0..400
      {U'q', 100, 0, -10, 30, 10},     // scale (1.5, 0.5)
      {U'r', 100, 50, -100, 50, 50},   // variable uniform 0.5 about (1000, 1000)
      {U'v', 100, 0, -50, 50, 50},     // uniform 0.5
      {U's', 100, 10, -100, 100, 100},  // "c" moved by 100 units
      {U't', 100, 0, -100, 100, 100},
      {U'u', 100, 0, -100, 100, 100},
  };
  for (const Case& c : cases) {
    const std::uint32_t glyph = glyph_of(face, c.c);
    EXPECT_TRUE(face_has_colour_glyph(face, glyph)) << static_cast<char>(c.c);
    const auto image = draw_color_glyph(caches, colour_key(face, glyph, c.size), stack);
    ASSERT_TRUE(image) << static_cast<char>(c.c) << " " << c.size;
    // Skews and rotations go through float trigonometry: a bound may land a hair past a pixel edge.
    const auto near = [](std::int64_t got, std::int64_t want) { return got >= want - 1 && got <= want + 1; };
    EXPECT_TRUE(near(image->left, c.left) && near(image->top, c.top) && near(image->width, c.width) &&
                near(image->height, c.height))
        << static_cast<char>(c.c) << " " << c.size << ": " << image->left << "," << image->top << " "
        << image->width << "x" << image->height;
  }
}

TEST(ColourGlyph, ColrVersionOneGradientsClipsAndCompositesFromTheFont) {
  const vesk_text::LoadedFace face = colour_fixture();
  const vesk_text::FontStack stack = stack_of({face});
  GlyphCaches caches;
  const auto draw = [&](char32_t c) {
    auto image = draw_color_glyph(caches, colour_key(face, glyph_of(face, c), 100), stack);
    EXPECT_TRUE(image && image->width == 100 && image->height == 100) << static_cast<char>(c);
    return image;
  };
  const auto rgba = [](const ColorGlyphImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = pixel(image, x, y);
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };

  // The sweep from 0 to 180 degrees counter-clockwise fills the upper half, red at 0 degrees to
  // blue at 180, and ends transparent.
  const auto sweep = draw(U'b');
  ASSERT_TRUE(sweep);
  EXPECT_GT(rgba(*sweep, 97, 48)[0], 230);
  EXPECT_GT(rgba(*sweep, 2, 48)[2], 230);
  EXPECT_GT(rgba(*sweep, 50, 20)[3], 200);
  for (const auto& [x, y] : {std::pair{50u, 80u}, std::pair{20u, 70u}, std::pair{90u, 99u}}) {
    EXPECT_EQ(rgba(*sweep, x, y)[3], 0) << x << "," << y;
  }

  // The clip box (250, 250)-(750, 750): green inside, nothing outside.
  const auto clipped = draw(U'c');
  ASSERT_TRUE(clipped);
  for (std::uint32_t y = 0; y < 100; ++y) {
    for (std::uint32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 25 && x < 75 && y >= 25 && y < 75;
      ASSERT_EQ(rgba(*clipped, x, y), (inside ? std::array{0, 255, 0, 255} : std::array{0, 0, 0, 0})) << x << "," << y;
    }
  }
  // "s" paints "c" 100 units to the right: its clip box moves with it.
  const auto moved = draw(U's');
  ASSERT_TRUE(moved);
  EXPECT_EQ(rgba(*moved, 25, 50)[3], 255);
  EXPECT_EQ(rgba(*moved, 24, 50)[3], 0);
  EXPECT_EQ(rgba(*moved, 74, 50)[3], 255);
  EXPECT_EQ(rgba(*moved, 75, 50)[3], 0);

  // Linear red to blue along x; radial green at the centre to red at radius 500 and beyond.
  const auto linear = draw(U'h');
  ASSERT_TRUE(linear);
  EXPECT_GT(rgba(*linear, 1, 50)[0], 240);
  EXPECT_GT(rgba(*linear, 98, 50)[2], 240);
  EXPECT_NEAR(rgba(*linear, 50, 10)[0], 128, 4);
  EXPECT_NEAR(rgba(*linear, 50, 90)[2], 128, 4);  // the same at every height: p2 is straight above p0
  const auto radial = draw(U'i');
  ASSERT_TRUE(radial);
  EXPECT_GT(rgba(*radial, 50, 50)[1], 240);
  EXPECT_GT(rgba(*radial, 1, 1)[0], 250);
  EXPECT_NEAR(rgba(*radial, 75, 50)[1], 128, 8);
  // The rotation point turns the colour onto (1, -1): pure red (padded) above the diagonal through
  // p0, half-way at font (755, 245). Read along x alone it would be 0.255 and 0.755 of the way.
  const auto rotated = draw(U'x');
  ASSERT_TRUE(rotated);
  EXPECT_GT(rgba(*rotated, 25, 25)[0], 250);
  EXPECT_NEAR(rgba(*rotated, 75, 75)[0], 125, 6);
  EXPECT_NEAR(rgba(*rotated, 75, 75)[2], 130, 6);

  // The composite draws the red backdrop, then the green source over it.
  const auto composite = draw(U't');
  ASSERT_TRUE(composite);
  EXPECT_EQ(rgba(*composite, 5, 95), (std::array{0, 255, 0, 255}));
  EXPECT_EQ(rgba(*composite, 50, 50), (std::array{255, 0, 0, 255}));

  // Layers: blue, then the variable gradient whose stops at -0.5 and 1.5 of x 50..150 run from red at
  // x 0 to green at x 200. At x 65 units that is 0.325 of the way (clamping the stops would give 0.15).
  const auto layers = draw(U'u');
  ASSERT_TRUE(layers);
  EXPECT_EQ(rgba(*layers, 50, 50), (std::array{0, 0, 255, 255}));
  const auto mixed = rgba(*layers, 6, 90);
  EXPECT_NEAR(mixed[1], 83, 6);
  EXPECT_NEAR(mixed[0], 172, 6);
  EXPECT_EQ(mixed[2], 0);
}

TEST(ColourGlyph, OverLargeColrFallsBackToStrikesThenToNothing) {
  const vesk_text::LoadedFace face = colour_fixture();
  const vesk_text::FontStack stack = stack_of({face});
  GlyphCaches caches;
  // At 4000 px the layers are 1200 px wide; the 160 ppem strike gives 32 × 25 = 800 px.
  const auto a = draw_color_glyph(caches, colour_key(face, glyph_of(face, U'a'), 4000), stack);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 800u);
  EXPECT_EQ(pixel(*a, 400, 400)[2], 255);
  // "c" has no strike: no image, cached as such.
  const GlyphKey c = colour_key(face, glyph_of(face, U'c'), 6000);
  EXPECT_FALSE(draw_color_glyph(caches, c, stack));
  ASSERT_TRUE(caches.colour.contains(c));
  EXPECT_EQ(caches.colour.at(c), nullptr);
  // Keys that are not colour face glyphs have no image.
  GlyphKey plain = c;
  plain.is_color = 0;
  EXPECT_FALSE(draw_color_glyph(caches, plain, stack));
}

// Strikes of 1 and 8 bits a pixel hold ink without colour: the glyph counts as a colour glyph
// (a strike has data for it) but makes no image, so the text painter draws its outline in the
// text colour rather than an image with a colour of its own.
TEST(ColourGlyph, MonochromeAndGreyStrikesGiveNoImageAndTheOutlineIsDrawn) {
  auto face = vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / "ebdt_fixture.ttf");
  ASSERT_TRUE(face) << face.error();
  const vesk_text::FontStack stack = stack_of({*face});
  const std::uint32_t glyph = glyph_of(*face, U'g');
  ASSERT_NE(glyph, 0u);
  EXPECT_TRUE(face_has_colour_glyph(*face, glyph));
  GlyphCaches caches;
  for (const float size : {12.0f, 24.0f, 40.0f}) {
    const GlyphKey key = colour_key(*face, glyph, size);
    EXPECT_FALSE(draw_color_glyph(caches, key, stack)) << size;
    EXPECT_TRUE(caches.colour.contains(key)) << size;
  }

  SoftwareCanvas canvas = SoftwareCanvas::make(32, 32);
  canvas.set_font_stack(stack);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
  vesk_ui::PaintOp::Text text;
  text.x = 4;
  text.y = 20;
  text.size = 24;  // the 500-unit square: 12 px from (4, 8) to (16, 20)
  text.text = "g";
  text.color = {0, 1, 0, 1};
  std::vector<vesk_ui::PaintOp> ops;
  ops.push_back({std::move(text)});
  canvas.draw_ops(ops);
  for (const auto& [x, y] : {std::pair{6, 10}, std::pair{10, 14}, std::pair{14, 18}}) {
    const std::uint8_t* p = &canvas.pixels[(std::size_t{32} * y + x) * 4];
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{0, 255, 0, 255})) << x << "," << y;
  }
  EXPECT_EQ(canvas.pixels[(std::size_t{32} * 4 + 24) * 4 + 3], 0);  // outside the square
}

TEST(ColourGlyph, NotoColorEmojiComesFromItsOneStrike) {
  const auto emoji = vesk_text_test::installed_face(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  const vesk_text::FontStack stack = stack_of({*emoji});
  const std::uint32_t grin = glyph_of(*emoji, U'\U0001F600');
  ASSERT_NE(grin, 0u);
  EXPECT_TRUE(face_has_colour_glyph(*emoji, grin));
  GlyphCaches caches;
  const auto native = draw_color_glyph(caches, colour_key(*emoji, grin, 109), stack);
  const auto half = draw_color_glyph(caches, colour_key(*emoji, grin, 54.5f), stack);
  ASSERT_TRUE(native && half);
  EXPECT_NEAR(static_cast<float>(half->width), static_cast<float>(native->width) / 2.0f, 0.6f);
  EXPECT_GT(native->width, 100u);
  EXPECT_LT(native->top, 0);
}

TEST(ColourGlyph, PngDecoderRefusesDamagedAndOverLargeData) {
  // A valid 1 × 1 header claiming 2000 × 1 pixels.
  std::vector<std::uint8_t> large = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0,    0,   7,   0xd0, 0,    0,    0,    1,    8, 6, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(decode_strike_png(large));
  EXPECT_FALSE(decode_strike_png(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(decode_strike_png(std::vector<std::uint8_t>(large.begin(), large.begin() + 10)));
}

TEST(ColourGlyph, PremultipliedBgraBecomesStraightRgba) {
  const std::vector<std::uint8_t> bgra = {64, 32, 128, 128, 9, 9, 9, 0, 255, 255, 255, 255, 200, 0, 0, 100};
  EXPECT_EQ(straight_from_premultiplied_bgra(bgra),
            (std::vector<std::uint8_t>{255, 64, 128, 128, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 100}));
}

TEST(ColourGlyph, ResizingAveragesPremultipliedPixels) {
  // Opaque red beside transparent green: the half-size pixel is half-transparent pure red.
  const std::vector<std::uint8_t> two = {255, 0, 0, 255, 0, 255, 0, 0};
  const auto one = resize_straight_rgba(two, 2, 1, 1, 1);
  EXPECT_EQ(one, (std::vector<std::uint8_t>{255, 0, 0, 128}));
  const auto four = resize_straight_rgba(two, 2, 1, 4, 1);
  ASSERT_EQ(four.size(), 16u);
  EXPECT_EQ(four[3], 255);
  EXPECT_EQ(four[0], 255);
  EXPECT_EQ(four[1], 0);
}

}  // namespace
}  // namespace vesk_paint::software
