/*
 * Lays the op's text out with draw_text_run, then tries the glyph forms for each entry in a fixed
 * order, colour image, field, coverage mask, and turns the one that applies into a pixel box. An
 * entry with no image adds no box, so boxes do not line up by index with entries. An empty list
 * means no glyph has pixels, while no value means the reach is unknown.
 */
#include "framework/paint/software/text_extent.h"

#include <algorithm>
#include <cmath>

#include "framework/paint/software/colour_glyph.h"
#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/text_layout.h"
#include "framework/paint/software/text_painting.h"

namespace vesk_paint::software {
namespace {

GlyphExtent bitmap_extent(const GlyphEntry& entry, std::int32_t left, std::int32_t top, std::uint32_t width,
                          std::uint32_t height) {
  // Widened to 64 bits before adding, so an entry placed near the 32-bit limits by round_to_int
  // cannot overflow here.
  const std::int64_t x = std::int64_t{entry.x} + left, y = std::int64_t{entry.y} + top;
  return {x, y, x + width, y + height};
}

// Field rectangles are already whole pixels; far-off ones stop at a bound no canvas reaches.
std::int64_t whole_pixel(float v) {
  // The clamp keeps the cast in range but lets NaN through, so callers must check for finite
  // values first.
  constexpr double kFar = 1e15;
  return static_cast<std::int64_t>(std::clamp(static_cast<double>(v), -kFar, kFar));
}

}  // namespace

std::optional<std::vector<GlyphExtent>> text_glyph_extents(SoftwareCanvas& canvas, const vesk_ui::PaintOp::Text& op) {
  if (op.text_motion.has_value() || op.text_paint.has_value()) return std::nullopt;
  const vesk_text::FontStack& stack = canvas.font_stack;
  const std::vector<GlyphEntry> entries = draw_text_run(text_run_request(op), stack);
  std::vector<GlyphExtent> extents;
  extents.reserve(entries.size());
  GlyphCaches& caches = canvas.glyph_caches;
  // The same choice of glyph form as the canvas's main pass, so each box is the one that is drawn.
  for (const GlyphEntry& entry : entries) {
    const GlyphKey key = glyph_key_of(entry);
    if (entry.is_color != 0) {
      if (const auto image = draw_color_glyph(caches, key, stack)) {
        extents.push_back(bitmap_extent(entry, image->left, image->top, image->width, image->height));
        continue;
      }
    }
    GlyphKey plain_key = key;
    // A colour entry without a colour image falls through to here and is looked up again as a
    // plain glyph.
    plain_key.is_color = 0;
    if (entry.use_field != 0) {
      const auto field = rasterize_glyph(caches, plain_key, stack);
      if (field == nullptr) continue;
      const FieldPlace place = place_field(*field, entry, nullptr);
      const FieldRect rect = field_rect(*field, place.x, place.y, place.s);
      // The painter draws the field's rectangle and nothing outside it.
      if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) || !std::isfinite(rect.y1)) {
        // One box that cannot be bounded makes the whole op unbounded; skipping just this glyph
        // would under-report what is drawn.
        return std::nullopt;
      }
      extents.push_back({whole_pixel(rect.x0), whole_pixel(rect.y0), whole_pixel(rect.x1), whole_pixel(rect.y1)});
      continue;
    }
    if (const auto mask = coverage_glyph(caches, plain_key, stack)) {
      extents.push_back(bitmap_extent(entry, mask->left, mask->top, mask->width, mask->height));
    }
  }
  return extents;
}

}  // namespace vesk_paint::software
