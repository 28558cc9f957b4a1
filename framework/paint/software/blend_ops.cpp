/*
 * Blends a scratch layer onto the target pixel by pixel and clears what it used.
 */
#include "framework/paint/software/blend_ops.h"

#include <algorithm>
#include <cmath>

namespace vesk_paint::software {
namespace {

std::uint32_t byte_of(float v) { return rounded_byte(v); }

}  // namespace

void composite_blend_scratch(vesk_math::BlendMode mode, std::span<std::uint8_t> scratch, const PixelTarget& target,
                             PixelRect rect) {
  // The scratch buffer has the target's dimensions, so one coordinate pair addresses both.
  const PixelTarget source{scratch, target.width, target.height};
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
      const auto c = static_cast<std::uint32_t>(column);
      const auto r = static_cast<std::uint32_t>(row);
      std::uint8_t* s = source.at(c, r);
      std::uint8_t* d = target.at(c, r);
      if (!s || !d || s[3] == 0) continue;
      const vesk_math::LinearRgba out = vesk_math::blend_premultiplied(mode, premultiplied_unit(s), premultiplied_unit(d));
      const auto channel = [&](float v) {
        // Back from premultiplied to straight: 0.25 at alpha 0.5 gives 0.5, stored as 128. Zero
        // alpha would divide by zero, so it stores 0.
        return static_cast<std::uint8_t>(out.a > 0.0f ? byte_of(std::min(v / out.a, 1.0f) * 255.0f) : 0);
      };
      d[0] = channel(out.r);
      d[1] = channel(out.g);
      d[2] = channel(out.b);
      d[3] = static_cast<std::uint8_t>(byte_of(out.a * 255.0f));
      // Cleared so the next op drawn into the scratch does not blend this pixel again.
      std::fill_n(s, 4, std::uint8_t{0});
    }
  }
}

}  // namespace vesk_paint::software
