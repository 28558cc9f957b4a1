/*
 * Turns one submitted scene into recorded GPU work, taking a short path that just clears the
 * colour target when there is nothing to draw. Both public entries lead to one shared routine,
 * which differs by whether a scene view is supplied to decide sizes. A scene that is not retained
 * is copied into the prepared state and given the look's defaults there, and later steps read that
 * copy. The order then matters: checks that can reject the frame come first, the target is sized,
 * image-based lighting and the vector layer are readied, and the frame graph is encoded last.
 * Leases and statistics are updated once encoding has succeeded.
 */
#include "framework/gpu_render/frame_renderer/encode.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/ibl_cubemap/ibl_frame_fill.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/render/camera/camera_layer.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render {
namespace encode_detail {

// Bands, haze and clouds of the default sky's single key, in linear colour.
constexpr vesk_math::LinearRgba kDefaultZenith{0.048f, 0.198f, 0.672f, 1.0f};
constexpr vesk_math::LinearRgba kDefaultMiddle{0.16f, 0.34f, 0.74f, 1.0f};
constexpr vesk_math::LinearRgba kDefaultHorizon{0.521f, 0.672f, 0.855f, 1.0f};
constexpr vesk_math::LinearRgba kDefaultCloud{0.9f, 0.92f, 0.96f, 1.0f};
constexpr vesk_math::LinearRgba kDefaultDisc{1.0f, 0.95f, 0.82f, 1.0f};

}  // namespace encode_detail

// Looks 0 and 1 get a fixed exposure and looks 2 and 3 the automatic mode. The percentile, EV and
// speed fields are filled in either way, so the mode is what tells the two groups apart.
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
  // The view's switch wins over the look: with ambient occlusion off even look 3 gets the off
  // value. With it on, look 3 gets quality 2 and the others 1.
  post.ao_quality = !view.ambient_occlusion ? camera::kAmbientOcclusionOff : (view.look == 3 ? 2 : 1);
  post.vignette = 0.15f;
  // Post-process anti-aliasing stands in for multisampling, so the two are not combined here. For
  // example, msaa_level 2 gives 0 at every look, while msaa_level 0 gives 2 at look 3 and 1 at the
  // rest.
  post.anti_aliasing = view.msaa_level != 0 ? 0 : (view.look == 3 ? 2 : 1);
  post.tonemap_operator = 3;
  return post;
}

sky::StylisedSky default_stylised_sky() {
  namespace d = encode_detail;
  sky::StylisedSky sky;
  // With a single key there is nothing to blend towards, so these colours hold at every hour. Haze
  // reuses the horizon colour, which lets the hazy strip merge into the lowest band.
  sky.keys = {sky::StylisedSkyKey{.zenith = d::kDefaultZenith,
                                  .middle = d::kDefaultMiddle,
                                  .horizon = d::kDefaultHorizon,
                                  .haze = d::kDefaultHorizon,
                                  .cloud = d::kDefaultCloud,
                                  .disc = d::kDefaultDisc,
                                  .time = 0.0f}};
  sky.bands = {0.12f, 0.55f};
  sky.haze_height = 0.35f;
  sky.haze_strength = 0.45f;
  sky.cloud_seed = 0;
  sky.cloud_elevation = {0.08f, 0.5f};
  sky.cloud_size = {0.05f, 0.13f};
  sky.cloud_drift = {0.02f, 0.0f};
  sky.cloud_count = 7;
  sky.cloud_softness = 0.02f;
  sky.cloud_opacity = 0.85f;
  sky.disc_radius = 0.04f;
  sky.disc_softness = 0.01f;
  sky.moon = true;
  sky.period = 24.0f;  // the key's time is an hour of the day
  sky.band_softness = 0.0f;
  return sky;
}

