/*
 * Applies a quality tier to an offscreen renderer as a step that is polled until it answers. The
 * first poll fixes the sample count, then the sky pipeline and the known mesh pipelines are built
 * for it, possibly over many polls. Only when all of them exist are the shadow maps, environment
 * cubes, frame settings and prepared scene changed, in one go within the last poll. A failed
 * pipeline therefore leaves those as they were, and the mesh pipelines get their former sample
 * count back.
 */
#include "framework/gpu_render/offscreen/offscreen_quality.h"

#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/quality_application.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/shadows/shadow_maps.h"
#include "framework/gpu_render/sky/sky_pass.h"

namespace vesk_render {
namespace offscreen_quality_detail {

namespace c = vesk_gpu::c;

// New cascade maps when the clamped size differs from the current ones; group 0 samples them.
void apply_cascade_size(ScenePass& pass, std::uint32_t size) {
  // An equal size returns early, which keeps the maps already rendered and their cache valid.
  if (!pass.shadows.cascades || pass.shadows.cascades->size == size) return;
  const c::WGPUTextureFormat depth = vesk_gpu::to_c(pass.config.depth_format).value_or(c::WGPUTextureFormat::Depth32Float);
  pass.shadows.cascades = create_shadow_cascades(pass.device, size, depth);
  rebuild_scene_group0(pass, pass.device);
  // The new maps hold nothing yet: a cascade cache that still counted them as rendered would
  // reuse empty maps for every frame until the scene changed.
  pass.cascade_cache.maps_rendered = false;
}

// New cubes and their group when the level asks for other edges than the current ones.
void apply_ibl_level(ScenePass& pass, std::uint8_t level) {
  // The current edges are read from the textures themselves, so asking for a level whose cubes
  // already exist creates nothing.
  const std::optional<IblCubeSizes> wanted = ibl_cubes_to_create(level, vesk_gpu::texture_size(pass.ibl.cube).width,
                                                                 vesk_gpu::texture_size(pass.ibl.irradiance).width);
  if (!wanted) return;
  constexpr c::WGPUFlags usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  // Any current format other than RGBA16Float becomes RGBA8Unorm, and both cubes share the choice.
  const c::WGPUTextureFormat format = pass.ibl.cube_format == c::WGPUTextureFormat::RGBA16Float
                                          ? c::WGPUTextureFormat::RGBA16Float
                                          : c::WGPUTextureFormat::RGBA8Unorm;
  vesk_gpu::TextureHandle cube = pass.device.create_texture({.label = "instance-ibl-cube",
                                                             .usage = usage,
                                                             .width = wanted->specular,
                                                             .height = wanted->specular,
                                                             .format = format,
                                                             .mip_level_count = wanted->specular_mips,
                                                             .depth_or_array_layers = 6});
  vesk_gpu::TextureHandle irradiance = pass.device.create_texture({.label = "instance-ibl-irradiance-cube",
                                                                   .usage = usage,
                                                                   .width = wanted->irradiance,
                                                                   .height = wanted->irradiance,
                                                                   .format = format,
                                                                   .depth_or_array_layers = 6});
  vesk_gpu::TextureViewHandle cube_view = vesk_gpu::create_view(cube, {.dimension = vesk_gpu::ViewDimension::cube});
  vesk_gpu::TextureViewHandle irradiance_view =
      vesk_gpu::create_view(irradiance, {.dimension = vesk_gpu::ViewDimension::cube});
  // Built from the local views before they are moved into the pass. Sampler, lookup table and
  // probe grid carry over unchanged, so only the two cube views differ from the old group.
  pass.ibl_group = instance_ibl_bind_group(pass.device, pass.ibl_layout.handle,
                                           {cube_view, irradiance_view, pass.ibl.sampler, pass.ibl.brdf_lut_view,
                                            pass.ibl.probe_grid_header, pass.ibl.probe_grid_row_view});
  pass.ibl.cube = std::move(cube);
  pass.ibl.cube_view = std::move(cube_view);
  pass.ibl.irradiance = std::move(irradiance);
  pass.ibl.irradiance_view = std::move(irradiance_view);
  pass.ibl.cube_format = format;
  // The highest specular mip level the lit shader may sample.
  const float highest = static_cast<float>(std::bit_width(wanted->specular) - 1);
  pass.ibl.max_mip = highest;
  pass.max_specular_level = highest;
}

// Holds references to the renderer and the prepared scene, which must outlive the step, but copies
// of the settings and the tier, so the caller may drop those. The scene pass is looked up once, in
// the first poll, and kept as a raw pointer; it must not be replaced before the step has answered.
class OffscreenQualityStep final : public SceneStep {
 public:
  OffscreenQualityStep(OffscreenRenderer& renderer, PreparedScene& prepared, const SceneSettings& settings,
                       const QualityTier& tier)
      : renderer_(renderer), prepared_(prepared), settings_(settings), tier_(tier) {}

