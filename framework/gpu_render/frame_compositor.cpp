#include "framework/gpu_render/frame_compositor.h"

#include <utility>

#include "framework/gpu/request.h"
#include "framework/gpu_render/pipeline_cache.h"

namespace vesk_render {

namespace {

const vesk_gpu::TextureFormat kRgba8{vesk_gpu::FormatKind::rgba8_unorm};
const vesk_gpu::TextureFormat kRgba8Srgb{vesk_gpu::FormatKind::rgba8_unorm_srgb};

// Polls `build` once it is made: empty while pending, else its outcome (the build dropped).
template <class Build, class Result = typename decltype(std::declval<Build&>().poll(vesk::Waker()))::value_type>
std::optional<Result> poll_stage(std::optional<Build>& build, const vesk::Waker& waker) {
  auto done = build->poll(waker);
  if (!done) return std::nullopt;
  build.reset();
  return std::move(*done);
}

RenderConfig configuration_for(const SurfacePresenter& presenter, const PresenterSettings& settings) {
  RenderConfig config = compositor_render_config(*presenter.gpu, settings, presenter.gpu_pass_timing);
  if (presenter.fixed_base_tier) {
    config.scene.render_scale = presenter.fixed_base_tier->render_scale;
    config.scene.shadow_map_size = presenter.fixed_base_tier->shadow_map_size;
    config.scene.msaa_level = presenter.fixed_base_tier->msaa_level;
    if (config.ladder && !config.ladder->empty()) config.ladder->front() = *presenter.fixed_base_tier;
  }
  return config;
}

}  // namespace

struct FrameCompositorBuild::State {
  CompositorPartsRequest request;
  std::shared_ptr<PipelineCache> cache;
  int stage = 0;
  CompositorParts parts;
  std::optional<SceneViewportPassBuild> viewport;
  std::optional<UiPipelinesBuild> ui;
  std::optional<GaussianBlurBuild> blur;
  std::optional<UiCompositeBuild> composite;
};

FrameCompositorBuild::FrameCompositorBuild(CompositorPartsRequest request) : state_(std::make_unique<State>()) {
  state_->cache = device_pipeline_cache(*request.gpu);
  state_->request = std::move(request);
}
FrameCompositorBuild::FrameCompositorBuild(FrameCompositorBuild&&) noexcept = default;
FrameCompositorBuild& FrameCompositorBuild::operator=(FrameCompositorBuild&&) noexcept = default;
FrameCompositorBuild::~FrameCompositorBuild() = default;

std::optional<std::expected<CompositorParts, RenderError>> FrameCompositorBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  const GpuContext& gpu = *s.request.gpu;
  const vesk_gpu::TextureFormat format = s.request.format;
  for (;;) {
    switch (s.stage) {
      case 0:
      case 1: {
        // The compositor's own format encodes to sRGB exactly when the format does not; the
        // Rgba8Unorm pass always encodes.
        const bool own = s.stage == 0;
        if (!s.viewport) {
          s.viewport.emplace(gpu.device, s.cache, own ? format : kRgba8, own ? !vesk_gpu::is_srgb(format) : true);
        }
        auto done = poll_stage(s.viewport, waker);
        if (!done) return std::nullopt;
        if (!*done) return std::unexpected(std::move(done->error()));
        (own ? s.parts.viewport_pass : s.parts.viewport_pass_rgba8) = std::move(**done);
        ++s.stage;
        break;
      }
      case 2: {
        if (!s.ui) s.ui.emplace(gpu, kRgba8, ShaderDefs());
        auto done = poll_stage(s.ui, waker);
        if (!done) return std::nullopt;
        if (!*done) return std::unexpected(std::move(done->error()));
        s.parts.layers.ui = std::move(**done);
        ++s.stage;
        break;
      }
      case 3:
      case 4:
      case 5: {
        if (!s.blur) s.blur.emplace(gaussian_blur_new(s.cache, gpu.device, gpu.adapter, kRgba8));
        auto done = poll_stage(s.blur, waker);
        if (!done) return std::nullopt;
        if (!*done) return std::unexpected(std::move(done->error()));
        s.parts.layers.blurs.push_back(std::move(**done));
        ++s.stage;
        break;
      }
      case 6: {
        if (!s.composite) {
          s.composite.emplace(s.cache, gpu.device, format, s.request.transparent, vesk_gpu::is_srgb(format));
        }
        auto done = poll_stage(s.composite, waker);
        if (!done) return std::nullopt;
        if (!*done) return std::unexpected(std::move(done->error()));
        s.parts.composite = std::move(**done);
        // "ui-effect" is written with blur 2's pipeline, so it takes blur 2's work format.
        s.parts.layers.effects.format = s.parts.layers.blurs[2].work_format();
        s.parts.layers.ui_render_mode = 1;
        ++s.stage;
        return std::move(s.parts);
      }
      default:
        return std::unexpected(RenderError(Backend{"new", "the compositor build was polled after it finished"}));
    }
  }
}

namespace {

std::expected<SurfacePresenter, RenderError> new_offscreen(std::shared_ptr<GpuContext> gpu, std::uint32_t width,
                                                           std::uint32_t height, PresenterSettings settings,
                                                           std::optional<QualityTier> fixed_base_tier) {
  SurfacePresenter presenter;
  presenter.target_size = host_frame_size(width, height, gpu->limits.device.max_texture_dimension_2d);
  presenter.format = kRgba8Srgb;
  presenter.settings = settings;
  presenter.fixed_base_tier = fixed_base_tier;
  presenter.gpu = gpu;
  auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, kRgba8Srgb, false}));
  if (!parts) return std::unexpected(std::move(parts.error()));
  presenter.target =
      create_host_frame_target(gpu->device, presenter.target_size.width, presenter.target_size.height, kRgba8Srgb);
  presenter.parts = std::move(*parts);
  presenter.render_config = configuration_for(presenter, settings);
  return presenter;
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
}

void frame_compositor_reconfigure(SurfacePresenter& presenter) {
  const PresenterSettings settings = presenter.settings;
  frame_compositor_reconfigure(presenter, settings);
}

}  // namespace vesk_render
