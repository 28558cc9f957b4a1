#include "framework/gpu_render/screen_space/scene_color_mips.h"

#include <string>
#include <utility>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

namespace scene_color_mips_source {

// Drawn into a level of half the source's size, the one bilinear tap at a destination texel's
// centre falls on the shared corner of four source texels and averages them; into a level of the
// source's size it copies. Alpha is 1: the chain holds opaque colour only.
constexpr std::string_view wgsl = R"wgsl(#import vesk::fullscreen

@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var linear_clamp: sampler;

@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  return vec4<f32>(textureSampleLevel(source, linear_clamp, in.uv, 0.0).rgb, 1.0);
}
)wgsl";

}  // namespace scene_color_mips_source

std::string_view scene_color_mip_shader_source() { return scene_color_mips_source::wgsl; }

SceneColorMipBuild::SceneColorMipBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                       const SceneShaderConfig& config) {
  mip_.layout = create_texture_sampler_layout(device, "scene-color-mip");
  const vesk_gpu::BindGroupLayoutHandle groups[] = {mip_.layout};
  mip_.pipeline_layout = create_pipeline_layout_for(device, "scene-color-mip", groups);
  FullscreenPipelineDesc desc;
  desc.vertex_entry = "vs_fullscreen";
  desc.fragment_entry = "fs_main";
  desc.label = "scene-color-mip";
  desc.wgsl = std::string(scene_color_mip_shader_source());
  desc.layout = mip_.pipeline_layout;
  desc.target = {config.color_format};
  build_.emplace(build_fullscreen_pipeline(std::move(cache), device, desc));
}

std::optional<std::expected<SceneColorMip, PipelineError>> SceneColorMipBuild::poll(const vesk::Waker& waker) {
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(std::move(done->error()));
  mip_.pipeline = std::move(**done);
  return std::move(mip_);
}

SceneColorMipBuild build_scene_color_mip(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         const SceneShaderConfig& config) {
  return SceneColorMipBuild(std::move(cache), device, config);
}

}  // namespace vesk_render