// The defaults apply to the renderer's copy only, so a default never leaks back into what the
// host submitted.
void apply_look_rules(scene::FrameDrawList& list, const PreparedScene& view) {
  // Returning here leaves the whole copy as submitted: no shadow caps, post preset, sky, clear
  // colour or soft particle change is applied for this projection kind.
  if (list.camera.projection.index() == 0) return;
  shadow::ShadowSettings& shadows = list.shadows;
  // A shining sun casts shadows even where the scene's settings left them off; a tier without
  // cascades has none to cast into.
  const bool sun_shines = list.sun_flag == 1 && list.key_light.intensity > 0.0f;
  // The cascade test applies to both reasons for shadows. Settings of 0 with a shining sun and two
  // cascades give 1, but the same sun with max_cascades 0 gives 0.
  shadows.enabled = (shadows.enabled != 0 || sun_shines) && view.max_cascades != 0 ? 1 : 0;
  shadows.map_size = view.shadow_map_size;
  // Raised to at least 1 so that the count below stays nonzero even when the tier has no cascades;
  // shadows are already disabled in that case.
  const std::uint32_t most = std::max(view.max_cascades, 1u);
  // Counts of 0 and 1 are read as "not chosen" and take the tier's maximum, while larger ones are
  // capped by it. With a maximum of 3, a submitted 1 becomes 3, 2 stays 2 and 4 becomes 3.
  shadows.cascade_count = shadows.cascade_count < 2 ? most : std::min(shadows.cascade_count, most);
  // Zero counts as unset, so a scene cannot ask for a radius of exactly 0 on this path.
  if (shadows.soft_radius == 0.0f) shadows.soft_radius = 1.5f;
  // Just the plain PCF alternative is upgraded; a scene that chose another filter keeps it along
  // with its parameters.
  if (view.look >= 2 && std::holds_alternative<shadow::Pcf>(shadows.filter))
    shadows.filter = shadow::Pcss{.light_angle = 0.0093f};
  // Taken by value because the next line may overwrite the camera's settings with the preset, and
  // the depth of field choice below must still see what the host asked for.
  const camera::PostSettings submitted = list.camera.view;
  // This is all or nothing: changing one post field makes the comparison fail, and the host's
  // settings are then kept whole instead of being merged with the preset.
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
  // All four conditions must hold. A scene that sets ibl_intensity to 0.3 and leaves the rest at
  // zero keeps its own values, and so does one that names either environment texture with both
  // intensities at 0.
  if (environment.intensity <= 0.0f && environment.ibl_intensity <= 0.0f && environment.cube.tag == 0 &&
      environment.second.tag == 0) {
    environment.sky_color = {0.62f, 0.74f, 0.98f, 1.0f};
    environment.ground_color = {0.28f, 0.26f, 0.22f, 1.0f};
    environment.intensity = 0.1925f;
    environment.ibl_intensity = 0.14f;
  }
  // Emptiness is judged on the submitted scene, so the sky added here never turns an empty
  // scene's clear into a drawn frame.
  if (view.look != 0 && !list.sky) list.sky = sky::FrameSky{.stylised = default_stylised_sky(), .time = 0.0f};
  // Runs for look 0 as well, unlike the sky above. The result is still sRGB; the clear path
  // decodes it later.
  list.camera_extra = look_clear_color(list.camera_extra);
  if (view.look == 0) {
    list.instances_as_soft_particles = 0;
    list.only_soft_particles = 0;
  }
}

TargetSize scene_frame_target_size(const SceneTargetFacts& facts) {
  // Multisampling or camera layers force the render size even when an upscaler exists. With output
  // 1920x1080 and render 1280x720, one sample and no layers give 1920x1080; four samples give
  // 1280x720.
  const bool upscales =
      facts.output != facts.render && facts.upscaler && facts.samples == 1 && !facts.camera_layers;
  return upscales ? facts.output : facts.render;
}

void set_vector_request(PreparedScene& prepared, std::optional<vesk_vector::VectorItems> request) {
  prepared.vector.request = std::move(request);
  // Set for every new request, even one equal to the last, because the contents are not compared.
  // GPU work waits until a frame prepares the layer.
  prepared.vector.dirty = true;
}

std::expected<const VectorLayer*, RenderError> scene_vector_layer_prepare(SceneVectorLayer& layer,
                                                                           const GpuContext& context,
                                                                           const FrameRenderer& frame,
                                                                           TargetSize size) {
  // A null result is a success that means "no layer", so callers must check the expected for an
  // error separately. This case comes before the pipeline check, so a view without vector
  // pipelines works as long as nothing is requested.
  if (!layer.request) {
    layer.resources.reset();
    return nullptr;
  }
  if (!frame.vector) return std::unexpected(RenderError(Unavailable{"the scene view has no vector pipelines"}));
  const std::uint32_t width = std::max(size.width, 1u);
  const std::uint32_t height = std::max(size.height, 1u);
  if (!layer.resources || layer.resources->width != width || layer.resources->height != height) {
    auto made = vector_layer_resources(context, *frame.vector, width, height);
    if (!made) return std::unexpected(std::move(made.error()));
    layer.resources = *std::move(made);
    // New resources hold nothing yet, so an unchanged request has to be filled again after a
    // resize.
    layer.dirty = true;
  }
  if (layer.dirty) {
    auto filled = prepare_vector_layer(*layer.resources, context, *frame.vector, *layer.request);
    if (!filled) return std::unexpected(std::move(filled.error()));
    // Cleared after the fill succeeded. A failed fill returns earlier with the flag still set, so
    // the next prepare tries again.
    layer.dirty = false;
  }
  // Points into the layer's own storage, so it is valid until the resources are remade or reset by
  // a later prepare.
  return &*layer.resources;
}

