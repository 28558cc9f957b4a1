#pragma once
// Colour glyph images (emoji and other colour glyphs), made once per glyph key: from the face's
// COLR layers, coloured from CPAL palette 0 and rasterised by the vector rasteriser, or from its
// bitmap strikes (sbix, CBLC/CBDT, EBLC/EBDT) through bounds-checked readers of our own. Only PNG
// and 32-bit strike data carry colour; a strike of 1 to 8 bits a pixel is ink without a colour of
// its own and gives no image, so the text painter draws the outline in the text colour.
//
// Resizing a strike to the drawn size resamples premultiplied pixels (an area average when
// shrinking, bilinear when enlarging) and returns to straight alpha. PNG strike data is refused
// above 1024 pixels on a side from its header, before any decoding, and libpng's own limits are
// set to the same.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/paint/software/glyph_caches.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_paint::software {

struct ColorGlyphImage {
  std::vector<std::uint8_t> pixels;  // straight RGBA8, row-major
  std::int32_t left = 0;             // top-left relative to the glyph origin on the baseline, y down
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::uint32_t kMaxColourGlyphSide = 1024;

// Whether the face's COLR data or one of its bitmap strikes has a colour form of the glyph.
bool face_has_colour_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph);
// The same for a face already known to carry colour glyph data (`has_colour_glyphs`), which
// layout asks once per face rather than once per glyph.
bool colour_face_has_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph);

// The cached image of a kind 1 key with is_color set, or the one made now and cached (a missing
// one included); none for any other key.
std::shared_ptr<const ColorGlyphImage> draw_color_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                        const vesk_text::FontStack& stack);

// One bitmap strike's record of a glyph, as the strike tables give it.
struct StrikeChoice {
  std::uint32_t ppem = 0;
  std::size_t index = 0;
};
// The smallest strike at least `size` pixels per em, else the largest; the first of equals wins.
std::optional<std::size_t> choose_strike(std::span<const std::uint32_t> ppems, float size);

// Straight RGBA8 of PNG bytes no larger than 1024 on a side; none for anything else.
struct DecodedImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
};
std::optional<DecodedImage> decode_strike_png(std::span<const std::uint8_t> bytes);
// Premultiplied BGRA8 (the 32-bit strike bitmaps) as straight RGBA8; colour 0 where alpha is 0.
std::vector<std::uint8_t> straight_from_premultiplied_bgra(std::span<const std::uint8_t> bgra);
// Straight RGBA8 resized to the given size.
std::vector<std::uint8_t> resize_straight_rgba(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                               std::uint32_t height, std::uint32_t new_width,
                                               std::uint32_t new_height);

}  // namespace vesk_paint::software
