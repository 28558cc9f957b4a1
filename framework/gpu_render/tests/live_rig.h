#pragma once
// An offscreen compositor on lavapipe with the recording scene and post ports (the post port
// installed by the tests that take the post path), frame after frame through the prepare and the
// live renderer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <expected>
#include <memory>
#include <optional>

#include "framework/base/clock.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_fakes.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace vesk_render_testing {

struct LiveRig {
  std::shared_ptr<SceneLog> scenes = std::make_shared<SceneLog>();
  std::shared_ptr<PostLog> posts = std::make_shared<PostLog>();
  std::optional<vesk_render::SurfacePresenter> presenter;
  vesk::ManualClock clock;

  std::expected<vesk_render::PresentStatus, vesk_render::RenderError> present(const vesk_render::HostFrame& frame) {
    if (auto prepared = vesk_render::frame_compositor_prepare_blocking(*presenter, frame); !prepared) {
      return std::unexpected(std::move(prepared.error()));
    }
    return vesk_render::present_with(*presenter, frame, clock);
  }
  void take_the_post_path() { presenter->post_stacks = std::make_shared<RecordingPostPort>(posts); }
  // The host frame's stored bytes at (x, y).
  std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    const vesk_render::TargetSize size = presenter->target_size;
    const auto texels = texels_of(*presenter->gpu, presenter->target.texture,
                                  vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, size.width, size.height);
    const Texel& t = texels[std::size_t{y} * size.width + x];
    return {int(std::lround(t[0] * 255)), int(std::lround(t[1] * 255)), int(std::lround(t[2] * 255)),
            int(std::lround(t[3] * 255))};
  }
};

// Each channel within `tolerance` steps.
inline bool pixel_near(const std::array<int, 4>& got, const std::array<int, 4>& want, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(got[i] - want[i]) > tolerance) return false;
  }
  return true;
}

}  // namespace vesk_render_testing

// A side x side rig, or the end of a test without an adapter.
#define LIVE_RIG_OR_END(rig, side)                                                                  \
  const auto& rig##_gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);           \
  VESK_END_TEST_WITHOUT(rig##_gpu)                                                                  \
  vesk_render_testing::LiveRig rig;                                                                 \
  {                                                                                                 \
    auto made = vesk_render::frame_compositor_new(*rig##_gpu, side, side);                          \
    ASSERT_TRUE(made) << to_string(made.error());                                                   \
    rig.presenter.emplace(std::move(*made));                                                        \
    rig.presenter->scene_renderers = std::make_shared<vesk_render_testing::RecordingScenePort>(rig.scenes); \
  }