namespace encode_detail {

// `view` null: the renderer is not part of a scene view, so "off-color" keeps its size.
std::expected<void, RenderError> encode_scene_frame(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    SceneRenderer* view, const scene::SceneFrame& submitted,
                                                    bool retained, vesk_gpu::CommandEncoder& encoder) {
  if (auto layers = camera::validate_camera_layers(submitted.draws.camera_layers); !layers)
    return std::unexpected(RenderError(CameraLayers{layers.error()}));
  // A retained scene leaves prepared.list untouched, and the look's rules are not run over values
  // they already changed.
  if (!retained) {
    prepared.list = submitted.draws;
    apply_look_rules(prepared.list, prepared);
  }
  // A reference, not another copy: for a retained frame the submitted scene must stay alive and
  // unchanged until encoding returns.
  const scene::FrameDrawList& list = retained ? submitted.draws : prepared.list;

  // Emptiness is the submitted scene's: a sky the look added to the copy does not make it drawn.
  if (draw_list_is_empty(submitted.draws)) {
    // The colour comes from the list in use, so the look's sky blue applies here although
    // emptiness was judged on the submission. This path sits before the frame renderer check and
    // can therefore clear without one. It also skips the resize, the vector layer and the lease
    // update.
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
  FrameRenderer& frame = *renderer.frame_renderer;
  // An environment texture the presenter never received fails the frame before anything is
  // recorded; the copy stays as copied.
  for (const scene::EnvironmentTexture* texture : {&list.environment.cube, &list.environment.second}) {
    // Other tags name no uploaded texture to look up, so they pass without a check.
    if (texture->tag != 1) continue;
    const AssetLease lease{texture->id[0], texture->id[1]};
    if (!frame.scene_pass->textures.contains(lease)) return std::unexpected(RenderError(TextureNotUploaded{lease}));
  }

  // The post stack's upscaler writes the output size itself, so "off-color" is made at that size
  // only when the upscaler runs; every other frame renders and resolves at the render size.
  TargetSize render{std::max(renderer.width, 1u), std::max(renderer.height, 1u)};
  TargetSize target = render;
  if (view != nullptr) {
    render = view->sizes.internal;
    // Without scene pipelines the sample count is taken as 1, so their absence alone does not rule
    // out upscaling.
    const std::optional<ScenePipelines>& pipelines = frame.scene_pass->pipelines;
    target = scene_frame_target_size(
        {.output = view->sizes.output,
         .render = render,
         .upscaler = frame.post_stack && frame.post_stack->objects.upscaler.has_value(),
         .samples = pipelines ? pipelines->sample_count() : 1,
         .camera_layers = !list.camera_layers.empty()});
    // Must come before the colour target's view is read for encoding below, since the resize may
    // replace that target.
    scene_target_resize(*view, target.width, target.height);
  }
  // The sizes taken from the view have not been clamped yet. A side of 0 would otherwise make the
  // aspect below divide by zero.
  render = {std::max(render.width, 1u), std::max(render.height, 1u)};
  target = {std::max(target.width, 1u), std::max(target.height, 1u)};

  const bool ibl_filled = sky_ibl_fill_for_frame(*renderer.context, renderer.ibl_fill, frame.scene_pass->ibl, list);

  // Uses the target size, not the render size, so with upscaling the vector paths are made at
  // output resolution.
  auto vector_layer = scene_vector_layer_prepare(prepared.vector, *renderer.context, frame, target);
  if (!vector_layer) return std::unexpected(std::move(vector_layer.error()));

  // Aspect follows the target and has a floor of 0.01: 1280x720 gives about 1.78, while 1x200
  // would give 0.005 and is raised to 0.01.
  const FrameEncodeContext context{
      .camera = list.camera,
      .aspect = std::max(static_cast<float>(target.width) / static_cast<float>(target.height), 0.01f),
      .ibl_filled = ibl_filled,
      .list = list,
      .render_width = render.width,
      .render_height = render.height,
      .target_width = target.width,
      .target_height = target.height,
      .vector_layer = *vector_layer};
  auto encoded = frame_encode(frame, *renderer.context, encoder, context, renderer.color_target.view, prepared.pool);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  // Adds to the set and leaves frame_leases as it is. Every error return above skips this line and
  // the statistics, so a failed frame leaves the last published report standing.
  prepared.drawn_leases.insert(prepared.frame_leases.begin(), prepared.frame_leases.end());
  if (submitted.stats) submitted.stats->store_report(scene_draw_stats(*frame.scene_pass));
  return {};
}

}  // namespace encode_detail

std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    SceneRenderer& view, const scene::SceneFrame& submitted,
                                                    bool retained, vesk_gpu::CommandEncoder& encoder) {
  return encode_detail::encode_scene_frame(prepared, renderer, &view, submitted, retained, encoder);
}

std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    const scene::SceneFrame& submitted, bool retained,
                                                    vesk_gpu::CommandEncoder& encoder) {
  return encode_detail::encode_scene_frame(prepared, renderer, nullptr, submitted, retained, encoder);
}

}  // namespace vesk_render
