/*
 * Checks the glyph masks that rasterize_coverage makes, and the cache coverage_glyph keeps of
 * them, against masks built independently here. For outline fonts the expected mask comes from a
 * path, drawn either from FreeType's hinted outline or from the face's own outline, which the
 * vector rasteriser then fills. For the built-in cell font it comes straight from the glyph's dot
 * rows. Masks are compared pixel by pixel at their absolute positions, so a shifted mask fails as
 * surely as a wrongly shaped one. Tests that need the installed font end early where it is absent.
 */
#include "framework/paint/software/coverage_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "framework/paint/software/glyph_pens.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/testing/real_components.h"
#include "framework/testing/source_dir.h"
#include "framework/text/unicode/cell_font.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

using testing::cell_glyph_key;
using testing::face_glyph_key;
using testing::glyph_of;
using testing::stack_of;

// The mask the vector rasteriser makes of a path in pixels (y down): the oracle the glyph masks
// are held against.
CoverageGlyph mask_of(vesk_vector::PathBuilder& builder) {
  const vesk_ui::ClipPath fill{builder.finish(), vesk_ui::FillRule::NonZero, vesk_math::Affine2d::identity(), {}};
  const auto mask = vesk_vector::clip_path_mask(fill, {-8192, -8192, 8192, 8192});
  // No mask becomes an empty glyph, which coverage_at reads as 0 everywhere, so an oracle without
  // ink still compares cleanly.
  if (!mask) return {};
  return {mask->values, mask->rect.x0, mask->rect.y0, static_cast<std::uint32_t>(mask->rect.x1 - mask->rect.x0),
          static_cast<std::uint32_t>(mask->rect.y1 - mask->rect.y0)};
}

// FreeType's hinted outline read here directly, 26.6 pixels to pixels, y flipped.
CoverageGlyph freetype_hinted_mask(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face ft = nullptr;
  // FreeType does not copy this memory, so the face's bytes must stay alive until FT_Done_Face.
  FT_New_Memory_Face(library, face.data->data(), static_cast<FT_Long>(face.data->size()), 0, &ft);
  // At 72 dpi one point is one pixel, and sizes are passed in 64ths: 24.5 pixels becomes 1568. The
  // zero width means the same as the height.
  FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(size * 64.0f), 72, 72);
  // Hinting is FreeType's default and no flag turns it off here; FT_LOAD_NO_BITMAP makes sure an
  // outline is loaded rather than an embedded bitmap.
  FT_Load_Glyph(ft, glyph, FT_LOAD_NO_BITMAP);
  vesk_vector::PathBuilder builder;
  // Zero initialisation leaves shift and delta at 0, so points reach the callbacks as plain 26.6
  // values. The lambdas capture nothing, as C function pointers require, and get the builder
  // through the user pointer. Each returns 0 because any other value stops the decomposition.
  static FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* b) {
    static_cast<vesk_vector::PathBuilder*>(b)->move_to(static_cast<float>(to->x) / 64.0f, -static_cast<float>(to->y) / 64.0f);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* b) {
    static_cast<vesk_vector::PathBuilder*>(b)->line_to(static_cast<float>(to->x) / 64.0f, -static_cast<float>(to->y) / 64.0f);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* b) {
    static_cast<vesk_vector::PathBuilder*>(b)->quad_to(static_cast<float>(c->x) / 64.0f, -static_cast<float>(c->y) / 64.0f,
                                                       static_cast<float>(to->x) / 64.0f, -static_cast<float>(to->y) / 64.0f);
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* b) {
    static_cast<vesk_vector::PathBuilder*>(b)->cubic_to(
        static_cast<float>(c1->x) / 64.0f, -static_cast<float>(c1->y) / 64.0f, static_cast<float>(c2->x) / 64.0f,
        -static_cast<float>(c2->y) / 64.0f, static_cast<float>(to->x) / 64.0f, -static_cast<float>(to->y) / 64.0f);
    return 0;
  };
  FT_Outline_Decompose(&ft->glyph->outline, &funcs, &builder);
  // The builder already holds the points as floats, so the outline can go before the mask is made.
  // The face is released before the library that owns it.
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
  return mask_of(builder);
}

CoverageGlyph unhinted_mask(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size) {
  vesk_vector::PathBuilder builder;
  // Font units are scaled to pixels by size over units per em: at 1000 units and 24 pixels, a
  // point at 500 lands on 12. The last argument is the horizontal shift in pixels.
  PlacedPathPen pen(builder, size / static_cast<float>(face.units_per_em), 0.0f);
  vesk_text::draw_synthesized_outline(face, glyph, pen);
  return mask_of(builder);
}

