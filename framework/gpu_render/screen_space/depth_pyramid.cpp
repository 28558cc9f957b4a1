#include "framework/gpu_render/screen_space/depth_pyramid.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/math/binary16.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace depth_pyramid_source {

// Both entry points share one module and one layout, though each reads just one binding. In
// fs_reduce, a source 5 texels wide gives a destination 2 wide: column 0 reads source 0 and 1,
// while column 1 has base 2, and 2 + 2 equals the last index 4, so it reads 2, 3 and 4. Without
// that extra column the farthest depth could miss a texel and the bounds would be wrong. A source
// 1 texel wide gets no extra, and the clamp makes both reads hit texel 0. The starting values 1
// and 0 are the opposite ends of the depth range, so the first texel replaces them.
constexpr std::string_view wgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth

@group(0) @binding(0) var depth: texture_depth_2d;
@group(0) @binding(1) var source: texture_2d<f32>;

@fragment
fn fs_init(in: FullscreenOut) -> @location(0) vec4<f32> {
  let d = vesk_scene_depth(depth, vec2<i32>(in.clip.xy));
  return vec4<f32>(d, d, 0.0, 1.0);
}

// Each destination texel covers the 2 x 2 source texels at twice its position; on an odd level
// the last destination column (row) also takes the source's last column (row), which halving
// rounded away, so it covers 3 source texels on that axis.
@fragment
fn fs_reduce(in: FullscreenOut) -> @location(0) vec4<f32> {
  let src = vec2<i32>(textureDimensions(source, 0));
  let base = 2 * vec2<i32>(in.clip.xy);
  let odd = (src % vec2<i32>(2)) == vec2<i32>(1);
  let last = (base + vec2<i32>(2)) == (src - vec2<i32>(1));
  let extra = select(vec2<i32>(0), vec2<i32>(1), odd & last);
  var nearest = 1.0;
  var farthest = 0.0;
  for (var y = 0; y <= 1 + extra.y; y = y + 1) {
    for (var x = 0; x <= 1 + extra.x; x = x + 1) {
      let texel = clamp(base + vec2<i32>(x, y), vec2<i32>(0), src - vec2<i32>(1));
      let cell = textureLoad(source, texel, 0).rg;
      nearest = min(nearest, cell.r);
      farthest = max(farthest, cell.g);
    }
  }
  return vec4<f32>(nearest, farthest, 0.0, 1.0);
}
)wgsl";

// Both pipelines render to this format, so it must match the format of the pyramid texture whose
// levels they are drawn into.
constexpr vesk_gpu::TextureFormat pyramid_format{vesk_gpu::FormatKind::rg32_float};

std::array<std::byte, 8> two_floats(float a, float b) {
  std::array<std::byte, 8> bytes{};
  std::memcpy(bytes.data(), &a, 4);
  std::memcpy(bytes.data() + 4, &b, 4);
  return bytes;
}

}  // namespace depth_pyramid_source

std::string_view hiz_build_shader_source() { return depth_pyramid_source::wgsl; }

// The pyramid is read with textureLoad and no sampler, so the unfilterable binding kind is enough
// for its 32-bit float format.
LayoutEntries hiz_build_layout_entries() {
  using vesk_gpu::BindingKind;
  constexpr c::WGPUFlags fragment = c::shader_stage::Fragment;
  return {
      {.binding = 0, .visibility = fragment, .kind = BindingKind::depth_texture},
      {.binding = 1, .visibility = fragment, .kind = BindingKind::unfilterable_float_texture},
  };
}

ScreenSpaceInputs create_screen_space_inputs(const vesk_gpu::Device& device) {
  ScreenSpaceInputs inputs;
  const vesk_gpu::TextureHandle unoccluded = device.create_texture({
      .label = "scene-unoccluded",
      .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
      .format = c::WGPUTextureFormat::R16Float,
  });
  // Queue writes take whole words: the half 1.0 and two bytes of row padding.
  const std::uint16_t one = vesk_math::f32_to_binary16(1.0f);
  // The low byte goes first: 1.0 as a half is 0x3C00, giving the bytes 00 3C.
  const std::array<std::byte, 4> texel{static_cast<std::byte>(one & 0xff), static_cast<std::byte>(one >> 8),
                                       std::byte{0}, std::byte{0}};
  device.write_texture(unoccluded, std::span<const std::byte>(texel.data(), 2), 2, 1, 1);
  inputs.unoccluded = vesk_gpu::create_view(unoccluded);
  inputs.scene_color_sampler = create_sampler_labeled(device, "scene-color");
  return inputs;
}

