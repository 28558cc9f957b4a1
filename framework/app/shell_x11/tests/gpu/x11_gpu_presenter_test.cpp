// The presenter choice on windows of a private X server with Dawn on lavapipe: the GPU presenter
// drawing frames, the fallback to the CPU presenter when no GPU presenter can be made, and the
// memory ladder walked on the real compositor with out of memory reported on every try.
#include <gtest/gtest.h>

#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/shell_x11/x11_presenter_factory.h"
#include "framework/app/shell_x11/tests/x11_presenter_windows.h"
#include "framework/gpu/entry_table.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/testing/real_components.h"

namespace vesk_app::x11_shell {
namespace {

class X11GpuPresenter : public X11PresenterWindows {
 protected:
  void SetUp() override {
    X11PresenterWindows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    window_.native_window = open_window(false, 64, 48);
    ASSERT_TRUE(window_.native_window);
    window_.name = "main";
  }
  void TearDown() override {
    // Everything the driver made for the window goes before the connection closes.
    window_.presenter = NoPresenter{};
    window_.native_window.reset();
    loop_.reset();
  }
  std::expected<void, std::string> create(PresenterFactory& factory) {
    ::testing::internal::CaptureStderr();
    auto created = create_presenter(loop_->main_queue(), window_, factory, std::chrono::steady_clock::now(), nullptr);
    log_ = ::testing::internal::GetCapturedStderr();
    return created;
  }
  static vesk_render::HostFrame halves() {
    vesk_render::HostFrame frame;
    frame.clear_color = {0, 0, 1, 1};
    frame.ops = {vesk_ui::PaintOp::FillRect{0, 0, 32, 48, 0, {1, 0, 0, 1}}};
    return frame;
  }

  HostWindow window_ = [] {
    WindowSpec spec;
    spec.name = "main";
    return new_host_window(spec);
  }();
  std::string log_;
  vesk::ManualClock clock_;
};

TEST_F(X11GpuPresenter, TheGpuPresenterDrawsOrTheFallbackLineSaysWhy) {
  X11PresenterFactory factory(loop_->main_queue(), vesk_gpu::default_library_path());
  ASSERT_TRUE(create(factory));
  if (!log_.starts_with("vesk: window `main`: GPU presenter (vulkan, ")) {
    // Dawn cannot present on this window: the fallback is what this machine shows.
    EXPECT_TRUE(log_.starts_with("vesk: window `main`: CPU presenter: the GPU presenter is unavailable (")) << log_;
    ASSERT_FALSE(vesk_testing::real_components_required()) << log_;
    GTEST_SKIP() << log_;
  }
  auto& gpu = std::get<GpuPresenterState>(window_.presenter);
  EXPECT_EQ(gpu.presenter->compositor.target_size, (vesk_render::TargetSize{64, 48}));
  const auto report = gpu_adapter_report(window_.presenter);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->backend, "vulkan");
  EXPECT_FALSE(report->adapter.empty());
  GpuFrameInput input{halves().ops, {0, 0, 1, 1}, 64, 48, nullptr, std::nullopt, std::nullopt};
  for (int frame = 0; frame < 2; ++frame) {
    const auto drawn = draw_gpu_host_frame(*gpu.presenter, input, clock_);
    ASSERT_TRUE(drawn) << to_string(drawn.error());
    EXPECT_EQ(*drawn, PresentOutcome::presented);
  }
  EXPECT_EQ(window_.product_root.ui_host.width, 64.0F);
}

TEST_F(X11GpuPresenter, WithoutAGpuLibraryEachCreationFallsBackOnceAndTheCpuDraws) {
  X11PresenterFactory factory(loop_->main_queue(), "/nonexistent/libwebgpu_dawn.so");
  // The window says once why it draws on the CPU; made again the same way, it says nothing more.
  for (int creation = 0; creation < 2; ++creation) {
    ASSERT_TRUE(create(factory));
    if (creation == 0) {
      EXPECT_TRUE(log_.starts_with("vesk: window `main`: CPU presenter: the GPU presenter is unavailable (GPU: "
                                   "cannot with_backends: gpu presenter: "))
          << log_;
      EXPECT_TRUE(log_.ends_with(")\n")) << log_;
      EXPECT_EQ(std::count(log_.begin(), log_.end(), '\n'), 1);
    } else {
      EXPECT_EQ(log_, "");
    }
    ASSERT_TRUE(std::holds_alternative<CpuPresenterUnsized>(window_.presenter));
  }
  const std::vector<std::uint8_t> frame(64 * 48 * 4, 0x40);
  const auto geometry = presenter_geometry(window_.presenter);
  ASSERT_TRUE(geometry);
  const auto outcome = present_cpu_frame(window_.presenter, *geometry, frame, 64, 48, false);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(*outcome, PresentOutcome::presented);
}

TEST_F(X11GpuPresenter, OutOfMemoryOnEveryTryWalksTheLadderOnceAndAReconfigureDiscardsIt) {
  X11PresenterFactory factory(loop_->main_queue(), vesk_gpu::default_library_path());
  ASSERT_TRUE(create(factory));
  if (!std::holds_alternative<GpuPresenterState>(window_.presenter)) GTEST_SKIP() << log_;
  vesk_render::SurfacePresenter& compositor = std::get<GpuPresenterState>(window_.presenter).presenter->compositor;
  compositor.render_config.scene.shadow_map_size = 2048;
  compositor.render_config.scene.msaa_level = 2;
  compositor.render_config.ladder.reset();
  compositor.post_switches = {0, 1, 1};
  const vesk_render::HostFrame frame = halves();
  int tries = 0;
  const auto attempt = [&](vesk_render::SurfacePresenter& target) {
    ++tries;
    auto prepared = vesk_render::frame_compositor_prepare_blocking(target, frame);
    // The device reports out of memory while the frame is drawn.
    target.gpu->oom_flag->store(true);
    if (!prepared) {
      return std::expected<vesk_render::PresentStatus, vesk_render::RenderError>(std::unexpected(prepared.error()));
    }
    return vesk_render::present_with(target, frame, clock_);
  };
  const auto result = render_down_the_memory_ladder(compositor, attempt);
  ASSERT_FALSE(result);
  EXPECT_EQ(vesk_render::to_string(result.error()),
            vesk_render::to_string(vesk_render::RenderError{vesk_render::GpuFault{vesk_render::OutOfMemory{}}}));
  EXPECT_EQ(tries, 8);
  EXPECT_EQ(vesk_render::quality_active_tier(compositor.render_config).shadow_map_size, 256u);

  vesk_render::frame_compositor_reconfigure(compositor);
  EXPECT_FALSE(compositor.render_config.memory_ladder.has_value());
  // Without out of memory the frame draws again at the configured tier.
  compositor.gpu->oom_flag->store(false);
  ASSERT_TRUE(vesk_render::frame_compositor_prepare_blocking(compositor, frame));
  const auto drawn = vesk_render::present_with(compositor, frame, clock_);
  ASSERT_TRUE(drawn) << vesk_render::to_string(drawn.error());
}

}  // namespace
}  // namespace vesk_app::x11_shell
