/*
 * Picks the clear value by the target's format, decoding the colour to linear only where the
 * target encodes sRGB itself.
 */
#include "framework/gpu_render/clear_color.h"

namespace vesk_render {

vesk_gpu::ClearColor clear_color_for_target(vesk_math::Srgba colour, vesk_gpu::TextureFormat format) {
  if (vesk_gpu::is_srgb(format)) {
    const vesk_math::LinearRgba linear = vesk_math::srgba_to_linear(colour);
    return {linear.r, linear.g, linear.b, linear.a};
  }
  return {colour.r, colour.g, colour.b, colour.a};
}

}  // namespace vesk_render