  // An empty result means a pipeline is still pending and the step wants another poll; a value is
  // the final answer. Stages fall through, so a single poll can run from the start to the end when
  // nothing has to wait.
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker) override {
    if (stage_ == Stage::Finished) vesk::fatal("a quality tier step was polled after it answered");
    if (stage_ == Stage::Start) start();
    if (stage_ == Stage::Sky) {
      if (sky_) {
        auto built = sky_->poll(waker);
        if (!built) return std::nullopt;
        sky_.reset();
        // The mesh pipelines' sample count has not been touched at this point, so a sky failure
        // has nothing to restore here.
        if (!*built) return finish(std::unexpected(to_render_error(built->error())));
      }
      if (pass_ != nullptr && pass_->pipelines) {
        // Saved before the change so that a failing mesh kind can put it back. The kinds are
        // copied into a list of the step's own, which stays fixed across polls.
        previous_samples_ = pass_->pipelines->sample_count();
        pass_->pipelines->set_sample_count(msaa_sample_count(level_));
        kinds_ = pass_->pipelines->known_kinds();
      }
      // Set before any mesh kind is polled: running the block above a second time would save the
      // new sample count as the previous one.
      stage_ = Stage::MeshKinds;
    }
    // The index is a member, so a poll after a pending kind resumes at that kind. Without a pass
    // or pipelines the list is empty and the null pointer is never followed.
    for (; next_kind_ < kinds_.size(); ++next_kind_) {
      SceneEnsurePoll built = pass_->pipelines->poll_mesh_kind(kinds_[next_kind_], waker);
      if (!built) return std::nullopt;
      if (!*built) {
        // Kinds built before the failing one do not change the outcome: the former count returns
        // and no settings are applied.
        pass_->pipelines->set_sample_count(previous_samples_);
        return finish(std::unexpected(to_render_error(built->error())));
      }
    }
    apply_settings();
    return finish({});
  }

 private:
  enum class Stage : std::uint8_t { Start, Sky, MeshKinds, Finished };

  // Chooses the level once, so the sky, the mesh pipelines and the prepared scene all agree on it.
  // Without a frame renderer or its configuration the sample count mask is 0, and without a sky
  // the step goes straight on to the mesh kinds.
  void start() {
    FrameRenderer* frame = renderer_.frame_renderer.get();
    const std::uint32_t mask = frame != nullptr && frame->configuration ? frame->configuration->sample_count_mask : 0;
    level_ = effective_msaa_level(tier_.msaa_level, mask);
    pass_ = frame != nullptr ? frame->scene_pass.get() : nullptr;
    if (pass_ != nullptr && pass_->sky) sky_.emplace(ensure_sky_pipeline(*pass_->sky, pass_->device, msaa_sample_count(level_)));
    stage_ = Stage::Sky;
  }

  // Steps 3 to 5, once the pipelines exist for the new sample count.
  void apply_settings() {
    // The clamped size, not the tier's own, goes to the cascades, the prepared scene and the view
    // settings, so the three cannot disagree.
    const std::uint32_t shadow_size = clamped_shadow_map_size(tier_.shadow_map_size, renderer_.shadow_size_limit);
    if (pass_ != nullptr) apply_cascade_size(*pass_, shadow_size);
    // The frame encoding reads two switches, then the mode: ambient occlusion, bloom, then the
    // depth-of-field mode.
    const std::array<std::uint8_t, 3> frame_settings{settings_.scene_switch_b, settings_.scene_switch_c,
                                                     settings_.scene_switch_a};
    if (renderer_.frame_renderer) renderer_.frame_renderer->frame_settings = frame_settings;
    if (pass_ != nullptr) apply_ibl_level(*pass_, settings_.tier_again);
    // What the per-frame look reads of the view.
    prepared_.look = settings_.tier;
    prepared_.shadow_map_size = shadow_size;
    prepared_.max_cascades = settings_.scene_level;
    prepared_.msaa_level = level_;
    prepared_.depth_of_field = settings_.scene_switch_a;
    prepared_.ambient_occlusion = settings_.scene_switch_b != 0;
    prepared_.bloom = settings_.scene_switch_c;
    renderer_.view_settings.scale = tier_.render_scale;
    renderer_.view_settings.size = shadow_size;
    renderer_.view_settings.count = settings_.scene_level;
  }

  // Every answer leaves through here, success or failure, which is what lets the check at the top
  // of the poll catch a late call.
  std::optional<std::expected<void, RenderError>> finish(std::expected<void, RenderError> answer) {
    stage_ = Stage::Finished;
    return answer;
  }

  OffscreenRenderer& renderer_;
  PreparedScene& prepared_;
  SceneSettings settings_;
  QualityTier tier_;
  Stage stage_ = Stage::Start;
  ScenePass* pass_ = nullptr;
  std::uint8_t level_ = 0;
  std::optional<SkyPipelineEnsure> sky_;
  std::uint32_t previous_samples_ = 1;
  std::vector<MeshKind> kinds_;
  std::size_t next_kind_ = 0;
};

}  // namespace offscreen_quality_detail

// Only creates the step; no pipeline or setting changes before the first poll.
std::unique_ptr<SceneStep> offscreen_apply_quality_tier(OffscreenRenderer& renderer, PreparedScene& prepared,
                                                        const SceneSettings& settings, const QualityTier& tier) {
  return std::make_unique<offscreen_quality_detail::OffscreenQualityStep>(renderer, prepared, settings, tier);
}

}  // namespace vesk_render
