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
camera::PostSettings look_post_preset(const PreparedScene& view) {
  camera::PostSettings post;
  const bool automatic = view.look >= 2;
  post.exposure_mode = automatic ? 1 : 0;
  post.manual_exposure = automatic ? -10.0f : 1.0f;
  post.ev_max = 8.0f;
  post.low_percentile = 0.1f;
  post.high_percentile = 0.9f;
  post.speed_brighten = 3.0f;
  post.speed_darken = 1.0f;
  post.compensation = 0.0f;
  post.bloom_mode = view.bloom;
  post.bloom_intensity = 0.15f;
  post.bloom_threshold = 1.0f;
  post.bloom_knee = 0.5f;
  post.bloom_radius = 1.0f;
  post.ao_radius = 0.75f;
  post.ao_power = 1.0f;
  post.ao_quality = !view.ambient_occlusion ? camera::kAmbientOcclusionOff : (view.look == 3 ? 2 : 1);
  post.vignette = 0.15f;
  post.anti_aliasing = view.msaa_level != 0 ? 0 : (view.look == 3 ? 2 : 1);
  post.tonemap_operator = 3;
  return post;
}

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
  const camera::PostSettings submitted = list.camera.view;
  if (submitted == camera::PostSettings{}) list.camera.view = look_post_preset(view);
  camera::PostSettings& post = list.camera.view;
  if (submitted.dof_mode == 1 && view.depth_of_field != 2) {
    post.dof_mode = 1;
    post.focus_distance = submitted.focus_distance;
    post.f_number = submitted.f_number;
    post.focal_length_mm = submitted.focal_length_mm;
    post.max_blur = submitted.max_blur;
    post.focus_settle_time = submitted.focus_settle_time;
  } else {
    post.dof_mode = 0;
  }
  scene::FrameEnvironment& environment = list.environment;
  if (environment.intensity <= 0.0f && environment.ibl_intensity <= 0.0f && environment.cube.tag == 0 &&
      environment.second.tag == 0) {
    environment.sky_color = {0.62f, 0.74f, 0.98f, 1.0f};
    environment.ground_color = {0.28f, 0.26f, 0.22f, 1.0f};
    environment.intensity = 0.1925f;
    environment.ibl_intensity = 0.14f;
  }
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
  if (!renderer.frame_renderer || !renderer.context || !renderer.frame_renderer->scene_pass)
    return std::unexpected(RenderError(Unavailable{"the scene view has no frame renderer"}));
  // An environment texture the presenter never received fails the frame before anything is
  // recorded; the copy stays as copied.
  for (const scene::EnvironmentTexture* texture : {&list.environment.cube, &list.environment.second}) {
    if (texture->tag != 1) continue;
    const AssetLease lease{texture->id[0], texture->id[1]};
    if (!renderer.frame_renderer->scene_pass->textures.contains(lease))
      return std::unexpected(RenderError(TextureNotUploaded{lease}));
  }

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
