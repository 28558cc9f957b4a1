/*
 * Draws short op lists on tiny canvases and compares the resulting bytes, either with values
 * worked out by hand or with a second drawing that must come out the same. The drawing tests go
 * through draw_ops, which reads the canvas scale, blends into the pixels and uses blend_scratch
 * for blended ops; that scratch must be zero again afterwards. The later tests leave drawing aside
 * and check the image sink, from whole textures to regions cut out of a loaded page, and then the
 * glyph caches that a new font stack must empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"

namespace vesk_paint::software {
namespace {

using vesk_ui::PaintOp;
using testing::filled;
using testing::Pixel;
using testing::pixel_at;

TEST(SoftwareCanvas, NewCanvasIsOnePixelOfTheClearColourAtLeast) {
  const SoftwareCanvas canvas = SoftwareCanvas::make(0, 0);
  EXPECT_EQ(canvas.width, 1u);
  EXPECT_EQ(canvas.height, 1u);
  EXPECT_EQ(pixel_at(canvas, 0, 0), (Pixel{209, 242, 224, 255}));
  EXPECT_EQ(canvas.scale, 1.0f);
  // Just the zero side is raised to 1, so the buffer holds 3 x 1 pixels of 4 bytes.
  EXPECT_EQ(SoftwareCanvas::make(3, 0).pixels.size(), 12u);
}

// The pixels of a transparent canvas after drawing the ops at the scale.
std::vector<std::uint8_t> drawn(std::uint32_t w, std::uint32_t h, float scale, const std::vector<PaintOp>& ops) {
  SoftwareCanvas canvas = testing::transparent_canvas(w, h);
  // The scale has to be in place before draw_ops runs. It changes where the ops land, not the size
  // of the buffer, so results at different scales can be compared byte for byte.
  canvas.scale = scale;
  canvas.draw_ops(ops);
  return canvas.pixels;
}

TEST(SoftwareCanvas, ScaleMultipliesEveryCoordinateRadiusAndWidth) {
  const vesk_math::Srgba red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
  // Fractional widths, corner radii and a dash pattern are all included, because each must be
  // scaled: the stroke width 1.5 becomes 3 and the dashes {2, 1} become {4, 2} in the list below.
  const std::vector<PaintOp> ops{PaintOp::FillRect{1, 1, 6, 5, 2, red}, PaintOp::StrokeRect{8, 2, 6, 6, 0, 1.5f, blue},
                                 PaintOp::StrokeRect{2, 9, 10, 5, 3, 1, red},
                                 PaintOp::Line{1, 15, 14, 15, 1, blue, {2, 1}}};
  const std::vector<PaintOp> doubled{
      PaintOp::FillRect{2, 2, 12, 10, 4, red}, PaintOp::StrokeRect{16, 4, 12, 12, 0, 3, blue},
      PaintOp::StrokeRect{4, 18, 20, 10, 6, 2, red}, PaintOp::Line{2, 30, 28, 30, 2, blue, {4, 2}}};
  EXPECT_EQ(drawn(32, 32, 2.0f, ops), drawn(32, 32, 1.0f, doubled));
  // Guards the check above: if the scale had no effect, or nothing were drawn, these two would be
  // equal.
  EXPECT_NE(drawn(32, 32, 2.0f, ops), drawn(32, 32, 1.0f, ops));
}

TEST(SoftwareCanvas, AScaleWithinAMillionthOfOneDrawsUnscaled) {
  // Its left edge lies just below 10, so scaling it by 1.0000005 would move it into column 10.
  const std::vector<PaintOp> ops{PaintOp::FillRect{9.999996f, 0, 2, 2, 0, {0, 0, 0, 1}}};
  EXPECT_EQ(drawn(16, 2, 1.0000005f, ops), drawn(16, 2, 1.0f, ops));
  // Shows that the chosen edge is sensitive enough: 9.999996 x 1.0000005 is about 10.000001, so
  // applying the scale by hand does change the pixels.
  const std::vector<PaintOp> scaled_by_hand{ops.front().scaled(1.0000005f, 1.0000005f, 0, 0)};
  EXPECT_NE(drawn(16, 2, 1.0f, scaled_by_hand), drawn(16, 2, 1.0f, ops));
}

TEST(SoftwareCanvas, ByteCountsAreComputedWithoutWrapping) {
  // Nearly 2^64 pixels at 4 bytes each need about 2^66, which no 64-bit count can hold, so the
  // result is empty rather than a wrapped number.
  EXPECT_EQ(rgba_byte_count(0xffffffffu, 0xffffffffu), std::nullopt);
  // 2^31 x 2 x 4 = 2^34 is past the 32-bit range but fits in 64 bits, so it must come back exact.
  EXPECT_EQ(rgba_byte_count(0x80000000u, 2), std::optional<std::uint64_t>(std::uint64_t{1} << 34));
  // A size whose byte count has no 64-bit value fails as an allocation does, before allocating.
  EXPECT_THROW(SoftwareCanvas::make(0x80000000u, 0x80000000u), std::bad_alloc);
}

struct BlendCase {
  const char* name;
  Pixel destination;
  std::vector<PaintOp> ops;
  Pixel expected;
};

TEST(SoftwareCanvas, BlendRules) {
  // The square-cornered rectangle covers the single pixel exactly, so no edge coverage mixes into
  // the expected values.
  const auto fill = [](float r, float g, float b, float a) { return PaintOp::FillRect{0, 0, 1, 1, 0, {r, g, b, a}}; };
  // 128/255 lands exactly on alpha byte 128. Over white that leaves 255 x 127/255 = 127 in green
  // and blue, as the first case expects.
  const float half = 128.0f / 255.0f;
  const std::vector<BlendCase> cases = {
      {"source-over onto opaque white", {255, 255, 255, 255}, {fill(1, 0, 0, half)}, {255, 127, 127, 255}},
      {"source-over onto transparent keeps the colour", {0, 0, 0, 0}, {fill(0.2f, 0.4f, 0.6f, half)},
       {51, 102, 153, 128}},
      {"alpha 254 blends", {0, 0, 255, 255}, {fill(1, 0, 0, 254.0f / 255.0f)}, {254, 0, 1, 255}},
      {"alpha 255 replaces even a transparent pixel", {9, 9, 9, 0}, {fill(1, 0, 0, 1)}, {255, 0, 0, 255}},
      {"alpha 0 leaves the pixel", {1, 2, 3, 4}, {fill(1, 1, 1, 0)}, {1, 2, 3, 4}},
      {"add of half red over blue", {0, 0, 255, 255},
       {PaintOp::BlendPush{vesk_ui::BlendMode::Add}, fill(1, 0, 0, 0.5f), PaintOp::BlendPop{}}, {128, 0, 255, 255}},
      {"multiply onto transparent is black at the source alpha", {0, 0, 0, 0},
       {PaintOp::BlendPush{vesk_ui::BlendMode::Multiply}, fill(1, 1, 1, half), PaintOp::BlendPop{}}, {0, 0, 0, 128}},
      {"screen of white is white", {10, 20, 30, 255},
       {PaintOp::BlendPush{vesk_ui::BlendMode::Screen}, fill(1, 1, 1, 1), PaintOp::BlendPop{}}, {255, 255, 255, 255}},
      {"a blend pop ends the mode", {0, 0, 255, 255},
       {PaintOp::BlendPush{vesk_ui::BlendMode::Add}, PaintOp::BlendPop{}, fill(1, 0, 0, 1)}, {255, 0, 0, 255}},
  };
  for (const BlendCase& c : cases) {
    SoftwareCanvas canvas = filled(1, 1, c.destination);
    canvas.draw_ops(c.ops);
    EXPECT_EQ(pixel_at(canvas, 0, 0), c.expected) << c.name;
    // The buffer may be empty if no op needed it; otherwise the alpha of its only pixel must be
    // back at 0, or it would leak into the next blended op.
    EXPECT_TRUE(canvas.blend_scratch.empty() || canvas.blend_scratch[3] == 0) << c.name;
  }
  // An alpha of 0.4 packs to 0 as a whole, even though the colour channels are not zero.
  EXPECT_EQ(unpremultiply_pack(100.0f, 50.0f, 25.0f, 0.4f), 0u);
  // Red is 64 x 255 / 128 = 127.5, rounded to 0x80, and blue is 128 x 255 / 128 = 0xff. Alpha sits
  // in the top byte and red in the lowest.
  EXPECT_EQ(unpremultiply_pack(64.0f, 0.0f, 128.0f, 128.0f), 0x80ff0080u);
}

TEST(SoftwareCanvas, BlendedOpsAreCompositedOverAllTheyDraw) {
  // Add onto transparent pixels gives the source, so each blended op must match its plain draw; a
  // wide rounded stroke reaches 6 pixels past its rectangle and an icon of size 0 draws an 8-pixel
  // placeholder, both past the 4 pixels the dirty rectangle adds to the op's bounds.
  const vesk_math::Srgba red{1, 0, 0, 1}, green{0, 1, 0, 1};
  const std::vector<PaintOp> ops{PaintOp::StrokeRect{10, 10, 20, 20, 4, 12, red},
                                   PaintOp::FillRect{34, 2, 4, 4, 0, green}, PaintOp::Line{2, 38, 30, 38, 1, green, {}},
                                   PaintOp::Icon{30, 30, 0, "missing", green, {}, vesk_ui::kIconViewBox}};
  for (const PaintOp& op : ops) {
    // Each op gets a fresh canvas, so neither its pixels nor its scratch buffer can hide a fault
    // of another op.
    SoftwareCanvas added = testing::transparent_canvas(40, 40);
    added.draw_ops(std::vector<PaintOp>{PaintOp::BlendPush{vesk_ui::BlendMode::Add}, op, PaintOp::BlendPop{}});
    EXPECT_EQ(added.pixels, drawn(40, 40, 1.0f, {op})) << op.kind();
    // Nothing is left in the scratch buffer to show up in a later blended op.
    EXPECT_TRUE(std::all_of(added.blend_scratch.begin(), added.blend_scratch.end(), [](std::uint8_t b) { return b == 0; }))
        << op.kind();
  }
}

// Filled directly, so the sink's own size check is reached: new_rgba8 already refuses a short level.
vesk_assets::texture::Texture rgba8_texture(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> bytes) {
  using namespace vesk_assets::texture;
  return Texture{.format = TextureFormat{TextureFormat::Kind::Rgba8Unorm}, .dimension = TextureDimension::D2,
                 .width = w, .height = h, .depth_or_layers = 1, .levels = {std::move(bytes)}};
}

TEST(SoftwareCanvas, ImageSink) {
  SoftwareCanvas canvas = SoftwareCanvas::make(1, 1);
  EXPECT_EQ(canvas.insert_image("a", rgba8_texture(2, 2, std::vector<std::uint8_t>(15, 7))).error(),
            "bitmap buffer has 15 bytes but 2x2 RGBA8 needs 16; pass row-major RGBA8 of exactly width*height*4 bytes");
  // A refused insert must not leave an entry behind under its name.
  EXPECT_FALSE(canvas.has_image("a"));
  // The needed size does not fit in 64 bits, so the message reports the largest 64-bit value
  // instead of a wrapped one.
  EXPECT_EQ(vesk_paint::check_rgba_bytes(0xffffffffu, 0xffffffffu, 4).error(),
            "bitmap buffer has 4 bytes but 4294967295x4294967295 RGBA8 needs 18446744073709551615; pass row-major "
            "RGBA8 of exactly width*height*4 bytes");
  using vesk_assets::texture::TextureFormat;
  // One 4x4 BC1 block takes 8 bytes and decodes to 4 x 4 x 4 = 64 bytes of RGBA.
  vesk_assets::texture::Texture bc1{.format = TextureFormat{TextureFormat::Kind::Bc1RgbaUnorm},
                                    .dimension = vesk_assets::texture::TextureDimension::D2, .width = 4, .height = 4,
                                    .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(8)}};
  // Block-compressed images are decoded in software; a format without a decoder is refused.
  ASSERT_TRUE(canvas.insert_image("bc1", bc1));
  EXPECT_EQ(canvas.images.at("bc1").width, 4u);
  EXPECT_EQ(canvas.images.at("bc1").pixels.size(), 4u * 4u * 4u);
  // Differs from the accepted texture in its format alone, so the refusal can come from nothing
  // else.
  vesk_assets::texture::Texture bc4 = bc1;
  bc4.format = TextureFormat{TextureFormat::Kind::Bc4RUnorm};
  EXPECT_EQ(canvas.insert_image("a", bc4).error(),
            "Bc4RUnorm D2 has no software decoder; decode BC1/BC3/BC7, ASTC LDR or ETC2 2D textures");
  std::vector<std::uint8_t> page(4 * 2 * 4);
  // Each byte holds its own index, so a copied region shows which offsets it was read from.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(canvas.insert_image("page", rgba8_texture(4, 2, page)));
  ASSERT_TRUE(canvas.insert_image("dot", rgba8_texture(0, 1, std::vector<std::uint8_t>(4, 1))));  // 0 counts as 1
  EXPECT_EQ(canvas.images.at("dot").width, 1u);

  struct Region {
    std::uint32_t x, y, w, h;
    std::string error;  // empty: accepted
  };
  const std::string outside = "its rect is outside its atlas page";
  // The page is 4x2. In the fourth case x + w wraps to 1 in 32 bits and would look as if it were
  // inside, so the bounds check must not wrap. In the last, a width of 0 copies no bytes but
  // counts as 1 when the needed size is worked out, hence 0 against 4.
  for (const Region& r : std::vector<Region>{
           {2, 1, 2, 1, ""},  // ends exactly on the right and bottom edge
           {3, 1, 2, 1, outside},
           {2, 2, 2, 1, outside},
           {0xffffffffu, 0, 2, 1, outside},
           {1, 1, 0, 1,
            "bitmap buffer has 0 bytes but 1x1 RGBA8 needs 4; pass row-major RGBA8 of exactly width*height*4 bytes"},
       }) {
    const auto inserted = canvas.insert_atlas_region("r", "page", r.x, r.y, r.w, r.h);
    EXPECT_EQ(inserted ? std::string() : inserted.error(), r.error) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_EQ(canvas.insert_atlas_region("r", "missing", 0, 0, 1, 1).error(), "its atlas page is not loaded");
  // Reuses the name from the loop, whose accepted region held bytes 24 to 31. This one starts at
  // (1 x 4 + 1) x 4 = 20, so the bytes expected below also prove that the old entry was replaced.
  ASSERT_TRUE(canvas.insert_atlas_region("r", "page", 1, 1, 2, 1));
  const CanvasImage& region = canvas.images.at("r");
  EXPECT_EQ(region.width, 2u);
  EXPECT_EQ(region.pixels, (std::vector<std::uint8_t>{20, 21, 22, 23, 24, 25, 26, 27}));
  EXPECT_TRUE(canvas.has_image("r"));
}

TEST(SoftwareCanvas, FontStackChangeClearsGlyphCaches) {
  SoftwareCanvas canvas = SoftwareCanvas::make(1, 1);
  const GlyphKey key{1, 42, 7, GlyphKey::bits_of(16.0f), 0, 0, 2, 0};
  // Null values are enough, since the test looks only at whether entries exist. Both maps need one
  // before the change, or the empty checks at the end would pass without any clearing.
  canvas.glyph_caches.coverage[key] = nullptr;
  canvas.glyph_caches.msdf[msdf_key_of(key, 4)] = nullptr;
  // The 42 of this glyph key comes out as 0 in the derived key, while 65 is kept and the 4 passed
  // in goes last.
  EXPECT_EQ(msdf_key_of(GlyphKey{0, 42, 65, 0, 0, 0, 0, 0}, 4), (MsdfKey{0, 0, 65, 4}));
  // Sizes are compared by their bits: -0.0 equals 0.0 as a float, but its sign bit makes this a
  // different key.
  EXPECT_FALSE(GlyphKey{} == (GlyphKey{0, 0, 0, GlyphKey::bits_of(-0.0f), 0, 0, 0, 0}));
  canvas.set_font_stack(vesk_text::FontStack::make_default());
  EXPECT_TRUE(canvas.glyph_caches.coverage.empty());
  EXPECT_TRUE(canvas.glyph_caches.msdf.empty());
}

}  // namespace
}  // namespace vesk_paint::software
