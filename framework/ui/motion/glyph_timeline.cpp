/*
 * Derives a unit's start and the whole motion's length from the variant, raising a negative
 * stagger or duration to 0.
 */
#include "framework/ui/motion/glyph_timeline.h"

#include <algorithm>

namespace vesk_ui {

float glyph_unit_start(const GlyphMotion& motion, float index) {
  return glyph_units_start_together(motion) ? 0.0f : std::max(motion.stagger, 0.0f) * index;
}

float glyph_motion_span(const GlyphMotion& motion, float units) {
  const float stagger = std::max(motion.stagger, 0.0f);
  const float duration = std::max(motion.duration, 0.0f);
  const float last = std::max(units - 1.0f, 0.0f);
  // With stagger 50, duration 200 and 4 units this is 50 * 3 + 200 = 350.
  if (motion.variant == kGlyphFadeIn || motion.variant == kGlyphScaleIn) return stagger * last + duration;
  if (motion.variant == kGlyphReveal) return stagger * last;
  return duration;
}

}  // namespace vesk_ui
