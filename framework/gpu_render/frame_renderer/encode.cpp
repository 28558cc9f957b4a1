#include "framework/gpu_render/frame_renderer/encode.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/render/camera/camera_layer.h"

namespace vesk_render {
namespace encode_detail {

// The look's defaults apply to the renderer's copy only, so a default never leaks back into what
// the host submitted, and only to a camera that is not orthographic (kind 0).
void apply_look_rules(scene::FrameDrawList& list, std::uint8_t look) {
  if (list.camera.projection.index() == 0) return;
  list.camera_extra = look_clear_color(list.camera_extra);
  if (look == 0) {
    list.instances_as_soft_particles = 0;
    list.only_soft_particles = 0;
  }
}

}  // namespace encode_detail

std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    const scene::SceneFrame& submitted, bool retained,
                                                    vesk_gpu::CommandEncoder& encoder) {
  if (auto layers = camera::validate_camera_layers(submitted.draws.camera_layers); !layers)
    return std::unexpected(RenderError(CameraLayers{layers.error()}));
  if (!retained) {
    prepared.list = submitted.draws;
    encode_detail::apply_look_rules(prepared.list, prepared.look);
  }
  const scene::FrameDrawList& list = retained ? submitted.draws : prepared.list;

  // Emptiness is the submitted scene's: a sky the look added to the copy does not make it drawn.
  if (draw_list_is_empty(submitted.draws)) {
    const std::array<vesk_gpu::ColorAttachment, 1> colors{vesk_gpu::ColorAttachment{
        .view = renderer.color_target.view, .clear = scene_clear_linear(list.camera_extra), .store = true}};
    { vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, "scene-clear", colors, std::nullopt); }
    if (submitted.stats) submitted.stats->store_report(scene::SceneDrawStats{});
    return {};
  }
  if (auto layers = camera::validate_camera_layers(list.camera_layers); !layers)
    return std::unexpected(RenderError(CameraLayers{layers.error()}));
  if (!renderer.frame_renderer || !renderer.context)
    return std::unexpected(RenderError(Unavailable{"the scene view has no frame renderer"}));

  const std::uint32_t width = std::max(renderer.width, 1u);
  const std::uint32_t height = std::max(renderer.height, 1u);
  const FrameEncodeContext context{.camera = list.camera,
                                   .aspect = std::max(static_cast<float>(width) / static_cast<float>(height), 0.01f),
                                   .list = list,
                                   .render_width = width,
                                   .render_height = height,
                                   .target_width = width,
                                   .target_height = height};
  auto encoded = frame_encode(*renderer.frame_renderer, *renderer.context, encoder, context,
                              renderer.color_target.view, prepared.pool);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  if (submitted.stats && renderer.frame_renderer->scene_pass)
    submitted.stats->store_report(scene_draw_stats(*renderer.frame_renderer->scene_pass));
  return {};
}

}  // namespace vesk_render