std::uint8_t coverage_at(const CoverageGlyph& g, int x, int y) {
  // Pixels outside the mask count as uncovered. With left 2 and width 3, columns 2 to 4 are read
  // from the mask and column 5 gives 0.
  if (x < g.left || y < g.top || x >= g.left + static_cast<int>(g.width) || y >= g.top + static_cast<int>(g.height)) {
    return 0;
  }
  return g.pixels[static_cast<std::size_t>(y - g.top) * g.width + static_cast<std::size_t>(x - g.left)];
}

// The largest byte difference over both masks, pixel by pixel at their places: a bound one
// column wider (an outline point a rounding step past a pixel edge) is no difference.
int max_difference(const CoverageGlyph& a, const CoverageGlyph& b) {
  int worst = 0;
  // The scan covers the union of both rectangles, so ink that only one mask has counts at its full
  // value.
  const int x0 = std::min(a.left, b.left), y0 = std::min(a.top, b.top);
  const int x1 = std::max(a.left + static_cast<int>(a.width), b.left + static_cast<int>(b.width));
  const int y1 = std::max(a.top + static_cast<int>(a.height), b.top + static_cast<int>(b.height));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) worst = std::max(worst, std::abs(coverage_at(a, x, y) - coverage_at(b, x, y)));
  }
  return worst;
}

TEST(CoverageGlyph, SmallPlainGlyphsAreHintedAndTheRestAreNot) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const vesk_text::LoadedFace bold = testing::synthetic_bold(*noto);
  const vesk_text::FontStack stack = stack_of({*noto, bold});
  const std::uint32_t a = glyph_of(*noto, U'a');
  struct Case {
    const char* name;
    // Held by reference, so the faces must outlive the case table.
    const vesk_text::LoadedFace& face;
    float size;
    bool hinted;
  };
  const Case cases[] = {{"24 hinted", *noto, 24.0f, true},
                        {"11 hinted", *noto, 11.0f, true},
                        {"24.5 unhinted", *noto, 24.5f, false},
                        {"synthetic bold at 12, unhinted", bold, 12.0f, false}};
  for (const Case& c : cases) {
    const auto mask = rasterize_coverage(face_glyph_key(c.face, a, c.size), stack);
    ASSERT_TRUE(mask) << c.name;
    const CoverageGlyph hinted = freetype_hinted_mask(c.face, a, c.size);
    const CoverageGlyph plain = unhinted_mask(c.face, a, c.size);
    // Font units and back cost a rounding step at most, never a visible change.
    EXPECT_LE(max_difference(*mask, c.hinted ? hinted : plain), 1) << c.name;
    // Matching one oracle proves little if both look alike, so the mask must also differ clearly
    // from the other one somewhere.
    EXPECT_GT(max_difference(*mask, c.hinted ? plain : hinted), 16) << c.name;
  }
}

TEST(CoverageGlyph, AFaceTheHinterRefusesIsDrawnUnhinted) {
  // FreeType will not open a face whose head gives 0 units per em; HarfBuzz draws its outline.
  std::ifstream in(vesk_testing::source_dir() + "/framework/text/fonts/tests/data/zero_units_per_em.ttf",
                   std::ios::binary);
  auto face = vesk_text::face_from_bytes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  ASSERT_TRUE(face);
  const vesk_text::FontStack stack = stack_of({*face});
  // The test above expects hinting for a plain face at 12 pixels, so that size exercises the
  // fallback. The match must be exact here.
  for (const float size : {12.0f, 30.0f}) {
    const auto mask = rasterize_coverage(face_glyph_key(*face, glyph_of(*face, U'a'), size), stack);
    ASSERT_TRUE(mask) << size;
    EXPECT_EQ(max_difference(*mask, unhinted_mask(*face, glyph_of(*face, U'a'), size)), 0) << size;
  }
}

