#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/host_window/frame_rest.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/tests/event_rig.h"
#include "framework/ui/signal.h"

namespace vesk_app {
namespace {

using loop_testing::EventRig;
using namespace std::chrono_literals;
namespace we = window_event;

// A hosted application whose next frame has something to show exactly when the test says so.
class WaitingApp final : public HostApp {
 public:
  explicit WaitingApp(const bool& wants) : HostApp("waiting"), wants_(wants) {}
  bool wants_frame() const override { return wants_; }

 private:
  const bool& wants_;
};

std::size_t redraws_asked_by_the_schedule(EventRig& rig) {
  const std::size_t before = rig.fixture.shell.redraws();
  about_to_wait(*rig.fixture.loop, rig.fixture.shell);
  return rig.fixture.shell.redraws() - before;
}

// Frames of the same content over the rest's delay, each after a pass of the loop (the first
// pass writes the window's viewport into its environment): the window rests.
void bring_to_rest(EventRig& rig) {
  rig.fixture.window(0).redraw_interval.reset();
  for (int frame = 0; frame < 3; ++frame) {
    (void)redraws_asked_by_the_schedule(rig);
    rig.send(0, we::RedrawRequested{});
    rig.fixture.clock->advance(kRestAfter / 2);
  }
}

TEST(WindowRest, AWindowWhoseContentStandsStillRestsUntilSomethingMayChangeIt) {
  struct Case {
    std::string name;
    std::function<void(EventRig&, bool&)> happen;
    bool wakes;
  };
  const std::vector<Case> cases = {
      {"nothing", [](EventRig&, bool&) {}, false},
      {"a write to the UI's state",
       [](EventRig&, bool&) {
         const vesk_ui::Signal<int> state(0);
         state.set(1);
       },
       true},
      {"a hosted application with a change to show", [](EventRig&, bool& wants) { wants = true; }, true},
      {"an event to the window", [](EventRig& rig, bool&) { rig.send(0, we::Focused{true}); }, true},
      // Its tick comes and goes: the timer wakes the window only once it fires and writes state.
      {"a UI timer waiting to fire",
       [](EventRig& rig, bool&) {
         rig.fixture.ports->with_timers = {"main"};
         rig.fixture.clock->advance(kIdleTickInterval);
       },
       false},
      {"a redraw the server asked for (an exposure)",
       [](EventRig& rig, bool&) { rig.send(0, we::RedrawRequested{}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventRig rig;
    bool wants = false;
    HostWindow& window = rig.fixture.window(0);
    window.product_root.runtime_views.push_back({std::make_unique<WaitingApp>(wants), {}});
    bring_to_rest(rig);
    ASSERT_TRUE(window.rest.resting);
    // At rest the schedule asks for nothing and the loop sleeps until the window's idle tick.
    EXPECT_EQ(redraws_asked_by_the_schedule(rig), 0U);
    EXPECT_NE(rig.fixture.shell.flow, ControlFlow::poll());

    c.happen(rig, wants);
    EXPECT_EQ(redraws_asked_by_the_schedule(rig) > 0, c.wakes);
    EXPECT_EQ(window.rest.resting, !c.wakes);
    window.product_root.runtime_views.clear();
  }
}

// What changes with time alone, with no write to tell of it, keeps the frames going: here a
// press held down, whose long-press timer fires only as frames advance the gesture clock.
// So does a run that ends after a number of frames.
TEST(WindowRest, AHeldPressOrAFrameLimitKeepsTheFramesGoing) {
  const std::vector<std::pair<std::string, std::function<void(HostWindow&)>>> cases = {
      {"a button held down", [](HostWindow& window) { window.input.pressed_buttons = {1}; }},
      {"a frame limit", [](HostWindow& window) { window.frame_driver.frame_limit = 1000; }},
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    EventRig rig;
    arrange(rig.fixture.window(0));
    bring_to_rest(rig);
    EXPECT_FALSE(rig.fixture.window(0).rest.resting);
    EXPECT_GT(redraws_asked_by_the_schedule(rig), 0U);
  }
}

}  // namespace
}  // namespace vesk_app
