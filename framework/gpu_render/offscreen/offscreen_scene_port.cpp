/*
 * Adapts the offscreen renderer to the compositor's scene renderer port. The port starts a
 * construction, a small wrapper forwards polls to it, and the finished renderer is moved into an
 * `OffscreenSceneRenderer`, which owns it together with the prepared scene and the scene assets.
 * Frame updates go through the assets, while tier changes and encoding share the prepared scene.
 */
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/gpu_render/offscreen/offscreen_quality.h"

namespace vesk_render {
namespace offscreen_scene_port_detail {

std::expected<void, RenderError> frames_unavailable() {
  return std::unexpected(RenderError(Unavailable{std::string(kSceneFramesMissing)}));
}

// Inherits the inner build's rule: once a result or an error has been returned, another poll stops
// the program.
class OffscreenSceneRendererBuild final : public SceneRendererBuild {
 public:
  explicit OffscreenSceneRendererBuild(OffscreenRendererBuild build) : build_(std::move(build)) {}
  std::optional<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> poll(const vesk::Waker& waker) override {
    auto done = build_.poll(waker);
    if (!done) return std::nullopt;
    if (!*done) return std::unexpected(std::move(done->error()));
    std::unique_ptr<SceneRenderer> renderer = std::make_unique<OffscreenSceneRenderer>(std::move(**done));
    return renderer;
  }

 private:
  OffscreenRendererBuild build_;
};

}  // namespace offscreen_scene_port_detail

// `assets_` is built from the member, since the parameter has been moved from by then. This
// depends on `renderer_` being declared before `assets_`.
OffscreenSceneRenderer::OffscreenSceneRenderer(OffscreenRenderer renderer)
    : renderer_(std::move(renderer)), assets_(offscreen_scene_assets(renderer_)) {
  // Until the compositor sets the view's sizes, the view shows and renders at its construction
  // size; the 1 x 1 default would shrink "off-color" on the first frame.
  sizes.allocated = {renderer_.width, renderer_.height};
  sizes.output = sizes.allocated;
  sizes.internal = sizes.allocated;
}

// The step works on this object's own `renderer_` and `prepared_`, so this object must outlive it.
std::unique_ptr<SceneStep> OffscreenSceneRenderer::apply_quality_tier(const SceneSettings& settings,
                                                                      const QualityTier& tier) {
  return offscreen_apply_quality_tier(renderer_, prepared_, settings, tier);
}

std::unique_ptr<SceneStep> OffscreenSceneRenderer::update_frame(const SceneFrame& scene) {
  // The cast shares ownership, so the frame can be handed on to the step. Null data and a frame of
  // another type both come out null.
  auto frame = std::dynamic_pointer_cast<const scene::SceneFrame>(scene.data);
  // The failure is delivered as a step, so the caller handles it through the same path as an
  // upload.
  if (!frame || !assets_) return ready_scene_step(offscreen_scene_port_detail::frames_unavailable());
  return offscreen_scene_update(renderer_, *assets_, std::move(frame));
}

std::expected<void, RenderError> OffscreenSceneRenderer::encode(const SceneFrame& scene,
                                                                vesk_gpu::CommandEncoder& encoder) {
  // The compositor passes the host's frame on unchanged; only a scene model's frame can be drawn.
  const auto* frame = dynamic_cast<const scene::SceneFrame*>(scene.data.get());
  if (frame == nullptr) return offscreen_scene_port_detail::frames_unavailable();
  return scene_frame_encode(prepared_, renderer_, *this, *frame, false, encoder);
}

void OffscreenSceneRenderer::set_gpu_pass_timing(bool on) {
  // The qualification is needed because the member function hides the free function of the same
  // name. Without a frame renderer the request is dropped, not remembered.
  if (renderer_.frame_renderer) vesk_render::set_gpu_pass_timing(*renderer_.context, *renderer_.frame_renderer, on);
}

// Measurements come from the frames the renderer encodes; until it encodes, there are none.
std::optional<PassTimings> OffscreenSceneRenderer::pass_timings() const { return std::nullopt; }

// `resolved_color_view` returns a reference into `color_target`, so a reference taken earlier
// names the new view after this call. `sizes` is left untouched.
void OffscreenSceneRenderer::recreate_color_target(std::uint32_t width, std::uint32_t height) {
  renderer_.color_target = off_color_target_new(renderer_.context->device, width, height);
  renderer_.width = std::max(width, 1u);
  renderer_.height = std::max(height, 1u);
}

std::unique_ptr<SceneRendererBuild> OffscreenSceneRendererPort::scene_renderer_new(std::shared_ptr<GpuContext> gpu,
                                                                                   std::uint32_t width,
                                                                                   std::uint32_t height) const {
  // The HDR override and capabilities stay unset, so both are settled from the context. No GPU
  // resource is created here; that waits for the first poll.
  OffscreenRequest request{.width = width, .height = height, .frame_steps = frame_steps_};
  return std::make_unique<offscreen_scene_port_detail::OffscreenSceneRendererBuild>(
      offscreen_renderer_construct(std::move(gpu), std::move(request)));
}

}  // namespace vesk_render
