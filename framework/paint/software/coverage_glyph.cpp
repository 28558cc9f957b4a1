/*
 * Turns a glyph key into an 8-bit coverage mask and caches the result. coverage_glyph looks the
 * key up and, on a miss, has rasterize_coverage build the mask from a face's outline or from the
 * cell font's dot rows, as the key's kind says. The kind also decides how size_bits is read: the
 * bits of a float pixel size for a face glyph, a whole-number dot scale for a cell glyph. Both
 * routes give no mask when no pixel is covered.
 */
#include "framework/paint/software/coverage_glyph.h"

#include <algorithm>
#include <string>

#include "framework/base/utf8.h"
#include "framework/paint/software/glyph_pens.h"
#include "framework/text/unicode/cell_font.h"
#include "framework/text/unicode/char_width.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

// Outline masks stay within this many pixels of the glyph origin on both axes.
constexpr int kOutlineClip = 8192;
constexpr std::uint32_t kMaxCellScale = 16;
constexpr std::uint32_t kMaxCellMaskSide = 4096;
// A cell is 6 dots wide and 8 high: the 5 × 7 glyph with one blank column and row.
constexpr std::uint32_t kCellDotsWide = 6;
constexpr std::uint32_t kCellDotsHigh = 8;

bool any_covered(const std::vector<std::uint8_t>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v != 0; });
}

std::optional<CoverageGlyph> face_coverage(const GlyphKey& key, const vesk_text::FontStack& stack) {
  const auto face = stack.face_by_key(key.face_key);
  if (!face) return std::nullopt;
  const float size = std::bit_cast<float>(key.size_bits);
  // The floor of 1 keeps a face that reports 0 units per em from dividing by zero.
  const float scale = size / static_cast<float>(std::max<std::uint16_t>(face->units_per_em, 1));
  vesk_vector::PathBuilder builder;
  // The subpixel phase counts quarter pixels, so 3 moves the outline 0.75 pixels right before it
  // is filled.
  if (!place_glyph_outline(*face, key.id, builder, scale, static_cast<float>(key.subpixel) * 0.25f, size)) {
    return std::nullopt;
  }
  const vesk_ui::ClipPath fill{builder.finish(), vesk_ui::FillRule::NonZero, vesk_math::Affine2d::identity(), {}};
  auto mask = vesk_vector::clip_path_mask(fill, {-kOutlineClip, -kOutlineClip, kOutlineClip, kOutlineClip});
  if (!mask || !any_covered(mask->values)) return std::nullopt;
  return CoverageGlyph{std::move(mask->values), mask->rect.x0, mask->rect.y0,
                       static_cast<std::uint32_t>(mask->rect.x1 - mask->rect.x0),
                       static_cast<std::uint32_t>(mask->rect.y1 - mask->rect.y0)};
}

std::optional<CoverageGlyph> cell_coverage(const GlyphKey& key) {
  // A scale of 0 is drawn as 1, and anything above 16 as 16.
  const std::uint32_t k = std::clamp<std::uint32_t>(key.size_bits, 1, kMaxCellScale);
  const auto c = static_cast<char32_t>(key.id);
  std::string text;
  vesk::append_utf8(text, c);
  const std::uint32_t cells = std::max<std::uint32_t>(vesk_text::display_columns(text), 1);
  // Worked in 64 bits so that the side check below sees the true product. One column at scale 2
  // gives 12 × 16 pixels.
  const std::uint64_t width = std::uint64_t{kCellDotsWide} * cells * k;
  const std::uint64_t height = std::uint64_t{kCellDotsHigh} * k;
  if (width < 1 || width > kMaxCellMaskSide || height < 1 || height > kMaxCellMaskSide) return std::nullopt;
  // Needed because the column count above was raised to at least 1, which would otherwise give a
  // zero-width character a cell of its own.
  if (vesk_text::char_width_class(c) == 0) return std::nullopt;
  CoverageGlyph glyph{std::vector<std::uint8_t>(width * height), 0, 0, static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height)};
  const vesk_text::GlyphRows rows = vesk_text::builtin_glyph_rows(c);
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    for (std::uint32_t j = 0; j < 5; ++j) {
      // Bit 4 is the leftmost dot and bit 0 the rightmost, so a row of 17 (binary 10001) sets
      // columns 0 and 4.
      if ((rows[i] & (16u >> j)) == 0) continue;
      // Each dot becomes a k × k square: at scale 2, row 1 and column 4 fill pixel rows 2 and 3,
      // columns 8 and 9.
      for (std::uint32_t y = i * k; y < (i + 1) * k; ++y) {
        std::fill_n(glyph.pixels.begin() + static_cast<std::ptrdiff_t>(y * width + j * k), k, std::uint8_t{255});
      }
    }
  }
  if (!any_covered(glyph.pixels)) return std::nullopt;
  return glyph;
}

}  // namespace

bool place_glyph_outline(const vesk_text::LoadedFace& face, std::uint32_t glyph, vesk_vector::PathBuilder& builder,
                         float scale, float x_offset, float size) {
  if (size >= 1.0f && size <= kMaxHintedSize && face.embolden == 0.0f && face.slant == 0.0f) {
    // A face the hinting parser refuses (FreeType will not open one whose head gives 0 units per
    // em) still has its outline: it is drawn unhinted below rather than not at all.
    vesk_text::ContourRecorder recorder;
    // Drawn into a recorder first, so a refusal part way leaves nothing in the builder before the
    // unhinted outline is added.
    if (vesk_text::draw_hinted_outline(face, glyph, size, recorder)) {
      // Hinted points come in pixels; back to font units, so that the one placement below
      // serves hinted and unhinted outlines alike.
      const float to_units = static_cast<float>(std::max<std::uint16_t>(face.units_per_em, 1)) / size;
      for (Contour& contour : recorder.contours) {
        // At 16 pixels and 2048 units per em the factor is 128, and a scale of 16 / 2048 later
        // undoes it exactly.
        for (GlyphPoint& p : contour.points) p = {p.x * to_units, p.y * to_units};
      }
      replay_contours_placed(recorder.contours, builder, scale, x_offset);
      return true;
    }
  }
  PlacedPathPen pen(builder, scale, x_offset);
  return vesk_text::draw_synthesized_outline(face, glyph, pen);
}

std::optional<CoverageGlyph> rasterize_coverage(const GlyphKey& key, const vesk_text::FontStack& stack) {
  if (key.kind == 1) return face_coverage(key, stack);
  return cell_coverage(key);
}

std::shared_ptr<const CoverageGlyph> coverage_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                    const vesk_text::FontStack& stack) {
  const auto found = caches.coverage.find(key);
  // The pointer returned may be null: that is a glyph already found to have no mask.
  if (found != caches.coverage.end()) return found->second;
  auto made = rasterize_coverage(key, stack);
  std::shared_ptr<const CoverageGlyph> stored =
      made ? std::make_shared<const CoverageGlyph>(std::move(*made)) : nullptr;
  // The cache and the caller share ownership, so a mask in use outlives its cache entry.
  caches.coverage.emplace(key, stored);
  return stored;
}

}  // namespace vesk_paint::software
