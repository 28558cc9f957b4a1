// Frames of a real window on a private X server: the shell's redraws reach the window event
// handler, each runs the whole frame, the frame limit ends the run once a ready frame was shown,
// and the end of the run writes the last frame to the capture path.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/tests/empty_tree.h"
#include "framework/app/window_loop/built_in_ports.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/testing/scratch_dir.h"
// Last: Xlib's macros would clash with the host's names.
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace vesk_app {
namespace {

// The built-in ports, with an empty tree mounted in each window before its first event, so that
// its frames are produced and presented.
class MountingPorts final : public BuiltInLoopPorts {
 public:
  void window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                    ShellEventLoop& event_loop) override {
    HostWindow& window = loop.app.windows.at(index);
    if (!window.product_root.mounted) loop_testing::mount_empty_tree(window.product_root);
    if (std::holds_alternative<window_event::RedrawRequested>(event)) ++redraws;
    BuiltInLoopPorts::window_event(loop, index, event, event_loop);
  }
  int redraws = 0;
};

struct CountingHook final : LifecycleHook {
  void first_frame() override { ++first_frames; }
  void first_ready_frame() override { ++ready_frames; }
  void frame_presented(std::size_t, bool, double) override { ++presented; }
  void user_activity() override {}
  void drawable_windows_changed(std::uint64_t) override {}
  int first_frames = 0;
  int ready_frames = 0;
  int presented = 0;
};

TEST_F(X11Shell, RedrawsRunFramesUntilTheFrameLimitAndTheLastFrameIsCaptured) {
  vesk_testing::ScratchDir dir("x11-window-frame");
  const std::filesystem::path capture = dir.path() / "frames" / "last.png";
  auto hook = std::make_shared<CountingHook>();
  WindowLaunch launch;
  launch.lifecycle_hooks = {hook};
  ProductRoot root = product_root_new("app");
  root.launch = std::make_shared<const WindowLaunch>(std::move(launch));

  X11DisplayPlatform platform(xvfb_->display());
  MountingPorts ports;
  WindowedHost host;
  host.platform = &platform;
  host.ports = std::shared_ptr<LoopPorts>(&ports, [](LoopPorts*) {});
  auto presenters = std::make_shared<presenter_fakes::ScriptedPresenterFactory>();
  presenters->gpu_error = present_error::Software{"no GPU in this test", "create"};
  host.presenters = presenters;
  host.arguments = std::vector<std::string>{"app"};
  AppConfig config = AppConfig::default_config();
  config.width = 320;
  config.height = 200;
  config.frame_limit = 3;
  config.capture_path = capture.string();
  config.show_in_dock = false;

  const auto result = run_windowed(std::move(root), config, host);
  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(*result, RunExit::FrameLimit);
  EXPECT_EQ(hook->first_frames, 1);
  EXPECT_EQ(hook->ready_frames, 1);
  EXPECT_GE(hook->presented, 1);
  EXPECT_GE(ports.redraws, hook->presented);

  std::ifstream file(capture, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 8U);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}

}  // namespace
}  // namespace vesk_app
