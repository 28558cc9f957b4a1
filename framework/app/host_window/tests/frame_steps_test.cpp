/*
 * Drives the per-frame steps of one window against a fake shell and a manual clock, so sizes,
 * positions and times come out exact. The steps share state in the HostWindow: last_present and
 * the frame driver carry timing from frame to frame, while occluded and the presenter slot tell
 * whether and how the next frame can be drawn. The tests give those fields telling values first,
 * call one step, then check what it changed and what it left alone.
 */
#include "framework/app/host_window/frame_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/host_window/content_size.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/present/window_presenters.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/app/surface_frame/tests/frame_rig.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

// One shown window of a 360 × 400 description on the fake shell.
struct StepRig {
  FakeEventLoop shell;
  vesk::ManualClock clock;
  AppLoop loop;

  // Only the height follows the content, so the width stays 360 in these tests. The window goes
  // into the loop before show_window, which finds it by index 0. A constructor cannot hold
  // ASSERT_TRUE, so a failed show is recorded and the test still runs on.
  explicit StepRig(std::optional<WindowPlacement> placement = std::nullopt) {
    shell.set_screens({{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
    WindowSpec spec;
    spec.name = "panel";
    spec.width = 360;
    spec.height = 400;
    spec.auto_size = kAutoSizeHeight;
    spec.placement = placement;
    loop.windows.push_back(new_host_window(std::move(spec)));
    EXPECT_TRUE(show_window(loop, 0, shell, 0ms, clock.now()));
  }
  HostWindow& window() { return loop.windows[0]; }
  // The cast is unchecked. It holds because the window was made by the FakeEventLoop above.
  std::shared_ptr<FakeShellWindow> native() { return std::static_pointer_cast<FakeShellWindow>(window().native_window); }
};

// The height shrinks from 400 to 120 while the window sits at (100, 500). With a bottom centre
// anchor the bottom edge stays put, so the top moves to 500 + 400 - 120 = 780; x stays 100 because
// the width is unchanged. Without a placement the top left corner is the fixed point.
TEST(FrameSteps, AnAutoSizedWindowTakesItsContentsHeightAndKeepsItsAnchorPoint) {
  struct Case {
    const char* what;
    std::optional<WindowPlacement> placement;
    PixelPoint origin;
  };
  const Case cases[] = {
      {"anchored at its bottom centre", WindowPlacement{0, 24, WindowAnchor::BottomCenter, ScreenChoice::Primary},
       {100, 780}},
      {"without a placement", std::nullopt, {100, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepRig rig(c.placement);
    rig.native()->set_outer_position({100, 500});
    ui_host_ensure_built(rig.window().product_root);
    std::vector<vesk_ui::Element> children;
    children.push_back(vesk_app::testing::box(100.0F, 120.0F));
    UiHost::set_root_element(rig.window().product_root.ui_host, vesk_ui::element_with_children(std::move(children)));

    auto_size_window(rig.shell.main_queue(), rig.window());
    EXPECT_EQ(rig.native()->content_size_points(), (PointSize{360, 120}));
    EXPECT_EQ(rig.native()->outer_position(), c.origin);
    EXPECT_EQ(rig.window().auto_size_cache, (std::pair<std::uint32_t, std::uint32_t>{360, 120}));

    // The same size again moves nothing.
    rig.native()->set_outer_position({7, 7});
    auto_size_window(rig.shell.main_queue(), rig.window());
    EXPECT_EQ(rig.native()->outer_position(), (PixelPoint{7, 7}));
  }
}

// One zero side is enough to count as no area: {0, 200} and {300, 0} both make the window wait.
TEST(FrameSteps, TheZeroSizeLineIsWrittenOncePerEntryIntoThatState) {
  StepRig rig;
  std::vector<std::string> lines;
  const auto warn = [&](std::string_view line) { lines.emplace_back(line); };
  HostWindow& window = rig.window();
  // Both timing fields get a value so that clearing them can be seen. With last_present empty, the
  // time spent without an area does not become a frame interval later.
  window.last_present = rig.clock.now();
  window.frame_driver.accumulator = 0.5;
  EXPECT_TRUE(wait_for_window_area(window, {0, 200}, rig.clock.now(), warn));
  EXPECT_TRUE(wait_for_window_area(window, {0, 200}, rig.clock.now(), warn));
  EXPECT_EQ(lines, std::vector<std::string>{"window `panel` is 0x0; waiting for a resize"});
  EXPECT_FALSE(window.last_present);
  EXPECT_EQ(window.frame_driver.accumulator, 0.0);

  // A usable area and a presented frame lie between the two entries, so the next zero size is a
  // new entry and writes the second line.
  EXPECT_FALSE(wait_for_window_area(window, {300, 200}, rig.clock.now(), warn));
  EXPECT_TRUE(apply_present_outcome(rig.shell.main_queue(), window, PresentOutcome::presented, rig.clock.now()).presented);
  EXPECT_TRUE(wait_for_window_area(window, {300, 0}, rig.clock.now(), warn));
  EXPECT_EQ(lines.size(), 2u);
}

TEST(FrameSteps, OcclusionAndALostSurfaceChangeTheWindow) {
  struct Case {
    PresentOutcome outcome;
    bool presented, recreate, occluded, last_present_kept;
  };
  const Case cases[] = {
      {PresentOutcome::occluded, false, false, true, false},
      {PresentOutcome::timeout, false, false, false, true},
      {PresentOutcome::lost, false, true, false, true},
      {PresentOutcome::presented, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    StepRig rig;
    HostWindow& window = rig.window();
    window.last_present = rig.clock.now();
    // Starts as true, so outcomes other than occluded have to clear it for the expectations to
    // hold.
    window.occluded = true;
    // Gives the lost case something to drop: the slot must fall back to NoPresenter there and keep
    // its presenter in the other cases.
    window.presenter = CpuPresenterSized{std::make_shared<CpuPresenter>()};
    const OutcomeEffect effect = apply_present_outcome(rig.shell.main_queue(), window, c.outcome, rig.clock.now());
    EXPECT_EQ(effect.presented, c.presented);
    EXPECT_EQ(effect.recreate_presenter, c.recreate);
    EXPECT_EQ(window.occluded, c.occluded);
    EXPECT_EQ(window.last_present.has_value(), c.last_present_kept);
    EXPECT_EQ(std::holds_alternative<NoPresenter>(window.presenter), c.recreate);
  }
}

// The first call finds no earlier present and reports no interval, but it does store the current
// time. That is why the second call, 20 ms later, can report 0.02 s.
TEST(FrameSteps, TheIntervalRunsFromTheLastPresentAndAFixedRateSetsThePacing) {
  StepRig rig;
  HostWindow& window = rig.window();
  window.last_present.reset();
  EXPECT_EQ(record_frame_interval(window, rig.clock.now()), std::nullopt);
  EXPECT_FALSE(window.frame_driver.has_interval);
  rig.clock.advance(20ms);
  EXPECT_EQ(record_frame_interval(window, rig.clock.now()), 0.02);
  EXPECT_TRUE(window.frame_driver.has_interval);
  EXPECT_EQ(window.frame_driver.last_interval, 0.02);
  EXPECT_EQ(window.last_present, rig.clock.now());

  struct Case {
    std::uint8_t changed;
    std::uint32_t mode;
    bool gpu;
    bool reconfigure;
    std::optional<std::chrono::nanoseconds> interval;
  };
  const Case cases[] = {
      {0, 1, false, false, std::nullopt},                  // nothing changed
      {1, RateSettings::kFollowDisplay, true, false, std::nullopt},
      {1, 1, false, false, 40ms},
      {1, 1, true, true, 40ms},
  };
  for (const Case& c : cases) {
    StepRig fresh;
    HostWindow& paced = fresh.window();
    // Emptied first, so an interval found afterwards was set by apply_rate_change. The first row
    // relies on this: with no change flagged, the 25 Hz rate is ignored.
    paced.redraw_interval.reset();
    paced.frame_driver.rate_changed = c.changed;
    paced.frame_driver.rate_copy.mode = c.mode;
    // 25 frames a second give 1 s / 25 = 40 ms. The follow-display row carries this rate too, yet
    // ends without an interval.
    paced.frame_driver.rate_copy.fixed_rate = 25.0F;
    if (c.gpu) paced.presenter = GpuPresenterState{std::make_shared<GpuSurfacePresenter>(), nullptr};
    // The result tells the caller to reconfigure the presenter. It is true just for a fixed rate
    // on a GPU presenter; the CPU row gets the same 40 ms without it.
    EXPECT_EQ(apply_rate_change(paced, fresh.clock.now()), c.reconfigure);
    EXPECT_EQ(paced.redraw_interval, c.interval);
    // The flag is consumed by the call, so one change is applied once.
    EXPECT_EQ(paced.frame_driver.rate_changed, 0);
    if (c.interval) {
      // The first paced redraw is due a whole interval after the change, not at once.
      EXPECT_EQ(paced.next_paced_redraw, fresh.clock.now() + *c.interval);
    }
  }
}

}  // namespace
}  // namespace vesk_app
