/*
 * Copies the current image of a named scene into CPU memory as tightly packed RGBA8. The scene's
 * resolved colour is drawn through the composite pass into a temporary texture, that draw is
 * submitted, and only then is the texture read back, so the bytes include the finished draw. A
 * missing piece at any stage ends the capture with nothing instead of partial pixels.
 */
#include "framework/gpu_render/scene_view_capture.h"

#include <cstring>

#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/scene_images.h"

namespace vesk_render {

std::optional<SceneViewPixels> read_scene_view_pixels(SurfacePresenter& presenter, std::string_view name) {
  if (!presenter.gpu) return std::nullopt;
  // Viewport renderers are searched first, so when a scene target has the same name the viewport's
  // image is the one captured.
  SceneRenderer* renderer = find_viewport_renderer(presenter.viewport_renderers, name);
  if (renderer == nullptr) {
    SceneTarget* target = find_scene_target(presenter.scene_targets, name);
    if (target != nullptr) renderer = target->renderer.get();
  }
  const SceneViewportPass& composite = presenter.parts.viewport_pass_rgba8;
  if (renderer == nullptr || !renderer->resolved_color_view() || !composite.pipeline) return std::nullopt;
  const TargetSize size = renderer->sizes.allocated;
  if (size.width == 0 || size.height == 0) return std::nullopt;

  namespace c = vesk_gpu::c;
  const GpuContext& gpu = *presenter.gpu;
  const vesk_gpu::TextureHandle copy =
      gpu.device.create_texture({.label = "scene-view-capture",
                                 .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                 .width = size.width,
                                 .height = size.height,
                                 .format = c::WGPUTextureFormat::RGBA8Unorm});
  vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("scene-view-capture");
  blit_scene_image(gpu.device, composite, renderer->resolved_color_view(), vesk_gpu::create_view(copy), encoder);
  gpu.device.submit_one(encoder.finish("scene-view-capture"));

  auto pending = gpu_readback_copy(gpu, copy);
  if (!pending) return std::nullopt;
  auto bytes = gpu_readback_wait(*pending);
  // Widening before multiplying keeps the product out of 32 bits, where 32768 x 32768 x 4 would
  // wrap to 0. Requiring this exact size also bounds the copy below.
  const std::size_t expected = std::size_t{size.width} * size.height * 4;
  if (!bytes || bytes->size() != expected) return std::nullopt;
  SceneViewPixels pixels{std::vector<std::uint8_t>(expected), size.width, size.height};
  std::memcpy(pixels.rgba.data(), bytes->data(), expected);
  return pixels;
}

}  // namespace vesk_render
