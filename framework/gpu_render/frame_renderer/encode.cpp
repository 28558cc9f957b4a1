#include "framework/gpu_render/frame_renderer/encode.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/render/camera/camera_layer.h"

namespace vesk_render {
// The defaults apply to the renderer's copy only, so a default never leaks back into what the
// host submitted.
void apply_look_rules(scene::FrameDrawList& list, const PreparedScene& view) {
  if (list.camera.projection.index() == 0) return;
  shadow::ShadowSettings& shadows = list.shadows;
  if (view.max_cascades == 0) shadows.enabled = 0;
  shadows.map_size = view.shadow_map_size;
  const std::uint32_t most = std::max(view.max_cascades, 1u);
  shadows.cascade_count = shadows.cascade_count < 2 ? most : std::min(shadows.cascade_count, most);
  if (shadows.soft_radius == 0.0f) shadows.soft_radius = 1.5f;
  if (view.look >= 2 && std::holds_alternative<shadow::Pcf>(shadows.filter))
    shadows.filter = shadow::Pcss{.light_angle = 0.0093f};
  list.camera_extra = look_clear_color(list.camera_extra);
  if (view.look == 0) {
    list.instances_as_soft_particles = 0;
    list.only_soft_particles = 0;
  }
}

std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    const scene::SceneFrame& submitted, bool retained,
                                                    vesk_gpu::CommandEncoder& encoder) {
  if (auto layers = camera::validate_camera_layers(submitted.draws.camera_layers); !layers)
    return std::unexpected(RenderError(CameraLayers{layers.error()}));
  if (!retained) {
    prepared.list = submitted.draws;
    apply_look_rules(prepared.list, prepared);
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
