#pragma once
// A blurred layer's rows composited source-over onto the target's straight RGBA8 pixels.
#include <cstdint>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/layer_blur.h"

namespace vesk_paint::software {

// composite_source_over_steps along rows, each pixel's four values `unit_per_step` apart on the
// unit scale; a pixel whose alpha value is 0 is left as it is. The layer is flat wherever its
// content was (a fill, a clear area far from any shape): pixels whose values and destination
// repeat the last ones take their result. With `widest` lanes, where the processor has AVX2, two
// pixels go through one register, every lane computing as the one-pixel form does, so the bytes
// are the same; `narrow` keeps the one-pixel form, so the two can be compared.
struct BlurredSourceOver {
  LayerBlurLanes lanes = LayerBlurLanes::widest;
  bool have_last = false;
  std::uint64_t last_value = 0;
  std::uint32_t last_under = 0, last_result = 0;
  bool have_pair = false;
  std::uint64_t pair_values[2] = {0, 0};
  std::uint64_t pair_under = 0, pair_result = 0;
#if defined(__SSE2__)
  SourceOverRun over;
#endif

  void row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, float unit_per_step);

 private:
  void narrow_row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, float unit_per_step);
};

// A blurred backdrop's values stored back as straight bytes along a row: each pixel's values over
// kLayerBlurSteps through unpremultiply_pack. With `widest` lanes, where the processor has AVX2,
// two pixels go through one register, every lane computing as the one-pixel form does.
void store_blurred_row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count,
                       LayerBlurLanes lanes = LayerBlurLanes::widest);

}  // namespace vesk_paint::software
