/*
 * Allocates the per-size pyramid texture and records the passes that fill it. The target is
 * created or kept by size, then one full-screen pass per level runs from the largest level down,
 * each reading the result of the level before it. The single-level views made with the texture
 * serve as both the attachment and the source of these passes.
 */
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"

#include <algorithm>
#include <bit>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

std::uint32_t depth_pyramid_mip_count(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t side = std::max({width, height, 1u});
  // The bit width of the longer side counts the halvings down to 1. For 1920 x 1080 it is 11:
  // 1920, 960, 480, 240, 120, 60, 30, 15, 7, 3, 1.
  return static_cast<std::uint32_t>(std::bit_width(side));
}

DepthPyramidTarget create_depth_pyramid_target(const vesk_gpu::Device& device, std::uint32_t width,
                                               std::uint32_t height) {
  namespace c = vesk_gpu::c;
  DepthPyramidTarget target;
  target.width = std::max(width, 1u);
  target.height = std::max(height, 1u);
  const std::uint32_t mips = depth_pyramid_mip_count(target.width, target.height);
  target.texture = device.create_texture(vesk_gpu::TextureDescriptor{
      .label = "depth-pyramid",
      .usage = c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
      .width = target.width,
      .height = target.height,
      .format = c::WGPUTextureFormat::RG32Float,
      .mip_level_count = mips});
  target.all_mips = vesk_gpu::create_view(target.texture, 0, mips);
  // One view per level lets a pass read level k while it writes level k + 1. A view of the full
  // chain could not be bound there, as it would include the level being written.
  for (std::uint32_t level = 0; level < mips; ++level) {
    target.mips.push_back(vesk_gpu::create_view(target.texture, level, 1));
  }
  return target;
}

// Returns true when the existing target was kept. False means the texture and its views are new,
// so nothing has been drawn into them and anything built on the old views no longer refers to this
// target.
bool ensure_depth_pyramid_target(std::optional<DepthPyramidTarget>& target, const vesk_gpu::Device& device,
                                 std::uint32_t width, std::uint32_t height) {
  // The sizes are clamped the same way as at creation. Otherwise a 0 x 0 request would never match
  // the stored 1 x 1 and would recreate the texture on every call.
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  if (target && target->width == w && target->height == h) return true;
  target = create_depth_pyramid_target(device, w, h);
  return false;
}

std::uint32_t build_depth_pyramid(const DepthPyramidObjects& objects, const DepthPyramidTarget* target,
                                  const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                                  const vesk_gpu::TextureViewHandle& depth) {
  // Having no target is a normal case that records nothing and reports zero passes.
  if (target == nullptr || target->mips.empty()) return 0;
  std::uint32_t passes = 0;
  // Level k + 1 from level k; level 0 from the prepass depth (k = -1). The binding a pass does
  // not read gets its stand-in so that the one layout serves both pipelines.
  for (std::size_t level = 0; level < target->mips.size(); ++level) {
    const bool init = level == 0;
    const vesk_gpu::BindEntry entries[] = {
        {0, init ? depth : objects.depth_stand_in_view},
        {1, init ? objects.pyramid_stand_in : target->mips[level - 1]},
    };
    const vesk_gpu::BindGroupHandle group =
        create_bind_group_from_entries(device, "hiz-build", objects.layout.handle, entries);
    const vesk_gpu::ColorAttachment colours[] = {vesk_gpu::ColorAttachment{.view = target->mips[level]}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, "hiz", colours, std::nullopt);
    pass.set_pipeline(init ? objects.init : objects.reduce);
    pass.set_bind_group(0, group);
    pass.draw(3);
    ++passes;
  }
  return passes;
}

}  // namespace vesk_render
