/*
 * Builds the GPU parts of a frame compositor one after another and puts them together into a
 * presenter, which can then be reconfigured or have its pass timing switched. The build is a
 * polled state machine: a stage number picks the part under construction, each finished part moves
 * into one set, and the set is handed out after the last stage. The offscreen constructors block
 * on that build and then assemble. The render configuration is derived from the presenter's own
 * fields, so these must be stored before it is computed.
 */
#include "framework/gpu_render/frame_compositor.h"

#include <utility>

#include "framework/gpu/request.h"
#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/poll_stage.h"
#include "framework/gpu_render/post_stack/pipelines.h"

namespace vesk_render {

namespace {

const vesk_gpu::TextureFormat kRgba8{vesk_gpu::FormatKind::rgba8_unorm};
const vesk_gpu::TextureFormat kRgba8Srgb{vesk_gpu::FormatKind::rgba8_unorm_srgb};

// Reads gpu, gpu_pass_timing and fixed_base_tier from the presenter, so all three must hold their
// final values before the call. The fixed tier is laid over the finished configuration and wins
// over what the settings gave.
RenderConfig configuration_for(const SurfacePresenter& presenter, const PresenterSettings& settings) {
  RenderConfig config = compositor_render_config(*presenter.gpu, settings, presenter.gpu_pass_timing);
  if (presenter.fixed_base_tier) {
    config.scene.render_scale = presenter.fixed_base_tier->render_scale;
    config.scene.shadow_map_size = presenter.fixed_base_tier->shadow_map_size;
    config.scene.msaa_level = presenter.fixed_base_tier->msaa_level;
    // The first rung has to agree with the scene values just written. A ladder that is absent or
    // has no rungs is left alone, since it has no front element to replace.
    if (config.ladder && !config.ladder->empty()) config.ladder->front() = *presenter.fixed_base_tier;
  }
  return config;
}

}  // namespace

namespace {

// The port's future in the shape every other stage has.
struct ScenePartsStage {
  std::unique_ptr<OffscreenScenePartsBuild> build;
  std::optional<std::expected<OffscreenSceneParts, RenderError>> poll(const vesk::Waker& waker) {
    return build->poll(waker);
  }
};

}  // namespace

struct FrameCompositorBuild::State {
  CompositorPartsRequest request;
  std::shared_ptr<PipelineCache> cache;
  // Runs from 0 to 4, one value per part in build order; -1 marks a build that has ended, by
  // success or failure, and lands in poll's default case.
  int stage = 0;
  CompositorParts parts;
  // Serves stages 0 and 2, which build the same kind of pass and never run at the same time.
  std::optional<SceneViewportPassBuild> viewport;
  std::optional<ScenePartsStage> scene_parts;
  std::optional<CompositorLayersBuild> layers;
  std::optional<UiCompositeBuild> composite;

  // Drops the finished parts and any build in progress at the moment of failure, not when the
  // build object dies. The error is handed back so that poll can return it in the same expression.
  RenderError fail(RenderError error) {
    parts = CompositorParts();
    viewport.reset();
    scene_parts.reset();
    layers.reset();
    composite.reset();
    stage = -1;
    return error;
  }
};

FrameCompositorBuild::FrameCompositorBuild(CompositorPartsRequest request) : state_(std::make_unique<State>()) {
  // Has to read the request's gpu, which must not be null, before the next line moves the request
  // away.
  state_->cache = device_pipeline_cache(*request.gpu);
  state_->request = std::move(request);
}
FrameCompositorBuild::FrameCompositorBuild(FrameCompositorBuild&&) noexcept = default;
FrameCompositorBuild& FrameCompositorBuild::operator=(FrameCompositorBuild&&) noexcept = default;
FrameCompositorBuild::~FrameCompositorBuild() = default;

// Runs as many stages as it can in one call: a finished stage leads straight into the next without
// waiting for another wake. The parts or the error come out once; a later poll gets a Backend
// error. A moved-from build has no state and must not be polled.
std::optional<std::expected<CompositorParts, RenderError>> FrameCompositorBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  const GpuContext& gpu = *s.request.gpu;
  const vesk_gpu::TextureFormat format = s.request.format;
  for (;;) {
    StageStep step;
    switch (s.stage) {
      case 0:
      case 2: {
        // The compositor's own format encodes to sRGB exactly when the format does not; the
        // Rgba8Unorm pass always encodes.
        const bool own = s.stage == 0;
        // For an Rgba8UnormSrgb request, stage 0 builds that format with encoding off and stage 2
        // builds Rgba8Unorm with encoding on. For an Rgba8Unorm request, both stages build with
        // the same arguments.
        step = drive_stage(
            s.viewport, waker,
            [&](auto& build) {
              build.emplace(gpu.device, s.cache, own ? format : kRgba8, own ? !vesk_gpu::is_srgb(format) : true);
            },
            [&](SceneViewportPass pass) { (own ? s.parts.viewport_pass : s.parts.viewport_pass_rgba8) = std::move(pass); });
        break;
      }
      case 1:
        step = drive_stage(
            s.scene_parts, waker,
            [&](auto& build) {
              // Static, so the fallback port outlives the build that it starts.
              static const OffscreenScenePort default_port;
              const OffscreenScenePort& port = s.request.scene_port ? *s.request.scene_port : default_port;
              build.emplace(port.offscreen_scene_parts_new({s.request.gpu, format}));
            },
            [&](OffscreenSceneParts parts) { s.parts.scene_parts = std::move(parts); });
        break;
      case 3:
        step = drive_stage(
            s.layers, waker,
            [&](auto& build) { build.emplace(build_compositor_layers(s.request.gpu, s.request.capabilities)); },
            [&](CompositorLayers layers) { s.parts.layers = std::move(layers); });
        break;
      case 4:
        step = drive_stage(
            s.composite, waker,
            [&](auto& build) {
              build.emplace(s.cache, gpu.device, format, s.request.transparent, vesk_gpu::is_srgb(format));
            },
            [&](UiComposite composite) { s.parts.composite = std::move(composite); });
        break;
      default:
        return std::unexpected(RenderError(Backend{"new", "the compositor build was polled after it finished"}));
    }
    // An empty step means the part is still pending; the stage number stays, so the next poll
    // resumes the same part. A step holding an error ends the whole build.
    if (!step) return std::nullopt;
    if (!*step) return std::unexpected(s.fail(std::move(step->error())));
    // Stages 0 to 3 advance and loop at once; after stage 4 the counter reaches 5 and the build is
    // over.
    if (++s.stage == 5) {
      s.stage = -1;
      return std::move(s.parts);
    }
  }
}