TEST(CoverageGlyph, QuarterPixelPhaseMovesTheOutline) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const vesk_text::FontStack stack = stack_of({*noto});
  const std::uint32_t l = glyph_of(*noto, U'l');
  const auto at0 = rasterize_coverage(face_glyph_key(*noto, l, 30.0f, 0), stack);
  // Phase 2 is two quarter pixels, hence the 0.5 shift given to the oracle's pen below.
  const auto at2 = rasterize_coverage(face_glyph_key(*noto, l, 30.0f, 2), stack);
  ASSERT_TRUE(at0 && at2);
  vesk_vector::PathBuilder builder;
  PlacedPathPen pen(builder, 30.0f / static_cast<float>(noto->units_per_em), 0.5f);
  vesk_text::draw_glyph_outline(*noto, l, pen);
  EXPECT_EQ(max_difference(*at2, mask_of(builder)), 0);
  EXPECT_NE(max_difference(*at0, *at2), 0);
}

TEST(CoverageGlyph, CellFontGlyphsAreSquaresOfDots) {
  const vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  struct Case {
    char32_t c;
    std::uint32_t size;
    std::uint32_t scale, width, height;
  };
  // A cell is 6 by 8 dots, each a square of scale pixels: scale 3 gives 18 by 24. Size 0 still
  // draws at scale 1 and size 40 at 16. The wide U+4E00 takes two cells, so scale 2 gives 24 by
  // 16.
  const Case cases[] = {{U'A', 3, 3, 18, 24},      {U'A', 0, 1, 6, 8},        {U'A', 40, 16, 96, 128},
                        {U'a', 1, 1, 6, 8},        {U'\u4e00', 2, 2, 24, 16}};
  for (const Case& c : cases) {
    const auto mask = rasterize_coverage(cell_glyph_key(c.c, c.size), stack);
    ASSERT_TRUE(mask) << c.size;
    EXPECT_EQ(mask->width, c.width) << c.size;
    EXPECT_EQ(mask->height, c.height) << c.size;
    EXPECT_EQ(mask->left, 0);
    EXPECT_EQ(mask->top, 0);
    const vesk_text::GlyphRows rows = vesk_text::builtin_glyph_rows(c.c);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < mask->height; ++y) {
      for (std::uint32_t x = 0; x < mask->width; ++x) {
        const std::uint32_t row = y / c.scale, column = x / c.scale;
        // Dots fill 5 columns and 7 rows, and the rest of the cell must be blank. The row test
        // comes first and keeps the index inside rows. Bit 16 is the leftmost column: at scale 3,
        // x = 7 is column 2, tested with bit 4.
        const bool dot = row < 7 && column < 5 && (rows[row] & (16u >> column)) != 0;
        wrong += mask->pixels[y * mask->width + x] != (dot ? 255 : 0);
      }
    }
    EXPECT_EQ(wrong, 0u) << c.size;
  }
  EXPECT_FALSE(rasterize_coverage(cell_glyph_key(U'\u0301', 2), stack)) << "a combining mark takes no cell";
}

TEST(CoverageGlyph, GlyphsWithoutMasksAreCachedAsEmpty) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const vesk_text::FontStack stack = stack_of({*noto});
  GlyphCaches caches;
  // Each key fails to give a mask for its own reason, among them blank glyphs, a glyph number
  // beyond the font, and sizes of NaN and 0. NaN never equals itself as a float, so finding that
  // key again depends on comparing the size by its bits.
  const GlyphKey keys[] = {cell_glyph_key(U' ', 2), face_glyph_key(*noto, glyph_of(*noto, U' '), 14.0f),
                           face_glyph_key(*noto, 0xFFFFFF, 14.0f), {1, 12345, 36, GlyphKey::bits_of(14.0f), 0, 0, 0, 0},
                           face_glyph_key(*noto, glyph_of(*noto, U'a'), std::nanf("")),
                           face_glyph_key(*noto, glyph_of(*noto, U'a'), 0.0f)};
  for (const GlyphKey& key : keys) {
    EXPECT_EQ(coverage_glyph(caches, key, stack), nullptr);
    // A null result alone could mean nothing was stored; the entry shows that the failure itself
    // is remembered.
    ASSERT_TRUE(caches.coverage.contains(key));
  }
  // One entry per key: no two of them collide, and none adds a second entry.
  EXPECT_EQ(caches.coverage.size(), std::size(keys));
  const GlyphKey a = face_glyph_key(*noto, glyph_of(*noto, U'a'), 14.0f, 1);
  const auto first = coverage_glyph(caches, a, stack);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(coverage_glyph(caches, a, stack), first) << "the second ask is the cached mask";
  // The phase is part of the key, so the same glyph at another phase gets its own mask.
  EXPECT_NE(coverage_glyph(caches, face_glyph_key(*noto, glyph_of(*noto, U'a'), 14.0f, 2), stack), first);
}

}  // namespace
}  // namespace vesk_paint::software
