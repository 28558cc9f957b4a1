#pragma once
// The timeline of glyph motion (style property 27) over a text's units: when each unit starts and
// when the whole motion ends, in milliseconds of the motion's clock. The animator's glyph clock
// and the painters read the same timeline.
#include "framework/ui/style/property_records.h"

namespace vesk_ui {

inline constexpr std::uint32_t kGlyphFadeIn = 0;
inline constexpr std::uint32_t kGlyphReveal = 1;
inline constexpr std::uint32_t kGlyphWave = 2;
inline constexpr std::uint32_t kGlyphJitter = 3;
inline constexpr std::uint32_t kGlyphScaleIn = 4;

// Wave and jitter move every unit from the start; the others start one stagger apart.
inline bool glyph_units_start_together(const GlyphMotion& motion) {
  return motion.variant == kGlyphWave || motion.variant == kGlyphJitter;
}

// When unit `index` starts (a negative stagger counts as 0).
float glyph_unit_start(const GlyphMotion& motion, float index);

// How long the motion takes over `units` units: a reveal ends when its last unit starts, fade-in
// and scale-in when the last unit has run its duration, the others after one duration.
float glyph_motion_span(const GlyphMotion& motion, float units);

}  // namespace vesk_ui
