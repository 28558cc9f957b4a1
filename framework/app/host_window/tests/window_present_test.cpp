#include "framework/app/host_window/window_present.h"

#include <gtest/gtest.h>

#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/surface_frame/tests/frame_rig.h"

namespace vesk_app {
namespace {

using presenter_fakes::ShownFrames;

struct PresentRig {
  vesk_app::testing::FrameRig frame{4.0F, 2.0F};
  HostWindow window = new_host_window(WindowSpec{});
  std::shared_ptr<ShownFrames> shown = std::make_shared<ShownFrames>();

  PresentRig() { frame.show(vesk_app::testing::box(4.0F, 2.0F, vesk_math::Srgba{1.0F, 0.0F, 0.0F, 1.0F})); }
  void use_cpu(WindowGeometry geometry) {
    window.presenter = CpuPresenterUnsized{presenter_fakes::cpu_presenter(nullptr, shown, geometry)};
  }
  void use_gpu(WindowGeometry geometry) {
    auto presenter = std::make_shared<GpuSurfacePresenter>();
    presenter->geometry = presenter_fakes::fixed_geometry(geometry);
    window.presenter = GpuPresenterState{std::move(presenter), nullptr};
  }
  std::expected<WindowPresentResult, PresentError> present() {
    return present_window_frame(window, frame.window(), frame.clock);
  }
};

TEST(WindowPresent, AWindowWithoutAreaDrawsNothingOnEitherPath) {
  for (const bool gpu : {false, true}) {
    SCOPED_TRACE(gpu);
    PresentRig rig;
    const WindowGeometry minimised{2.0, 60.0, 0, 0, true};
    gpu ? rig.use_gpu(minimised) : rig.use_cpu(minimised);
    const auto presented = rig.present();
    ASSERT_TRUE(presented) << to_string(presented.error());
    EXPECT_EQ(presented->outcome, PresentOutcome::zero_size);
    EXPECT_EQ(presented->presenter, gpu ? kGpuPresenterName : kCpuPresenterName);
    EXPECT_TRUE(rig.shown->calls.empty());
    EXPECT_EQ(rig.window.ui_scale, 2.0F);  // the metrics came from the presenter's geometry
  }
}

TEST(WindowPresent, TheCpuPresenterShowsTheCanvasScaledToTheWindow) {
  PresentRig rig;
  rig.use_cpu({1.0, 60.0, 8, 4, true});
  const auto presented = rig.present();
  ASSERT_TRUE(presented) << to_string(presented.error());
  EXPECT_EQ(presented->outcome, PresentOutcome::presented);
  EXPECT_EQ(rig.shown->calls, (std::vector<std::string>{"resize 8x4", "show"}));
  ASSERT_EQ(rig.shown->last.size(), 32u);
  EXPECT_EQ(rig.shown->last.front(), 0x00FF0000U);
  EXPECT_EQ(rig.shown->last.back(), 0x00FF0000U);
  EXPECT_TRUE(std::holds_alternative<CpuPresenterSized>(rig.window.presenter));
}

// The placed scene layers become the GPU frame's scene views, in order, each edge rounded half
// away from zero into frame units; a frame that places none has no scene information.
TEST(WindowPresent, TheFramesPlacedSceneLayersAreItsSceneViews) {
  SurfaceFrameState state;
  EXPECT_FALSE(window_scene_info(state));
  const auto scene = std::make_shared<const SceneFrame>();
  state.placed_layers = {PlacedSceneLayer{SceneLayer{"orbit:scene", scene, 3}, LayerRect{0.5F, 1.4F, 10.5F, 20.6F}},
                         PlacedSceneLayer{SceneLayer{"map:scene", scene, 1}, LayerRect{-0.5F, 0, 4, 4}}};
  const auto info = window_scene_info(state);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->views.size(), 2U);
  EXPECT_EQ(info->views[0].name, "orbit:scene");
  EXPECT_EQ(info->views[0].rect, (vesk_render::PixelRect{1, 1, 11, 21}));
  EXPECT_EQ(info->views[0].scene.data.get(), scene.get());
  EXPECT_EQ(info->views[1].name, "map:scene");
  EXPECT_EQ(info->views[1].rect, (vesk_render::PixelRect{-1, 0, 4, 4}));
  EXPECT_TRUE(info->captures.empty());
  EXPECT_FALSE(info->ui_painted);
  state.frame_ops = {vesk_ui::PaintOp::FillRect{0, 0, 1, 1, 0, {1, 0, 0, 1}}};
  EXPECT_TRUE(window_scene_info(state)->ui_painted);
}

// The embedded scene layers are the frame's scene images, in order with their revisions; a frame
// that only embeds scenes still has scene information, with no views.
TEST(WindowPresent, TheFramesEmbeddedSceneLayersAreItsSceneImages) {
  SurfaceFrameState state;
  const auto scene = std::make_shared<const SceneFrame>();
  state.embedded_layers = {SceneLayer{"orbit:scene", scene, 3}, SceneLayer{"map:scene", scene, 1}};
  const auto info = window_scene_info(state);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->views.empty());
  ASSERT_EQ(info->images.size(), 2U);
  EXPECT_EQ(info->images[0].name, "orbit:scene");
  EXPECT_EQ(info->images[0].revision, 3U);
  EXPECT_EQ(info->images[0].scene.data.get(), scene.get());
  EXPECT_EQ(info->images[1].name, "map:scene");
  EXPECT_EQ(info->images[1].revision, 1U);
}

// The UI host's environment block goes with every GPU frame of the window (it decides whether the
// compositor takes the UI post path), as do the host's fonts; a host without one sends none.
TEST(WindowPresent, TheGpuFrameCarriesTheUiHostsEnvironmentBlock) {
  HostWindow window = new_host_window(WindowSpec{});
  GpuFrameInput input = window_frame_input(window, std::nullopt);
  EXPECT_FALSE(input.environment);
  EXPECT_EQ(input.fonts, &window.product_root.ui_host.text_context);
  RenderEnvironment environment{.emissive_glow = 0.5F};
  environment.settings.manual_exposure = 1.5F;
  window.product_root.ui_host.render_environment = environment;
  input = window_frame_input(window, std::nullopt);
  ASSERT_TRUE(input.environment);
  EXPECT_EQ(input.environment->emissive_glow, 0.5F);
  EXPECT_EQ(input.environment->settings.manual_exposure, 1.5F);
}

}  // namespace
}  // namespace vesk_app
