#pragma once
// A scene renderer without a GPU: it reports the sizes and draw count the test gives it and
// records the recreations of its colour target, for the code that only reads a renderer's
// bookkeeping (sizing, the statistics).
#include <cstdint>
#include <vector>

#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render_testing {

class GpulessSceneRenderer final : public vesk_render::SceneRenderer {
 public:
  GpulessSceneRenderer() = default;
  GpulessSceneRenderer(std::uint32_t draw_count, vesk_render::SceneTargetSizes target_sizes) : draws(draw_count) {
    sizes = target_sizes;
  }
  std::unique_ptr<vesk_render::SceneStep> apply_quality_tier(const vesk_render::SceneSettings&,
                                                             const vesk_render::QualityTier&) override {
    return vesk_render::ready_scene_step({});
  }
  std::unique_ptr<vesk_render::SceneStep> update_frame(const vesk_render::SceneFrame&) override {
    return vesk_render::ready_scene_step({});
  }
  std::expected<void, vesk_render::RenderError> encode(const vesk_render::SceneFrame&,
                                                       vesk_gpu::CommandEncoder&) override {
    return {};
  }
  void set_gpu_pass_timing(bool) override {}
  std::optional<vesk_render::PassTimings> pass_timings() const override { return std::nullopt; }
  vesk_render::SceneFrameStats frame_stats() const override { return {draws}; }
  const vesk_gpu::TextureViewHandle& resolved_color_view() const override { return view; }
  void recreate_color_target(std::uint32_t w, std::uint32_t h) override { recreated.push_back({w, h}); }
  void end_frame() override {}

  std::uint32_t draws = 0;
  vesk_gpu::TextureViewHandle view;
  std::vector<vesk_render::TargetSize> recreated;
};

}  // namespace vesk_render_testing
