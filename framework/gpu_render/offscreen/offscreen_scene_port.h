#pragma once
// The scene renderer behind the compositor's port: a new scene view polls the offscreen target's
// construction and receives the OffscreenRenderer as its SceneRenderer. A frame update runs the
// frame asset upload against the view's scene pass, a tier change rebuilds what depends on the
// tier, and encoding runs the scene frame entry over the view's own copy of the scene. Only a
// scene model's frame can be uploaded or drawn; any other, and a renderer built without a scene
// pass, answer the unavailable kind.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/offscreen/offscreen_scene_update.h"
#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render {

inline constexpr std::string_view kSceneFramesMissing = "drawing scene frames is not part of this build";

class OffscreenSceneRenderer final : public SceneRenderer {
 public:
  explicit OffscreenSceneRenderer(OffscreenRenderer renderer);
  std::unique_ptr<SceneStep> apply_quality_tier(const SceneSettings& settings, const QualityTier& tier) override;
  std::unique_ptr<SceneStep> update_frame(const SceneFrame& scene) override;
  std::expected<void, RenderError> encode(const SceneFrame& scene, vesk_gpu::CommandEncoder& encoder) override;
  void set_gpu_pass_timing(bool on) override;
  std::optional<PassTimings> pass_timings() const override;
  SceneFrameStats frame_stats() const override { return {}; }
  const vesk_gpu::TextureViewHandle& resolved_color_view() const override { return renderer_.color_target.view; }
  void recreate_color_target(std::uint32_t width, std::uint32_t height) override;
  void end_frame() override {}

  OffscreenRenderer& renderer() { return renderer_; }
  const PreparedScene& prepared() const { return prepared_; }
  // None without a scene pass.
  const OffscreenSceneAssets* assets() const { return assets_.get(); }

 private:
  OffscreenRenderer renderer_;
  PreparedScene prepared_;
  std::unique_ptr<OffscreenSceneAssets> assets_;
};

class OffscreenSceneRendererPort final : public SceneRendererPort {
 public:
  // `frame_steps` absent: the default frame renderer steps.
  explicit OffscreenSceneRendererPort(std::shared_ptr<const FrameRendererSteps> frame_steps = nullptr)
      : frame_steps_(std::move(frame_steps)) {}
  std::unique_ptr<SceneRendererBuild> scene_renderer_new(std::shared_ptr<GpuContext> gpu, std::uint32_t width,
                                                         std::uint32_t height) const override;

 private:
  std::shared_ptr<const FrameRendererSteps> frame_steps_;
};

}  // namespace vesk_render
