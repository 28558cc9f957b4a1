#pragma once
// 8-bit coverage masks of glyphs at their exact pixel size and quarter-pixel phase: face glyphs
// filled from their outline (hinted up to 24 pixels), cell-font glyphs drawn dot by dot. Small
// plain text is blitted from these, and cell-font distance fields are traced from them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/paint/software/glyph_caches.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint::software {

struct CoverageGlyph {
  std::vector<std::uint8_t> pixels;  // row-major, width × height
  // The mask's top-left relative to the glyph's placed position: the origin on the baseline for
  // a face glyph, the cell's top-left for a cell-font glyph.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Glyphs up to this many pixels are hinted.
inline constexpr float kMaxHintedSize = 24.0f;

// The cached mask, or the one made now and cached under the whole key, a missing one included.
std::shared_ptr<const CoverageGlyph> coverage_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                    const vesk_text::FontStack& stack);
std::optional<CoverageGlyph> rasterize_coverage(const GlyphKey& key, const vesk_text::FontStack& stack);

// The glyph's outline in pixels (y down, moved right by x_offset) into the builder: hinted at
// `size` pixels when 1 ≤ size ≤ 24 and the face is drawn without synthesis, else unhinted with
// the face's synthesis. False when the glyph has no outline.
bool place_glyph_outline(const vesk_text::LoadedFace& face, std::uint32_t glyph, vesk_vector::PathBuilder& builder,
                         float scale, float x_offset, float size);

}  // namespace vesk_paint::software
