#pragma once
// Placed glyphs become pixels: coverage masks at their exact size and phase, colour glyph images
// and distance fields, each under the op's motion, material and halo, written with the text
// alpha rule and limited to the canvas and its clip.
#include <cstdint>
#include <optional>
#include <span>

#include "framework/math/colour.h"
#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/text_motion.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

struct SoftwareCanvas;

// The alpha coverage k gives a colour: between the dark and light sRGB curves by the colour's
// luma, times its alpha. 0.5 gives opaque black 0.2646 and white 0.7354.
float text_alpha(float coverage, vesk_math::Srgba colour);
// The byte alpha of byte coverage m: round(text_alpha(m / 255, colour) × 255).
std::uint8_t text_alpha_byte(std::uint8_t coverage, vesk_math::Srgba colour);

struct FieldDraw {
  float origin_x = 0.0f, origin_y = 0.0f;
  float scale = 1.0f;  // pixels per em-64 unit
  bool halo = false;
  float halo_width = 0.0f;
  vesk_math::Srgba colour;
  const vesk_ui::TextMaterial* material = nullptr;
  TextSpan span;
};

// The field glyph's pixel rectangle at this origin and scale: (x0, y0, x1, y1).
struct FieldRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
FieldRect field_rect(const MsdfGlyph& glyph, float origin_x, float origin_y, float scale);

// A field glyph's origin and scale: the pen at its quarter-pixel phase, scaled about the centre
// of its rectangle and moved by the state when there is one.
struct FieldPlace {
  float x = 0.0f, y = 0.0f, s = 1.0f;
};
FieldPlace place_field(const MsdfGlyph& field, const GlyphEntry& entry, const GlyphMotionState* state);

void draw_field_glyph(const PixelTarget& target, const MsdfGlyph& glyph, const FieldDraw& draw,
                      std::optional<PixelRect> clip);
// Mask pixel (0, 0) lands on (x, y).
void blit_coverage(const PixelTarget& target, std::span<const std::uint8_t> mask, std::uint32_t mask_width,
                   std::uint32_t mask_height, std::int64_t x, std::int64_t y, vesk_math::Srgba colour,
                   std::optional<PixelRect> clip);
// Image pixel (0, 0) lands on (x, y); alpha = round(image alpha × factor).
void blit_colour_image(const PixelTarget& target, std::span<const std::uint8_t> rgba, std::uint32_t width,
                       std::uint32_t height, std::int64_t x, std::int64_t y, float factor,
                       std::optional<PixelRect> clip);

// A bitmap's rectangle scaled about its centre by the state's scale (at least 0.001) and moved.
struct IntRect {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
IntRect transform_rect(float x, float y, float w, float h, const GlyphMotionState& state);

// The layout request of a text op (its text is borrowed from the op): weight 0 read as 400 and
// capped at 1000.
TextRunRequest text_run_request(const vesk_ui::PaintOp::Text& op);

// The text op on the canvas: layout with the canvas's font stack, then the halo pass and the
// main pass.
void draw_text_op(SoftwareCanvas& canvas, const vesk_ui::PaintOp::Text& op);

}  // namespace vesk_paint::software
