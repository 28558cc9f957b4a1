#pragma once
// The depth pyramid read by screen-space reflections (vesk::hiz), screen-space indirect diffuse
// and GPU occlusion culling: a mip chain whose texels keep the nearest and the farthest depth of
// the area they cover (red and green, depth in [0, 1], smaller nearer). This makes the
// "hiz-build" layout and its two full-screen pipelines (level 0 from the prepass depth, each
// further level from the one above), and the 1x1 stand-ins the lights group binds when an input
// of a frame is missing. The pyramid texture and the passes that fill it are per-frame work.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

// Fragments `fs_init` (the depth texel under the fragment as (d, d)) and `fs_reduce` (the
// nearest and farthest of the source texels the destination texel covers; an odd level's last
// row and column fold into the last destination texels) over `vs_fullscreen`: group 0 `depth`
// (texture_depth_2d) and `source` (the level above).
std::string_view hiz_build_shader_source();
// Fragment: 0 depth texture 2D, 1 unfilterable float texture 2D.
LayoutEntries hiz_build_layout_entries();

// Made in every configuration.
struct ScreenSpaceInputs {
  vesk_gpu::TextureViewHandle unoccluded;  // "scene-unoccluded": R16Float, one texel 1.0
  vesk_gpu::SamplerHandle scene_color_sampler;  // "scene-color"
};
ScreenSpaceInputs create_screen_space_inputs(const vesk_gpu::Device& device);

// Made only with `screen_space`.
struct DepthPyramidObjects {
  BindLayout layout;  // "hiz-build"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::RenderPipelineHandle init;    // fs_init, Rg32Float
  vesk_gpu::RenderPipelineHandle reduce;  // fs_reduce, Rg32Float
  // "screen-space-depth-stand-in" in the scene depth format: the depth binding of the reduce
  // passes, which read only the level above.
  vesk_gpu::TextureHandle depth_stand_in;
  vesk_gpu::TextureViewHandle depth_stand_in_view;
  vesk_gpu::TextureViewHandle indirect_stand_in;  // "screen-space-stand-in", Rgba16Float (0, 0, 0, 0)
  vesk_gpu::TextureViewHandle pyramid_stand_in;   // "screen-space-stand-in", Rg32Float (1, 1): all far
};

struct ScreenSpaceResources {
  ScreenSpaceInputs inputs;
  std::optional<DepthPyramidObjects> pyramid;
};

// The inputs at once; with `screen_space` then the two pipelines, each awaited in turn, and the
// stand-ins. The device and the cache outlive the future.
class ScreenSpaceBuild {
 public:
  ScreenSpaceBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                   const SceneShaderConfig& config);
  std::optional<std::expected<ScreenSpaceResources, PipelineError>> poll(const vesk::Waker& waker);

 private:
  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  vesk_gpu::TextureFormat depth_format_;
  ScreenSpaceResources resources_;
  std::optional<ScreenSpacePipelineBuild> build_;
  bool reducing_ = false;  // the init pipeline is in, the reduce one is building
};
ScreenSpaceBuild build_screen_space(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const SceneShaderConfig& config);

}  // namespace vesk_render
