/*
 * Sizes and creates the compositor's own textures. host_frame_size fits a requested frame into a
 * size limit, and the create functions add the usages each kind of texture needs. The effect pair
 * is the one piece with state: ensure_effect_textures keeps it in an EffectTextures that the
 * caller owns, whose format must be set before the first call.
 */
#include "framework/gpu_render/compositor_targets.h"

#include <algorithm>
#include <string>

#include "framework/gpu_render/gaussian_blur.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// Every format these helpers are handed has a C code (none of them is ASTC HDR).
c::WGPUTextureFormat c_format(vesk_gpu::TextureFormat format) {
  return vesk_gpu::to_c(format).value_or(c::WGPUTextureFormat::RGBA8Unorm);
}

}  // namespace

TargetSize host_frame_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_dimension) {
  const std::uint64_t w = std::max(width, 1u);
  const std::uint64_t h = std::max(height, 1u);
  const std::uint64_t longest = std::max(w, h);
  const std::uint64_t limit = std::max(max_dimension, 1u);
  if (limit >= longest) return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  const auto scaled = [&](std::uint64_t side) {
    // Multiplies before dividing, so the longer side comes out as exactly the limit. With a limit
    // of 2048, 4000 x 1000 gives 2048 x 512, while the short side of 10000 x 1 would round down to
    // 0 and is raised to 1.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(limit * side / longest, 1));
  };
  return {scaled(w), scaled(h)};
}

TextureWithView create_host_frame_target(const vesk_gpu::Device& device, std::uint32_t width, std::uint32_t height,
                                         vesk_gpu::TextureFormat format) {
  return texture_with_view(device, {.label = "vesk-host-frame",
                                    .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                    .width = width,
                                    .height = height,
                                    .format = c_format(format)});
}

TextureWithView create_sampled_texture(const vesk_gpu::Device& device, std::string_view label, std::uint32_t width,
                                       std::uint32_t height, vesk_gpu::TextureFormat format) {
  return texture_with_view(device, {.label = std::string(label),
                                    .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                    .width = std::max(width, 1u),
                                    .height = std::max(height, 1u),
                                    .format = c_format(format)});
}

vesk_gpu::TextureFormat ui_effect_format(const GpuContext& context) {
  const vesk_gpu::TextureFormat rgba16_float{vesk_gpu::FormatKind::rgba16_float};
  return gaussian_blur_work_format(context.adapter.format_capabilities(rgba16_float),
                                   vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm});
}

void ensure_effect_textures(const vesk_gpu::Device& device, EffectTextures& effects, std::uint32_t width,
                            std::uint32_t height) {
  if (effects.pair && effects.allocated.width >= width && effects.allocated.height >= height) return;
  // Takes the larger value on each axis: a pair of 800 x 600 asked for 400 x 900 becomes 800 x
  // 900, so alternating requests settle on one size instead of reallocating each time.
  const TargetSize grown = effects.pair ? TargetSize{std::max(effects.allocated.width, width),
                                                     std::max(effects.allocated.height, height)}
                                        : TargetSize{std::max(width, 1u), std::max(height, 1u)};
  // Both textures are replaced and the old contents are not carried over, so views taken from the
  // earlier pair no longer name the current one.
  effects.pair = create_texture_pair(device, "ui-effect", grown.width, grown.height, c_format(effects.format));
  effects.allocated = grown;
}

}  // namespace vesk_render
