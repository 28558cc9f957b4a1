#pragma once
// Glyph outlines as pen calls, in font units with y up: the pen interface every outline consumer
// implements, the unhinted outline of a face at its variations (HarfBuzz), and the hinted outline
// small coverage masks are made from (FreeType).
//
// Hinting: FreeType's default hinting (FT_LOAD_NO_BITMAP, the normal target), with the face's
// variations set as design coordinates. Which engine and mode hint a glyph is the parser's
// choice; masks made from hinted outlines are therefore pinned to Debian 12's FreeType 2.12.
#include <cstdint>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

class GlyphPen {
 public:
  virtual ~GlyphPen() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
};

// The unhinted outline at the face's variations, in font units. False when the face has no such
// glyph; the pen may then have received part of an outline, which the caller discards. A glyph
// without contours (a space) is drawn, with no calls.
bool draw_glyph_outline(const LoadedFace& face, std::uint32_t glyph, GlyphPen& pen);

// The hinted outline at `pixel_size` pixels per em, in pixels with y up (FreeType's 26.6 points
// divided by 64). False when FreeType cannot open the face or load the glyph as an outline.
bool draw_hinted_outline(const LoadedFace& face, std::uint32_t glyph, float pixel_size, GlyphPen& pen);

}  // namespace vesk_text
