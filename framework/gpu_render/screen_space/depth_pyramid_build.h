#pragma once
// The depth pyramid texture of a view and the passes that fill it from a prepass depth: level 0
// copies the depth into (nearest, farthest), each further level reduces the one above. The
// texture follows the view size; the prepass builds it from the first culling phase's depth and
// again from the final depth, which the next frame's first phase tests against.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/screen_space/depth_pyramid.h"

namespace vesk_render {

// floor(log2(max(width, height))) + 1, each side taken as at least 1.
std::uint32_t depth_pyramid_mip_count(std::uint32_t width, std::uint32_t height);

// "depth-pyramid": Rg32Float, texture-binding and render-attachment, one view over every level
// and one per level.
struct DepthPyramidTarget {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle all_mips;
  std::vector<vesk_gpu::TextureViewHandle> mips;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
DepthPyramidTarget create_depth_pyramid_target(const vesk_gpu::Device& device, std::uint32_t width,
                                               std::uint32_t height);

// Keeps the target while the view size stays, else makes it anew. True when the old one stayed
// (its contents are last frame's final depth).
bool ensure_depth_pyramid_target(std::optional<DepthPyramidTarget>& target, const vesk_gpu::Device& device,
                                 std::uint32_t width, std::uint32_t height);

// One "hiz" render pass per level ("fs_init" from `depth` into level 0, then "fs_reduce" per
// level below); nothing without a target or levels. The passes recorded.
std::uint32_t build_depth_pyramid(const DepthPyramidObjects& objects, const DepthPyramidTarget* target,
                                  const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                                  const vesk_gpu::TextureViewHandle& depth);

}  // namespace vesk_render
