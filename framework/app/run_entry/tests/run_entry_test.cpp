/*
 * Drives run_app_entry with a hosted application that records its ticks and frames, and checks
 * exit reasons, error texts, dt values and frame times. The recordings sit in a shared Seen that
 * the test also holds, so they can be read after the run has consumed the root, and its use count
 * shows whether the root is gone. Clocks are moved by hand or merely counted, which makes the
 * expected times exact and keeps real waiting out of the runs. The last tests call
 * mark_run_stepped directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/run_entry/run_entry.h"
#include "framework/base/clock.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

// What the hosted application saw of each frame: the tick's dt and the clock at that tick.
struct Seen {
  std::vector<double> dts;
  // Stays empty when the application was given no clock.
  std::vector<std::chrono::steady_clock::time_point> at;
  int frames = 0;
};

// Writes into the Seen it shares with the test and reports no error from any callback, so a run
// ends only by its limit, a stop or the renderer. late_frame names the one frame that overruns,
// counted from 1.
class WatchingApp final : public HostedApp {
 public:
  WatchingApp(std::shared_ptr<Seen> seen, std::shared_ptr<vesk::ManualClock> clock,
              std::optional<int> late_frame = std::nullopt)
      : seen_(std::move(seen)), clock_(std::move(clock)), late_frame_(late_frame) {}
  std::optional<std::string> step(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> tick(std::uint64_t, double, double dt) override {
    seen_->dts.push_back(dt);
    if (clock_) seen_->at.push_back(clock_->now());
    return std::nullopt;
  }
  std::optional<std::string> frame(std::uint64_t) override {
    ++seen_->frames;
    // The count has just been raised, so late_frame 2 matches the second frame; an empty
    // late_frame equals no count. Moving the clock inside the frame makes the loop find its
    // deadline already passed.
    if (clock_ && late_frame_ == seen_->frames) clock_->advance(100ms);
    return std::nullopt;
  }
  std::optional<std::string> unmount(vesk_ui::OwnerId) override { return std::nullopt; }
  std::string_view name() const override { return "watching"; }
  vesk::TypeIdentity app_type() const override { return vesk::type_identity<int>(); }

 private:
  std::shared_ptr<Seen> seen_;
  std::shared_ptr<vesk::ManualClock> clock_;
  std::optional<int> late_frame_;
};

// Counts the readings; a stepped run must take none.
class CountingClock final : public vesk::Clock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    ++reads;
    return {};
  }
  std::chrono::system_clock::time_point wall_now() const override {
    ++reads;
    return {};
  }
  // Mutable because the clock's readings are const calls.
  mutable std::atomic<int> reads{0};
};

// Without a clock only the dts and the frame count are recorded.
ProductRoot watched_root(std::shared_ptr<Seen> seen, std::shared_ptr<vesk::ManualClock> clock = nullptr,
                         std::optional<int> late_frame = std::nullopt) {
  ProductRoot root = product_root_new("headless test");
  root.runtime_views.push_back(
      RuntimeViewEntry{std::make_unique<WatchingApp>(std::move(seen), std::move(clock), late_frame), {}});
  return root;
}

// A limit alone gives a stepped run; adding fps makes it paced.
AppConfig headless(std::optional<std::uint64_t> limit, std::optional<double> fps = std::nullopt) {
  AppConfig config;
  config.surface_kind = SurfaceKind::Headless;
  config.frame_limit = limit;
  config.target_fps = fps;
  return config;
}

TEST(RunEntry, RefusalsAndImmediateEndings) {
  // Each case fills either error or exit, and the loop below uses error to tell which outcome to
  // expect.
  struct Case {
    std::string name;
    AppConfig config;
    bool stop_set;
    std::optional<std::string> error;
    std::optional<RunExit> exit;
  };
  AppConfig web_bad;
  web_bad.surface_kind = SurfaceKind::Web;
  // Wrong in two ways, surface and step; the expected text shows that validation comes first.
  web_bad.fixed_dt = 0.0;
  AppConfig web;
  web.surface_kind = SurfaceKind::Web;
  AppConfig terminal;
  terminal.surface_kind = SurfaceKind::Terminal;
  const Case cases[] = {
      {"web with a bad step reports the configuration", web_bad, false,
       "invalid app config: fixed_dt must be a positive number of seconds, got 0; use e.g. 1.0 / 60.0", std::nullopt},
      {"web", web, false,
       "web surface is not available in this build; build for wasm32-unknown-unknown with the `web` feature of vesk",
       std::nullopt},
      {"terminal", terminal, false,
       "terminal surface is not available in this build; enable the `terminal` feature of vesk (vesk-app `terminal`)",
       std::nullopt},
      {"frame limit 0", headless(0), false, std::nullopt, RunExit::FrameLimit},
      {"stop already set", headless(3), true, std::nullopt, RunExit::StopRequested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Seen for each case, so that the frame and use counts below start afresh.
    auto seen = std::make_shared<Seen>();
    ProductRoot root = watched_root(seen);
    if (c.stop_set) root.control.stop->store(1);
    // The default timing is harmless here: each case ends before its first frame, so nothing is
    // waited for.
    const std::expected<RunExit, RunError> result = run_app_entry(std::move(root), c.config);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(run_error_text(result.error()), *c.error);
    } else {
      ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
      EXPECT_EQ(*result, *c.exit);
    }
    EXPECT_EQ(seen->frames, 0) << "no frame ran";
    // The application inside the root held the other reference, so a count of 1 means it was
    // destroyed.
    EXPECT_EQ(seen.use_count(), 1) << "the root was released before the call returned";
  }
}

TEST(RunEntry, SteppedRunAdvancesByTheFixedStepWithoutAClock) {
  auto seen = std::make_shared<Seen>();
  auto clock = std::make_shared<CountingClock>();
  RunTiming timing{clock, [](std::chrono::steady_clock::time_point) { ADD_FAILURE() << "a stepped run never waits"; }};
  const std::expected<RunExit, RunError> result = run_app_entry(watched_root(seen), headless(3), timing);
  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(*result, RunExit::FrameLimit);
  EXPECT_EQ(seen->frames, 3);
  // Exact comparison works because the loop passes fixed_dt on without computing it from clock
  // readings.
  EXPECT_EQ(seen->dts, (std::vector<double>{1.0 / 60.0, 1.0 / 60.0, 1.0 / 60.0}));
  EXPECT_EQ(clock->reads.load(), 0);
}

// With P = 33,333,333 ns, the ticks fall at 2 ms, P, P + 100 ms, 2P + 100 ms and 3P + 100 ms.
// Frame 2 starts at P and ends at P + 100 ms, past its deadline of 2P, so frame 3 starts without a
// wait and the cadence counts on from there.
TEST(RunEntry, PacedRunKeepsItsCadenceAndSkipsALateFrame) {
  auto seen = std::make_shared<Seen>();
  auto clock = std::make_shared<vesk::ManualClock>();
  const auto start = clock->now();
  // The loop's first reading and the first frame's are 2 ms apart.
  bool first_wait = true;
  RunTiming timing{clock, [&](std::chrono::steady_clock::time_point deadline) {
                     // The loop calls this only for a deadline still ahead. An assertion that
                     // fails here leaves the lambda, not the test.
                     ASSERT_GT(deadline, clock->now());
                     // Lands exactly on the deadline, so the next tick's time can be compared
                     // without tolerance. The first such jump is P minus 2 ms, or 31,333,333 ns.
                     clock->advance(deadline - clock->now());
                     first_wait = false;
                   }};
  struct StartDelay final : vesk::Clock {
    std::shared_ptr<vesk::ManualClock> clock;
    // Counts only readings made through this wrapper. The application reads the inner clock
    // directly, so its ticks do not shift which reading is the second.
    mutable int reads = 0;
    std::chrono::steady_clock::time_point now() const override {
      // Time passes between the loop's start and its first frame.
      if (++reads == 2) clock->advance(2ms);
      return clock->now();
    }
    std::chrono::system_clock::time_point wall_now() const override { return clock->wall_now(); }
  };
  auto delayed = std::make_shared<StartDelay>();
  delayed->clock = clock;
  // The wait function still moves the inner clock, which this wrapper reads, so the loop sees each
  // jump.
  timing.clock = delayed;
  // Frame 2 runs 100 ms late.
  const std::expected<RunExit, RunError> result =
      run_app_entry(watched_root(seen, clock, 2), headless(5, 30.0), timing);
  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(*result, RunExit::FrameLimit);
  ASSERT_EQ(seen->at.size(), 5U);
  EXPECT_NEAR(seen->dts[0], 0.002, 1e-12) << "the time since the loop began";
  const std::chrono::nanoseconds period = headless_frame_period(headless(5, 30.0));
  EXPECT_EQ(period, 33'333'333ns);
  EXPECT_EQ(seen->at[0] - start, 2ms);
  EXPECT_EQ(seen->at[1] - start, period) << "the deadline counts from the first reading";
  // The gap is just the 100 ms spent inside frame 2, with no period added on top.
  EXPECT_EQ(seen->at[2] - seen->at[1], 100ms) << "frame 2 was late; frame 3 follows at once";
  EXPECT_EQ(seen->at[3] - seen->at[2], period) << "no burst after the late frame";
  EXPECT_EQ(seen->at[4] - seen->at[3], period);
  EXPECT_FALSE(first_wait);
}

TEST(RunEntry, PeriodThatDoesNotFitADurationIsTheLargest) {
  // 1 / 1e-300 is 1e300 seconds; times 1e9 that exceeds a double's range and becomes infinity.
  EXPECT_EQ(headless_frame_period(headless(1, 1e-300)), std::chrono::nanoseconds::max());
  AppConfig huge = headless(1);
  huge.fixed_dt = 1e300;
  huge.max_frame_dt = 1e300;
  // With no target rate the period comes from fixed_dt, and 1e300 seconds overflows in the same
  // way.
  EXPECT_EQ(headless_frame_period(huge), std::chrono::nanoseconds::max());

  // A run at that rate: the deadline saturates instead of wrapping, and the wait gets the far future.
  auto seen = std::make_shared<Seen>();
  auto clock = std::make_shared<vesk::ManualClock>();
  std::vector<std::chrono::steady_clock::time_point> waits;
  // Records the deadline and returns at once without moving the clock, so a wait for the far
  // future does not hang the test.
  RunTiming timing{clock, [&](std::chrono::steady_clock::time_point deadline) { waits.push_back(deadline); }};
  const std::expected<RunExit, RunError> result = run_app_entry(watched_root(seen, clock), headless(2, 1e-300), timing);
  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(seen->frames, 2);
  // Both frames wait, the last one too, since the limit is checked only at the top of the next
  // turn.
  ASSERT_EQ(waits.size(), 2U);
  EXPECT_EQ(waits[0], std::chrono::steady_clock::time_point::max());
}

}  // namespace
}  // namespace vesk_app

namespace vesk_app {
namespace {

TEST(RunEntry, SteppedFlagReachesTheFrameClockAndTheArena) {
  // Both values are tried, so a flag that merely keeps its default cannot pass.
  for (const bool stepped : {true, false}) {
    ProductRoot root = product_root_new("stepping");
    mark_run_stepped(root, stepped);
    EXPECT_EQ(root.frame_clock.borrow()->stepped, stepped);
    EXPECT_EQ(root.setup_arena->async_schedule().deterministic, stepped);
  }
}

TEST(RunEntryDeathTest, SteppedFlagFoundBorrowedStops) {
  ProductRoot root = product_root_new("stepping");
  // Must stay alive across the call below: this read borrow is what makes the write borrow stop
  // the program.
  const auto held = root.frame_clock.borrow();
  EXPECT_DEATH(mark_run_stepped(root, true), "a guarded cell was borrowed for writing");
}

}  // namespace
}  // namespace vesk_app
