#include "framework/app/window_loop/present_retry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/window_loop/tests/event_rig.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

using loop_testing::EventRig;
namespace we = window_event;

// A software surface whose first `failing_shows` presents fail (and every resize, when asked).
class FailingSurface final : public SoftwareSurface {
 public:
  FailingSurface(std::size_t failing_shows, bool failing_resize)
      : failing_shows_(failing_shows), failing_resize_(failing_resize) {}
  std::expected<void, std::string> resize(std::uint32_t, std::uint32_t) override {
    if (failing_resize_) return std::unexpected(std::string("no room for the surface"));
    return {};
  }
  std::expected<void, std::string> show(std::span<const std::uint32_t>) override {
    if (failing_shows_ > 0) {
      --failing_shows_;
      return std::unexpected(std::string("the server refused the image"));
    }
    ++shown;
    return {};
  }
  std::uint32_t alpha_bits() const override { return 0; }
  std::size_t shown = 0;

 private:
  std::size_t failing_shows_;
  bool failing_resize_;
};

std::vector<std::string>& diagnostics() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(PresentRetry, WhichErrorsAFrameTriesAgain) {
  EXPECT_TRUE(is_frame_failure(present_error::Gpu{"gpu present: validation", "draw_host_frame"}));
  EXPECT_TRUE(is_frame_failure(present_error::Software{"refused", "present"}));
  EXPECT_FALSE(is_frame_failure(present_error::Gpu{"no adapter", "with_backends"}));
  EXPECT_FALSE(is_frame_failure(present_error::Software{"no room", "resize"}));
  EXPECT_FALSE(is_frame_failure(present_error::RuntimeView{"no tree"}));
  EXPECT_FALSE(is_frame_failure(present_error::GpuOutOfMemory{}));
}

// Frames of a window whose surface refuses some presents: a few failures in a row are written
// down and drawn again, a failure that persists or one that is not a frame's ends the loop.
TEST(PresentRetry, AFailedFrameIsDrawnAgainUntilTheFailurePersists) {
  struct Case {
    std::string name;
    std::size_t failing_shows;
    bool failing_resize;
    std::size_t frames;
    std::size_t shown;
    int exits;
    std::size_t diagnostics;
  };
  const std::vector<Case> cases = {
      // The window's content does not change: its first frame is put whole, the next put nothing
      // (they changed nothing), and a frame after a refused one is put whole again.
      {"every present shown", 0, false, 3, 1, 0, 0},
      {"one refused present", 1, false, 3, 1, 0, 1},
      {"refused presents just short of the bound", kFailedPresentsInARow - 1, false, kFailedPresentsInARow, 1, 0,
       kFailedPresentsInARow - 1},
      {"refused presents that go on", 1000, false, kFailedPresentsInARow + 2, 0, 1, kFailedPresentsInARow - 1},
      {"a surface that cannot take the window's size", 0, true, 3, 0, 1, 0},
  };
  // Taken back however the test ends, so no later test writes into this one's lines.
  struct DiagnosticsKept {
    DiagnosticsKept() { vesk::set_diagnostic_log([](std::string_view line) { diagnostics().emplace_back(line); }); }
    ~DiagnosticsKept() { vesk::set_diagnostic_log(nullptr); }
  } kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    diagnostics().clear();
    EventRig rig;
    HostWindow& window = rig.fixture.window(0);
    auto* unsized = std::get_if<CpuPresenterUnsized>(&window.presenter);
    ASSERT_NE(unsized, nullptr);
    auto surface = std::make_unique<FailingSurface>(c.failing_shows, c.failing_resize);
    FailingSurface& failing = *surface;
    unsized->presenter->surface = std::move(surface);
    const std::size_t redraws_before = rig.fixture.shell.redraws();
    for (std::size_t frame = 0; frame < c.frames && rig.fixture.shell.exits == 0; ++frame) {
      rig.send(0, we::RedrawRequested{});
    }
    EXPECT_EQ(failing.shown, c.shown);
    EXPECT_EQ(rig.fixture.shell.exits, c.exits);
    EXPECT_EQ(rig.fixture.app().run_error.has_value(), c.exits > 0);
    if (c.exits > 0 && rig.fixture.app().run_error) {
      EXPECT_TRUE(rig.fixture.app().run_error->starts_with("present: ")) << *rig.fixture.app().run_error;
    }
    std::size_t retries = 0;
    for (const std::string& line : diagnostics()) retries += line.find("drawing it again") != std::string::npos;
    EXPECT_EQ(retries, c.diagnostics);
    // Each retry asks the shell for the window's next frame.
    EXPECT_GE(rig.fixture.shell.redraws() - redraws_before, c.diagnostics);
  }
}

}  // namespace
}  // namespace vesk_app
