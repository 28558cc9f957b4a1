/*
 * Drives update_ui_frame and pump_async_work with chosen intervals and checks what they leave
 * behind. Most cases build a Window, whose recording app and queued effects write to one shared
 * log, so the order of calls is compared as a list of strings. The UI host is built on the first
 * pump or frame; cases that plant gesture or scroll state therefore run a frame of 0 seconds
 * first, then write the state and run the frames they examine. Asynchronous cases fill the work
 * and schedule of the root's setup arena before pumping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/frame_drivers/gesture_timing.h"
#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/surface_capabilities.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/base/clock.h"
#include "framework/ui/async_schedule.h"
#include "framework/ui/async_work.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/owner_lifecycle.h"
#include "framework/ui/scheduled_effect.h"

namespace vesk_app {
namespace {

using Log = std::vector<std::string>;

// Writes every call the host makes into a shared log.
class RecordingApp final : public HostedApp {
 public:
  explicit RecordingApp(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  std::optional<std::string> step(std::uint64_t counter) override {
    log_->push_back("step " + std::to_string(counter));
    // The frame update discards this text, so a step that reports an error must stop neither the
    // remaining steps nor the frame.
    return "step errors are dropped";
  }
  std::optional<std::string> tick(std::uint64_t counter, double elapsed, double dt) override {
    log_->push_back("tick " + std::to_string(counter) + " " + std::to_string(elapsed) + " " + std::to_string(dt));
    return std::nullopt;
  }
  std::optional<std::string> frame(std::uint64_t counter) override {
    log_->push_back("frame " + std::to_string(counter));
    return std::nullopt;
  }
  std::optional<std::string> unmount(vesk_ui::OwnerId) override { return std::nullopt; }
  std::string_view name() const override { return "recording"; }
  vesk::TypeIdentity app_type() const override { return vesk::type_identity<int>(); }  // not the host's type

 private:
  std::shared_ptr<Log> log_;
};

// A root with two applications of its own and one more inside a region. The two HostApp pointers
// don't own anything: they point into entries held by root and are valid while those entries
// exist.
struct Window {
  ProductRoot root = product_root_new("frames");
  FrameDriver driver;
  std::shared_ptr<Log> log = std::make_shared<Log>();
  HostApp* host_app = nullptr;
  HostApp* region_app = nullptr;

  Window() {
    root.runtime_views.push_back(RuntimeViewEntry{std::make_unique<RecordingApp>(log), {}});
    auto app = std::make_unique<HostApp>("world");
    // The plain pointer has to be taken before the move, which leaves `app` null; the object
    // itself stays at its address.
    host_app = app.get();
    root.runtime_views.push_back(RuntimeViewEntry{std::move(app), {}});
    RegionOutput output;
    output.name = "region";
    auto in_region = std::make_unique<HostApp>("region world");
    region_app = in_region.get();
    output.runtime_views.push_back(RuntimeViewEntry{std::move(in_region), {}});
    root.region_outputs.push_back(std::move(output));
  }

  // Uses the queue of the root's setup arena, the one update_ui_frame flushes after its steps and
  // before the `frame` calls.
  void queue_effect(std::function<void()> body) {
    const std::shared_ptr<vesk_ui::EffectQueue>& queue = root.setup_arena->effect_queue();
    auto effect = std::make_shared<vesk_ui::ScheduledEffect>(std::move(body), queue);
    // A second owning pointer, so the effect lives as long as the Window whatever the queue does
    // with its own.
    effects.push_back(effect);
    vesk_ui::EffectQueue::enqueue(*queue, effect);
  }
  std::vector<std::shared_ptr<vesk_ui::ScheduledEffect>> effects;
};

TEST(UiFrameDrivers, HostedCallsInFrameOrder) {
  Window window;
  // No fixed step has run yet, so the counter is 0 and hosted_step_number hands the tick 1
  // instead.
  pump_async_work(window.root, 0.5);
  // Two frames of one step each; the effect queued before the second frame runs before its `frame`.
  update_ui_frame(window.driver, window.root, 1.0 / 60.0);
  window.queue_effect([log = window.log] { log->push_back("effect"); });
  update_ui_frame(window.driver, window.root, 1.0 / 60.0);
  // A non-finite dt counts as 0: elapsed stays at 0.5, while the counter has reached 2 through the
  // two steps.
  pump_async_work(window.root, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(*window.log, (Log{"tick 1 0.500000 0.500000", "step 1", "frame 1", "step 2", "effect", "frame 2",
                              "tick 2 0.500000 0.000000"}));
  // The driver counts the steps that were due and the root's clock the steps that ran; the two
  // agree here because nothing stopped the loop.
  EXPECT_EQ(window.driver.frame_counter, 2U);
  EXPECT_EQ(window.driver.total_steps, 2U);
  EXPECT_EQ(window.root.clocks.fixed_steps, 2U);
}

// The flush reads the queue's length once, here 1, and runs that many effects. An effect that
// keeps queueing itself can therefore never hold up a frame.
TEST(UiFrameDrivers, EffectsQueuedDuringTheFlushWaitForTheNextFrame) {
  Window window;
  window.queue_effect([&window] {
    window.log->push_back("first");
    // This grows `effects` while the first effect is running. Reallocation moves the shared
    // pointers but not the effects, so the running one is undisturbed.
    window.queue_effect([log = window.log] { log->push_back("second"); });
  });
  update_ui_frame(window.driver, window.root, 0.0);
  EXPECT_EQ(*window.log, (Log{"first", "frame 1"}));
  update_ui_frame(window.driver, window.root, 0.0);
  // Both frames report 1: with dt 0 no step runs, and the counter of 0 is raised to 1 each time.
  EXPECT_EQ(*window.log, (Log{"first", "frame 1", "second", "frame 1"}));
}

// The first frame leaves its own timing in both worlds, so the second one shows that the resource
// is replaced, in the root's view and in the region's.
TEST(UiFrameDrivers, EveryHostedWorldHoldsThisFramesTime) {
  Window window;
  update_ui_frame(window.driver, window.root, 0.25);
  const vesk_time::FrameTime second = update_ui_frame(window.driver, window.root, 0.008);
  EXPECT_EQ(second.frame, 1U) << "the counter before this frame";
  for (HostApp* app : {window.host_app, window.region_app}) {
    const vesk_time::FrameTime* held = app->world().get_resource<vesk_time::FrameTime>();
    // Must stop the test on null, as the next line dereferences the pointer.
    ASSERT_NE(held, nullptr) << app->name();
    EXPECT_EQ(*held, second) << app->name();
  }
}

// The cell is read before each step and any non-zero value ends the loop. The rest of the frame
// still happens, so the `frame` call is logged, and driver.total_steps still grows by the steps
// due.
TEST(UiFrameDrivers, StopCellEndsTheStepsEarly) {
  Window window;
  window.driver.control.stop->store(1);
  const vesk_time::FrameTime time = update_ui_frame(window.driver, window.root, 0.25);
  EXPECT_EQ(time.steps, 5U) << "the timing still says what was due";
  EXPECT_EQ(window.root.clocks.fixed_steps, 0U);
  EXPECT_EQ(*window.log, (Log{"frame 1"}));
}

TEST(UiFrameDrivers, FrameAdvancesTheUiClocks) {
  Window window;
  update_ui_frame(window.driver, window.root, 0.1);
  update_ui_frame(window.driver, window.root, 1.0);  // clamped to 0.25
  // 0.1 + 0.25: the clock adds the clamped interval of the second frame, not the 1.0 that was
  // passed in.
  EXPECT_DOUBLE_EQ(window.root.clocks.document, 0.35);
  // The same intervals in milliseconds, 100 + 250. The gesture clock below is a copy of this
  // value, so gesture times are comparable with it.
  EXPECT_DOUBLE_EQ(window.root.clocks.interaction_ms, 350.0);
  EXPECT_DOUBLE_EQ(window.root.ui_host.interaction.surface.gesture.now, 350.0);
  // The tree's motion (a fade, a move) advances by the frame's interval at the next build: with
  // no step, a pill that fades in stays at its first, transparent frame for ever.
  EXPECT_DOUBLE_EQ(window.root.ui_host.frame.time_step, 0.25);
}

// Each poll takes a millisecond on the pump's clock and never finishes.
class SlowFuture final : public vesk_ui::WorkFuture {
 public:
  // Held by reference and touched in poll alone, so the clock must outlive the last poll.
  explicit SlowFuture(vesk::ManualClock& clock) : clock_(clock) {}
  std::optional<vesk_ui::BoxedValue> poll(const vesk::Waker& waker) override {
    clock_.advance(std::chrono::milliseconds(1));
    // Waking during its own poll asks for another one at once, so the work never goes quiet and
    // the time budget has to end the pump.
    waker.wake();
    return std::nullopt;
  }

 private:
  vesk::ManualClock& clock_;
};

TEST(UiFrameDrivers, PumpPollsWithinItsBudget) {
  Window window;
  // Stands still except when a poll advances it, which makes the elapsed time equal to the number
  // of polls, however fast the machine is.
  auto clock = std::make_shared<vesk::ManualClock>();
  vesk_ui::AsyncWorkState& work = window.root.setup_arena->async_work();
  for (int i = 0; i < 200; ++i) {
    vesk_ui::start_async_work(work, "slow " + std::to_string(i), std::make_unique<SlowFuture>(*clock), 0);
  }
  const auto before = clock->now();
  pump_async_work(window.root, 1.0 / 60.0, PumpOptions{clock});
  // The first poll always runs; each later one only while less than 4 ms have passed: the fifth
  // finds 4 ms gone and the other 196 wait for the next tick.
  EXPECT_EQ(clock->now() - before, std::chrono::milliseconds(4));
  EXPECT_EQ(work.pending().borrow()->size(), 200U) << "unfinished work stays";
}

}  // namespace
}  // namespace vesk_app

namespace vesk_app {
namespace {

// Time passes through the frame intervals alone: the press is 250, 500 and then 750 ms old. The
// root's long_press_fired_for is handed to fire_due_gestures in each frame and carries what has
// already fired from one to the next.
TEST(UiFrameDrivers, HeldPressGivesOneLongPressToTheDispatchHook) {
  Window window;
  std::vector<vesk_ui::GestureEvent> dispatched;
  // Called inside update_ui_frame, and just when events are due, so capturing the local vector by
  // reference is enough.
  window.root.gesture_dispatch = [&](std::vector<vesk_ui::GestureEvent> events) {
    for (vesk_ui::GestureEvent& event : events) dispatched.push_back(std::move(event));
  };
  update_ui_frame(window.driver, window.root, 0.0);  // builds the UI host
  vesk_ui::GestureState& gesture = window.root.ui_host.interaction.surface.gesture;
  // The hold is measured from here on the gesture clock, so the press begins with an age of 0.
  gesture.gesture_start = gesture.now;
  vesk_ui::PointerTrack track;
  track.last_x = 12.0F;
  track.last_y = 34.0F;
  gesture.pointers[3] = track;
  gesture.recognizers.push_back(vesk_ui::Recognizer{"card", false, vesk_ui::RecognizerKind::LongPress});
  update_ui_frame(window.driver, window.root, 0.25);
  EXPECT_TRUE(dispatched.empty()) << "250 ms are not yet a hold";
  update_ui_frame(window.driver, window.root, 0.25);
  update_ui_frame(window.driver, window.root, 0.25);
  ASSERT_EQ(dispatched.size(), 1U) << "one hold, one long press";
  EXPECT_EQ(dispatched[0], (vesk_ui::GestureEvent{"card", vesk_ui::GestureEventKind::LongPressStart, {12.0F, 34.0F, 0, 0}}));
}

// Calls fire_due_gestures directly, with no frame around it. The tap was made at 0.0 and the limit
// is strict: at 300.0 it still waits, at 300.5 it is delivered to "button" at the tap's own
// position.
TEST(UiFrameDrivers, LoneTapIsDeliveredOnceItsDoubleTapWindowRanOut) {
  vesk_ui::GestureState state;
  std::optional<std::uint32_t> fired;
  state.pending_tap = vesk_ui::PendingTap{"double", "button", 5.0F, 6.0F, 0.0};
  state.now = 300.0;
  EXPECT_TRUE(fire_due_gestures(state, fired).empty()) << "exactly the window: still waiting for a second tap";
  state.now = 300.5;
  EXPECT_EQ(fire_due_gestures(state, fired),
            (std::vector<vesk_ui::GestureEvent>{{"button", vesk_ui::GestureEventKind::TapEvent, {5.0F, 6.0F, 0, 0}}}));
  // Cleared on delivery, otherwise the following frame would report the same tap again.
  EXPECT_FALSE(state.pending_tap);
}

}  // namespace
}  // namespace vesk_app

namespace vesk_app {
namespace {

// Extraction happens inside the step loop and needs a bound profile as well. A frame of 0.008 s
// has no step due and leaves the cache empty; the next one runs steps 1, 2 and 3, each extracting
// with its own counter, so the last leaves epoch 3.
TEST(UiFrameDrivers, EachStepRefreshesTheExtractionAgainstTheBoundProfile) {
  ProductRoot root = product_root_with_element(product_root_new("extracting"), vesk_ui::Element::with_name("root"));
  std::expected<ViewSurface, SurfaceError> surface =
      create_view_surface(root.registry, "headless", headless_capabilities());
  ASSERT_TRUE(surface);
  ASSERT_TRUE(bind_surface_profile(root, surface->profile));
  FrameDriver driver;
  update_ui_frame(driver, root, 0.008);
  EXPECT_FALSE(root.extraction_cache) << "no step, no extraction";
  update_ui_frame(driver, root, 3.0 / 60.0);
  ASSERT_TRUE(root.extraction_cache);
  EXPECT_EQ(root.extraction_cache->epoch, 3U) << "the fixed-step counter of the last step";
  release_view_surface(std::move(*surface));
}

}  // namespace
}  // namespace vesk_app

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

TEST(UiFrameDrivers, PumpRunsCompletionsTimersAndDeliveriesOfLiveOwnersOnly) {
  Window window;
  const auto [live_slot, live_generation] = window.root.owner_arena.insert(vesk_ui::Owner("live"));
  const auto [gone_slot, gone_generation] = window.root.owner_arena.insert(vesk_ui::Owner("gone"));
  const vesk_ui::OwnerId live{live_slot, live_generation};
  const vesk_ui::OwnerId gone{gone_slot, gone_generation};
  vesk_ui::AsyncSchedule& schedule = window.root.setup_arena->async_schedule();
  // The callbacks copy the log pointer and the text, since they run later, inside the pump.
  auto note = [log = window.log](std::string text) { return [log, text] { log->push_back(text); }; };
  vesk_ui::BackgroundTicket(schedule.background(), live).complete(note("completion live"));
  // Reported while the owner still exists. The owner is disposed before the pump, so this shows
  // that liveness is judged when the completion would run, not when it is reported.
  vesk_ui::BackgroundTicket(schedule.background(), gone).complete(note("completion gone"));
  // The async clock reads 250 ms in the first pump and 500 ms in the second, so this fires in the
  // second, before that pump's tick.
  schedule.timers().borrow_mut()->emplace(1, vesk_ui::UiTimer{live, true, false, 500ms, note("timer live")});
  schedule.timers().borrow_mut()->emplace(2, vesk_ui::UiTimer{gone, true, false, 0ms, note("timer gone")});
  ASSERT_TRUE(vesk_ui::dispose_owner_subtree(window.root.owner_arena, gone));

  pump_async_work(window.root, 0.25);
  EXPECT_EQ(*window.log, (Log{"completion live", "tick 1 0.250000 0.250000"}));
  pump_async_work(window.root, 0.25);
  EXPECT_EQ(schedule.clock, 500ms) << "the async clock follows the pump's dt";
  EXPECT_EQ(*window.log,
            (Log{"completion live", "tick 1 0.250000 0.250000", "timer live", "tick 1 0.500000 0.250000"}));
  // A timer whose owner is gone is removed without running.
  EXPECT_FALSE(schedule.timers().borrow()->contains(2));
}

TEST(UiFrameDrivers, SteppedPumpWaitsItsLimitForWorkThatNeverFinishes) {
  Window window;
  window.root.setup_arena->async_schedule().deterministic = true;
  const auto [slot, generation] = window.root.owner_arena.insert(vesk_ui::Owner("view"));
  const vesk_ui::OwnerId view{slot, generation};
  const std::shared_ptr<vesk_ui::BackgroundWorkRegistry>& background =
      window.root.setup_arena->async_schedule().background();
  // A named ticket stays outstanding through the pump, unlike the temporary below, which is
  // completed at once.
  vesk_ui::BackgroundTicket never(background, view);
  vesk_ui::BackgroundTicket(background, view).complete([log = window.log] { log->push_back("completed"); });
  PumpOptions options;
  // Bounds the whole wait. The finished completion must still run, and the tick still follows,
  // although the other ticket never reports.
  options.background_wait_limit = 10ms;
  pump_async_work(window.root, 0.0, options);
  EXPECT_EQ(*window.log, (Log{"completed", "tick 1 0.000000 0.000000"}));
}

TEST(UiFrameDrivers, DocumentScrollEasesTowardItsTarget) {
  struct Case {
    const char* what;
    bool reduced_motion;
    float current;
    float target;
    float expected;
  };
  const Case cases[] = {
      {"eases by 1 - e^(-12 dt)", false, 0.0F, 100.0F, 18.126925F},
      {"reduced motion lands at once", true, 0.0F, 100.0F, 100.0F},
      {"within the snap distance lands", false, 99.95F, 100.0F, 100.0F},
      {"at the target nothing moves", false, 40.0F, 40.0F, 40.0F},
  };
  for (const Case& c : cases) {
    // A new window for each case, so no offset or flag carries over to the next.
    Window window;
    update_ui_frame(window.driver, window.root, 0.0);  // builds the UI host
    window.root.reduced_motion_applied = c.reduced_motion;
    DocumentScroll& scroll = window.root.ui_host.frame.scroll;
    // As the last layout left it, with the target scrolling set since.
    scroll = DocumentScroll{c.current, 0.0F, 200.0F, 0.0F, c.target};
    update_ui_frame(window.driver, window.root, 1.0 / 60.0);
    // Tight enough to tell snapping from easing: from 99.95, easing alone would reach about
    // 99.959, which is 0.041 short.
    EXPECT_NEAR(scroll.offset_y, c.expected, 1e-4) << c.what;
    // Just the shown offset moves; the position asked for stays as it was set.
    EXPECT_FLOAT_EQ(scroll.second_offset_y, c.target) << c.what;
  }
}

}  // namespace
}  // namespace vesk_app