SurfacePresenter surface_presenter_assemble(std::shared_ptr<GpuContext> gpu, vesk_gpu::TextureFormat format,
                                            CompositorParts parts, TargetSize size,
                                            std::optional<WindowSurfaceTarget> window,
                                            const PresenterSettings& settings, bool gpu_pass_timing,
                                            std::optional<QualityTier> fixed_base_tier) {
  SurfacePresenter presenter;
  // A size of 0 × 720 becomes 1 × 720, because a texture cannot have an empty side.
  presenter.target_size = {std::max(size.width, 1u), std::max(size.height, 1u)};
  presenter.target =
      create_host_frame_target(gpu->device, presenter.target_size.width, presenter.target_size.height, format);
  presenter.window = std::move(window);
  presenter.format = format;
  presenter.settings = settings;
  presenter.fixed_base_tier = fixed_base_tier;
  presenter.gpu_pass_timing = gpu_pass_timing;
  // Copied out before parts is moved into the presenter below.
  presenter.pipeline_cache = parts.layers.pipeline_cache;
  // Moved only now, since the target above was made from this pointer's device.
  presenter.gpu = std::move(gpu);
  presenter.parts = std::move(parts);
  presenter.render_config = configuration_for(presenter, settings);
  // Every presenter, offscreen or window, draws its scenes through the offscreen scene target
  // and its post-processing through the real stack.
  presenter.scene_renderers = std::make_shared<const OffscreenSceneRendererPort>();
  presenter.post_stacks = std::make_shared<const ScenePostStackPort>();
  return presenter;
}

namespace {

std::expected<SurfacePresenter, RenderError> new_offscreen(std::shared_ptr<GpuContext> gpu, std::uint32_t width,
                                                           std::uint32_t height, PresenterSettings settings,
                                                           std::optional<QualityTier> fixed_base_tier) {
  // The limit is read while gpu is still owned here; the assembly call at the end moves it away.
  const TargetSize size = host_frame_size(width, height, gpu->limits.device.max_texture_dimension_2d);
  auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, kRgba8Srgb, false}));
  if (!parts) return std::unexpected(std::move(parts.error()));
  return surface_presenter_assemble(std::move(gpu), kRgba8Srgb, std::move(*parts), size, std::nullopt, settings,
                                    false, fixed_base_tier);
}

}  // namespace

std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height) {
  return new_offscreen(std::move(gpu), width, height, PresenterSettings{60, false, 1}, std::nullopt);
}

std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  QualityTier tier, float frame_rate) {
  return new_offscreen(std::move(gpu), width, height, PresenterSettings{frame_rate, false, 1}, tier);
}

void frame_compositor_reconfigure(SurfacePresenter& presenter, const PresenterSettings& settings) {
  presenter.settings = settings;
  presenter.render_config = configuration_for(presenter, settings);
  presenter.target_state = kTargetStateNone;
  // What the device can sample is published only by a window's presenter: an offscreen one may
  // run on another device than the windows the asset loader serves.
  if (presenter.window) device_capability_probe(*presenter.gpu);
}

void frame_compositor_reconfigure(SurfacePresenter& presenter) {
  // A copy, because the other overload assigns presenter.settings while its own parameter is still
  // in use.
  const PresenterSettings settings = presenter.settings;
  frame_compositor_reconfigure(presenter, settings);
}

void frame_compositor_set_gpu_pass_timing(SurfacePresenter& presenter, bool on) {
  presenter.gpu_pass_timing = on;
  switch_perf_overlay(presenter.perf_overlay, on);
  RenderConfig& config = presenter.render_config;
  // With a ladder and timing off, the timer stays because the ladder needs it, yet the collected
  // timings are cleared. With neither, both go.
  const bool needed = on || config.ladder.has_value();
  // A timer that already exists is kept, so switching on twice does not replace it.
  if (needed && !config.pass_timer) config.pass_timer = GpuPassTimer::create(presenter.gpu->device);
  if (!needed) config.pass_timer.reset();
  if (!on) config.last_pass_timings.reset();
}

}  // namespace vesk_render