ScreenSpaceBuild::ScreenSpaceBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   const SceneShaderConfig& config)
    : cache_(std::move(cache)), device_(&device), depth_format_(config.depth_format) {
  resources_.inputs = create_screen_space_inputs(device);
  // Leaving pyramid empty is the signal poll uses to finish at once.
  if (!config.screen_space) return;
  DepthPyramidObjects& pyramid = resources_.pyramid.emplace();
  pyramid.layout = create_bind_layout(device, {"hiz-build", hiz_build_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {pyramid.layout.handle};
  pyramid.pipeline_layout = create_pipeline_layout_for(device, "hiz-build", groups);
  // Only the level 0 pipeline is requested here; poll requests the reduce pipeline after this one
  // succeeds.
  build_.emplace(build_screen_space_pipeline(cache_, device, "hiz-build", hiz_build_shader_source(),
                                             pyramid.pipeline_layout, "fs_init", depth_pyramid_source::pyramid_format));
}

// Returns nothing while a pipeline is pending. A result is final, because success moves resources_
// out and an error abandons the sequence, so poll must not be called after either.
std::optional<std::expected<ScreenSpaceResources, PipelineError>> ScreenSpaceBuild::poll(const vesk::Waker& waker) {
  if (!resources_.pyramid) return std::move(resources_);
  DepthPyramidObjects& pyramid = *resources_.pyramid;
  const vesk_gpu::Device& device = *device_;
  // Looping matters when the first pipeline is ready: the second is started and polled with the
  // same waker in this call. Returning right after starting it would leave nobody registered to be
  // woken for it.
  while (build_) {
    auto done = build_->poll(waker);
    if (!done) return std::nullopt;
    // The finished build is cleared before its result is used, so the loop ends after the reduce
    // pipeline unless the init branch puts a new build in its place.
    build_.reset();
    if (!*done) return std::unexpected(std::move(done->error()));
    if (!reducing_) {
      pyramid.init = std::move(**done);
      reducing_ = true;
      build_.emplace(build_screen_space_pipeline(cache_, device, "hiz-build", hiz_build_shader_source(),
                                                 pyramid.pipeline_layout, "fs_reduce",
                                                 depth_pyramid_source::pyramid_format));
    } else {
      pyramid.reduce = std::move(**done);
    }
  }
  const auto depth_format = vesk_gpu::to_c(depth_format_);
  if (!depth_format) {
    return std::unexpected(PipelineError{PipelineError::Kind::invalid, "the scene depth format has no texture form"});
  }
  pyramid.depth_stand_in = device.create_texture({
      .label = "screen-space-depth-stand-in",
      .usage = c::texture_usage::TextureBinding,
      .format = *depth_format,
  });
  pyramid.depth_stand_in_view = vesk_gpu::create_view(pyramid.depth_stand_in);
  const std::array<std::byte, 8> no_indirect{};  // four half zeros
  pyramid.indirect_stand_in = create_placeholder_texture(device, c::WGPUTextureFormat::RGBA16Float, no_indirect);
  // Depth 1.0 in both channels reads as nothing nearer than the far plane. The same texture fills
  // the source slot of the level 0 pass, whose shader does not read it.
  const std::array<std::byte, 8> far_plane = depth_pyramid_source::two_floats(1.0f, 1.0f);
  pyramid.pyramid_stand_in = create_placeholder_texture(device, c::WGPUTextureFormat::RG32Float, far_plane);
  return std::move(resources_);
}

ScreenSpaceBuild build_screen_space(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const SceneShaderConfig& config) {
  return ScreenSpaceBuild(std::move(cache), device, config);
}

}  // namespace vesk_render
