#pragma once
// Rough refraction reads blurrier levels of the opaque scene behind a transmissive surface: each
// frame the opaque colour is copied into level 0 of a mip chain and every further level is a
// 2 x 2 box of the one above. This makes the one pipeline that draws every level; the chain
// texture and the per-level passes are per-frame work.
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/sky/fullscreen_pipeline.h"

namespace vesk_render {

// Fragment `fs_main` over `vs_fullscreen`: group 0 `source` (the level above, or the scene) and
// `linear_clamp`; the source's colour at the fragment's uv, level 0, with alpha 1.
std::string_view scene_color_mip_shader_source();

struct SceneColorMip {
  vesk_gpu::BindGroupLayoutHandle layout;  // "scene-color-mip": 0 float texture, 1 filtering sampler
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::RenderPipelineHandle pipeline;  // target: the scene colour format
};

// Made in every configuration. The device and the cache outlive the future.
class SceneColorMipBuild {
 public:
  SceneColorMipBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                     const SceneShaderConfig& config);
  std::optional<std::expected<SceneColorMip, PipelineError>> poll(const vesk::Waker& waker);

 private:
  SceneColorMip mip_;
  std::optional<FullscreenPipelineBuild> build_;
};
SceneColorMipBuild build_scene_color_mip(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         const SceneShaderConfig& config);

}  // namespace vesk_render
