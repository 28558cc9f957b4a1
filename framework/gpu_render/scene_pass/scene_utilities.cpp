/*
 * Holds independent helpers for building scene resources: filled buffers, full-screen pipelines,
 * one-texel textures and half-float table data. The pipeline helper is the only one that finishes
 * later: it fills a request, hands it to a build object and leaves the caller to poll that object.
 * The others do their work before returning, and the buffer helper passes a creation error back
 * unchanged.
 */
#include "framework/gpu_render/scene_pass/scene_utilities.h"

#include <algorithm>

#include "framework/math/binary16.h"

namespace vesk_render {

std::expected<vesk_gpu::BufferHandle, std::string> create_buffer_with_data(const vesk_gpu::Device& device,
                                                                          std::string_view label,
                                                                          vesk_gpu::c::WGPUFlags usage,
                                                                          std::span<const std::byte> bytes) {
  // The minimum applies before the rounding: 0 bytes give 16, 18 bytes give (18 + 3) / 4 * 4 = 20.
  const std::uint64_t size = (std::max<std::uint64_t>(bytes.size(), 16) + 3) / 4 * 4;
  auto buffer = device.create_buffer({std::string(label), usage | vesk_gpu::c::buffer_usage::CopyDst, size});
  if (!buffer) return buffer;
  if (!bytes.empty()) {
    // Queue writes take whole words: the tail past the data is zero, as the buffer starts.
    if (bytes.size() % 4 == 0) {
      device.write_buffer(*buffer, 0, bytes);
    } else {
      // Pads a copy, because the caller's span is read-only and may end right after its data. 18
      // bytes become 20, the last two zero; the buffer size was rounded the same way, so the
      // padded write always fits.
      std::vector<std::byte> padded(bytes.begin(), bytes.end());
      padded.resize((bytes.size() + 3) / 4 * 4);
      device.write_buffer(*buffer, 0, padded);
    }
  }
  return buffer;
}

// The build is started from `*request_`, so `request_` has to be declared, and thus initialised,
// before `build_`. Holding the request on the heap keeps its address fixed when this object moves,
// and reverse destruction order ends the build before the request goes.
ScreenSpacePipelineBuild::ScreenSpacePipelineBuild(std::shared_ptr<PipelineCache> cache,
                                                   const vesk_gpu::Device& device,
                                                   std::unique_ptr<RenderPipelineRequest> request)
    : request_(std::move(request)), build_(create_pipeline_checked(std::move(cache), device, *request_)) {}

std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> ScreenSpacePipelineBuild::poll(
    const vesk::Waker& waker) {
  return build_.poll(waker);
}

ScreenSpacePipelineBuild build_screen_space_pipeline(std::shared_ptr<PipelineCache> cache,
                                                     const vesk_gpu::Device& device, std::string_view label,
                                                     std::string_view wgsl, vesk_gpu::PipelineLayoutHandle layout,
                                                     std::string_view fragment_entry,
                                                     vesk_gpu::TextureFormat format) {
  auto request = std::make_unique<RenderPipelineRequest>();
  // The same format goes into the key and into the colour target below; change both together, or
  // the key would describe a different pipeline from the one requested.
  request->key.color_formats = {format};
  request->key.label = std::string(label);
  request->wgsl = std::string(wgsl);
  request->layout = std::move(layout);
  request->vertex_entry = "vs_fullscreen";
  request->fragment_entry = std::string(fragment_entry);
  request->targets = {vesk_gpu::ColorTargetState{format}};
  request->primitive = {};  // triangle list, counter-clockwise front faces, no culling
  return ScreenSpacePipelineBuild(std::move(cache), device, std::move(request));
}

vesk_gpu::TextureViewHandle create_placeholder_texture(const vesk_gpu::Device& device,
                                                       vesk_gpu::c::WGPUTextureFormat format,
                                                       std::span<const std::byte, 8> texel) {
  using namespace vesk_gpu::c;
  const vesk_gpu::TextureHandle texture = device.create_texture({
      .label = "screen-space-stand-in",
      .usage = texture_usage::CopyDst | texture_usage::TextureBinding,
      .format = format,
  });
  // The texel is always 8 bytes, which suits formats of that texel size such as RGBA16Float.
  device.write_texture(texture, texel, 8, 1, 1);
  return vesk_gpu::create_view(texture);
}

// Adds exactly two bytes, low byte first: 0.5 is 0x3800 and appends 00 38, while 2.0 is clamped to
// 1.0, 0x3C00, and appends 00 3C.
void push_unorm_half(std::vector<std::byte>& bytes, float x) {
  const std::uint16_t half = vesk_math::f32_to_binary16(std::clamp(x, 0.0f, 1.0f));
  bytes.push_back(static_cast<std::byte>(half & 0xff));
  bytes.push_back(static_cast<std::byte>(half >> 8));
}

}  // namespace vesk_render
