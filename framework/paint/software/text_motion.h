#pragma once
// Per-glyph motion, the vertical span a text material ramps over, the halo's field pad and the
// material's colour: the parts of text painting that the software canvas and the GPU renderer
// compute alike.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/math/colour.h"
#include "framework/paint/software/text_layout.h"
#include "framework/ui/style/property_records.h"

namespace vesk_paint::software {

struct GlyphMotionState {
  float dx = 0.0f, dy = 0.0f;
  float scale = 1.0f;
  float opacity = 1.0f;
  std::uint8_t visible = 1;
  bool operator==(const GlyphMotionState&) const = default;
};

// One state per entry; entries with one cluster move as one.
std::vector<GlyphMotionState> glyph_motion_states(const vesk_ui::GlyphMotion& motion,
                                                  std::span<const GlyphEntry> entries);

struct TextSpan {
  float top = 0.0f, bottom = 1.0f;
};
TextSpan text_span(std::span<const GlyphEntry> entries, float size);

// A finite halo of width 0..1 em with halo_kind 1; any other counts as absent.
bool has_valid_halo(const vesk_ui::TextMaterial& material);
// The field pad text with this material is drawn from: 6 without a halo, else ceil(width × 64 + 2)
// within 6..255.
std::uint8_t halo_pad(const std::optional<vesk_ui::TextMaterial>& material);
// The text colour multiplied by the ramp from the top colour (t 0) to the bottom colour (t 1).
vesk_math::Srgba material_color(const vesk_ui::TextMaterial& material, vesk_math::Srgba colour, float t);

}  // namespace vesk_paint::software
