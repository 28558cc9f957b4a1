#pragma once
// Small canvases the painter tests draw into.
#include <algorithm>
#include <cstdint>

#include "framework/paint/software/software_canvas.h"

namespace vesk_paint::software::testing {

inline constexpr vesk_math::Srgba kBlack{0, 0, 0, 1};

// Every byte 0, so each painted pixel shows in its alpha.
inline SoftwareCanvas transparent_canvas(std::uint32_t w, std::uint32_t h) {
  SoftwareCanvas canvas = SoftwareCanvas::make(w, h);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
  return canvas;
}

}  // namespace vesk_paint::software::testing
