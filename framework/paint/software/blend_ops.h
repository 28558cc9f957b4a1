#pragma once
// Conversions between the canvas's straight RGBA8 pixels and premultiplied floats, and the
// composite that draws one op under add, multiply or screen.
#include <cstdint>
#include <span>

#include "framework/math/colour.h"
#include "framework/paint/software/rasterizer.h"

namespace vesk_paint::software {

// A premultiplied pixel on the byte scale (colour = byte x alpha / 255, alpha 0..255) back to a
// packed straight colour; alpha rounding to 0 gives transparent black.
std::uint32_t unpremultiply_pack(float r, float g, float b, float a);

// The pixel as premultiplied floats on the unit scale (held in the maths library's four-channel
// record, which is only a container here: no linearisation happens).
vesk_math::LinearRgba premultiplied_unit(const std::uint8_t* pixel);

// Every pixel of `rect` whose scratch alpha is not 0 is blended onto the target by the mode and
// then zeroed in the scratch buffer, which ends fully transparent over the rectangle again.
void composite_blend_scratch(vesk_math::BlendMode mode, std::span<std::uint8_t> scratch, const PixelTarget& target,
                             PixelRect rect);

}  // namespace vesk_paint::software
