#pragma once
// The brushes of colour glyphs: what a COLR paint fills its clip with, in font units, coloured
// from the face's palette.
#include <cstdint>
#include <variant>
#include <vector>

#include "framework/math/vector.h"
#include "framework/ui/style/enums.h"

namespace vesk_paint::software {

// Palette indices are CPAL entries; 0xFFFF stands for the text colour, which a colour image cannot
// follow, so it is outside every palette.
struct ColourStop {
  float offset = 0.0f;
  std::uint16_t palette_index = 0;
  float alpha = 1.0f;
};
struct SolidBrush {
  std::uint16_t palette_index = 0;
  float alpha = 1.0f;
};
struct LinearBrush {
  vesk_math::Vec2 p0, p1;
  std::vector<ColourStop> stops;
  vesk_ui::GradientExtend extend = vesk_ui::GradientExtend::Pad;
};
struct RadialBrush {
  vesk_math::Vec2 c0;
  float r0 = 0.0f;
  vesk_math::Vec2 c1;
  float r1 = 0.0f;
  std::vector<ColourStop> stops;
  vesk_ui::GradientExtend extend = vesk_ui::GradientExtend::Pad;
};
struct SweepBrush {
  vesk_math::Vec2 centre;
  float start_angle = 0.0f;  // degrees
  float end_angle = 0.0f;
  std::vector<ColourStop> stops;
  vesk_ui::GradientExtend extend = vesk_ui::GradientExtend::Pad;
};
using Brush = std::variant<SolidBrush, LinearBrush, RadialBrush, SweepBrush>;

}  // namespace vesk_paint::software
