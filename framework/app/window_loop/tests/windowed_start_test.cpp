#include <gtest/gtest.h>

#include <thread>

#include "framework/app/paint_images/server_paint_image_assets.h"
#include "framework/app/paint_images/tests/fake_paint_image_assets.h"
#include "framework/app/product_root/reduced_motion.h"
#include "framework/assets/default_asset_server.h"
#include "framework/app/window_loop/tests/loop_fixture.h"
#include "framework/ui/wake_hook.h"

namespace vesk_app {
namespace {

using loop_testing::RecordingPlatform;
using loop_testing::RecordingPorts;
using loop_testing::window_spec;

ProductRoot root_with(std::vector<WindowSpec> windows) {
  WindowLaunch launch;
  launch.windows = std::move(windows);
  ProductRoot root = product_root_new("app");
  root.launch = std::make_shared<const WindowLaunch>(std::move(launch));
  return root;
}

struct StartFixture {
  StartFixture() {
    host.platform = &platform;
    host.ports = ports;
    host.posted_strings = &posted;
    host.arguments = std::vector<std::string>{"/usr/bin/app"};
  }
  RecordingPlatform platform;
  std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
  PostedStringQueue posted;
  WindowedHost host;
};

// Ends the loop before its first iteration, after `look` has seen its state.
void exit_at_once(WindowedHost& host, std::function<void(WindowedLoop&)> look = {}) {
  host.before_run = [look = std::move(look)](WindowedLoop& loop, ShellEventLoop& event_loop) {
    if (look) look(loop);
    event_sink_post(loop.app.command_queue, Exit{});
    (void)event_loop;
  };
}

TEST(WindowedStart, OnlyArgumentsWithASchemeAreQueuedAsLaunchUrls) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> queued;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/app", "--verbose", "murmel://open", "--x=http://y"}, {"murmel://open"}},
      {{"first://program", "plain"}, {}},
      {{"/usr/bin/app", "git+ssh://h", "x-app.beta://y"}, {"git+ssh://h", "x-app.beta://y"}},
      {{"/usr/bin/app", "://x", "a b://y"}, {}},
      {{"/usr/bin/app", "app://\xFF", "later://ok"}, {"later://ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    StartFixture fixture;
    fixture.host.arguments = c.arguments;
    exit_at_once(fixture.host);
    const auto result = run_windowed(product_root_new("app"), AppConfig::default_config(), fixture.host);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, RunExit::StopRequested);
    // The run ended before the main window's first tick, so the queue still holds them.
    EXPECT_EQ(take_posted_strings(fixture.posted), c.queued);
  }
}

TEST(PostedStrings, APoisonedQueueTakesNothingInAndGivesNothingOut) {
  PostedStringQueue queue;
  ASSERT_TRUE(post_string_for_main("murmel://before", queue));
  try {
    auto locked = lock_posted_string_queue(queue);
    throw std::runtime_error("a holder fails half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(post_string_for_main("murmel://after", queue));
  EXPECT_TRUE(take_posted_strings(queue).empty());
}

TEST(WindowedStart, LaunchWindowsFollowTheMainWindowWithRootsNamedAfterIt) {
  StartFixture fixture;
  auto built = build_windowed_loop(root_with({window_spec("overlay", false, true), window_spec("settings", false)}),
                                   AppConfig::default_config(), fixture.host);
  ASSERT_TRUE(built.has_value());
  const auto& windows = built->app.windows;
  ASSERT_EQ(windows.size(), 3U);
  const std::vector<std::pair<std::string, std::string>> names = {
      {windows[0].name, windows[0].product_root.name},
      {windows[1].name, windows[1].product_root.name},
      {windows[2].name, windows[2].product_root.name}};
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"main", "app"}, {"overlay", "app.overlay"}, {"settings", "app.settings"}};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(windows[1].product_root.control.stop, windows[0].product_root.control.stop);
  EXPECT_TRUE(windows[1].clear_background);
  EXPECT_TRUE(windows[2].view_surface.has_value());
}

TEST(WindowedStart, ARootWithoutLaunchDescriptionRunsItsMainWindowAlone) {
  StartFixture fixture;
  auto built = build_windowed_loop(product_root_new("app"), AppConfig::default_config(), fixture.host);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->app.windows.size(), 1U);
  EXPECT_FALSE(built->app.tray_spec);
  EXPECT_FALSE(built->app.menu_bar_spec);
  ASSERT_TRUE(built->app.command_queue);
  EXPECT_TRUE(event_sink_drain(built->app.command_queue).empty());
}

TEST(WindowedStart, ASecondStartFailsAndLeavesTheFirstLoopAlone) {
  StartFixture fixture;
  std::optional<std::string> second_error;
  AppEventSink first_queue;
  exit_at_once(fixture.host, [&](WindowedLoop& loop) { first_queue = loop.app.command_queue; });
  fixture.host.before_run = [&, inner = fixture.host.before_run](WindowedLoop& loop, ShellEventLoop& event_loop) {
    WindowedHost second = fixture.host;
    second.before_run = nullptr;
    second.arguments = std::vector<std::string>{"/usr/bin/app", "second://url"};
    const auto result = run_windowed(product_root_new("other"), AppConfig::default_config(), second);
    if (!result) second_error = run_error_text(result.error());
    EXPECT_EQ(process_sink(), loop.app.command_queue);
    inner(loop, event_loop);
  };
  const auto result = run_windowed(product_root_new("app"), AppConfig::default_config(), fixture.host);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(second_error, "host loop failed: cannot open the windowing system (the event loop can only be created once per process); "
                          "run with a display or use SurfaceKind::Headless");
  EXPECT_TRUE(take_posted_strings(fixture.posted).empty());
}

TEST(WindowedStart, AfterTheRunNothingIsRegistered) {
  StartFixture fixture;
  AppEventSink queue;
  exit_at_once(fixture.host, [&](WindowedLoop& loop) {
    queue = loop.app.command_queue;
    EXPECT_EQ(process_sink(), queue);
  });
  const auto result = run_windowed(product_root_new("app"), AppConfig::default_config(), fixture.host);
  ASSERT_TRUE(result.has_value());
  const int wakes = fixture.platform.proxy->wakes.load();
  event_sink_post(queue, Exit{});
  vesk_ui::wake_host();
  EXPECT_EQ(fixture.platform.proxy->wakes.load(), wakes);
  EXPECT_FALSE(process_sink());
  EXPECT_EQ(fixture.platform.proxy.use_count(), 1);
}

TEST(WindowedStart, PaintImagesComeFromTheDefaultServerWhileTheLoopRuns) {
  ASSERT_EQ(global_paint_image_assets(), nullptr);
  struct Row {
    std::shared_ptr<PaintImageAssets> installed_before;
  };
  const Row rows[] = {{nullptr}, {std::make_shared<testing::FakePaintImageAssets>()}};
  for (const Row& row : rows) {
    install_paint_image_assets(row.installed_before);
    StartFixture fixture;
    std::shared_ptr<PaintImageAssets> during;
    exit_at_once(fixture.host, [&](WindowedLoop&) { during = global_paint_image_assets(); });
    ASSERT_TRUE(run_windowed(product_root_new("app"), AppConfig::default_config(), fixture.host).has_value());
    if (row.installed_before) {
      EXPECT_EQ(during, row.installed_before);  // a source installed before the run is kept
    } else {
      const auto server_side = std::dynamic_pointer_cast<ServerPaintImageAssets>(during);
      ASSERT_NE(server_side, nullptr);
      EXPECT_EQ(server_side->server(), vesk_assets::global_asset_source());
    }
    EXPECT_EQ(global_paint_image_assets(), row.installed_before);  // left as found
    install_paint_image_assets(nullptr);
  }
}

TEST(WindowedStart, WithoutAnExitTheRunIsClosedAndAWindowingFailureIsTheHostError) {
  StartFixture fixture;
  fixture.host.before_run = [](WindowedLoop&, ShellEventLoop& event_loop) { event_loop.exit(); };
  EXPECT_EQ(run_windowed(product_root_new("app"), AppConfig::default_config(), fixture.host), RunExit::Closed);

  WindowedHost none = fixture.host;
  none.platform = nullptr;
  const auto failed = run_windowed(product_root_new("app"), AppConfig::default_config(), none);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(run_error_text(failed.error()),
            "host loop failed: cannot open the windowing system (no windowing system is installed in this program); run with a "
            "display or use SurfaceKind::Headless");
}

// Ends the loop once it has been woken; the wake-ups it saw are counted by the shell.
class EndOnWakePorts final : public LoopPorts {
 public:
  explicit EndOnWakePorts(std::shared_ptr<RecordingPorts> base) : base_(std::move(base)) {}
  std::expected<void, std::string> dispatch_lifecycle(HostWindow& w, std::uint8_t k) override {
    return base_->dispatch_lifecycle(w, k);
  }
  void install_key_monitor(AppLoop&, ShellEventLoop&) override {}
  // A generous bound ends a loop that was never woken, so the test fails instead of hanging.
  std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue&) override {
    const bool woken = shell != nullptr && shell->inner.wake_ups() > 0;
    if (woken || std::chrono::steady_clock::now() - started_ > std::chrono::seconds(30)) loop.exit_requested = true;
    return {};
  }
  bool has_timers(const HostWindow&) override { return false; }
  void window_event(WindowedLoop&, std::size_t, const WindowEvent&, ShellEventLoop&) override {}
  loop_testing::RecordingEventLoop* shell = nullptr;

 private:
  std::shared_ptr<RecordingPorts> base_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

TEST(LoopWaker, AReducedMotionChangeOnAnotherThreadWakesTheWaitingLoopOnce) {
  reset_reduced_motion_state_for_test();
  // Observed here rather than by the run, which observes a source once per process.
  auto source = std::make_shared<InProcessReducedMotionSource>();
  observe_reduced_motion(source);
  StartFixture fixture;
  auto ports = std::make_shared<EndOnWakePorts>(fixture.ports);
  fixture.host.ports = ports;
  std::thread changer;
  fixture.host.before_run = [&](WindowedLoop&, ShellEventLoop&) {
    EXPECT_EQ(reduced_motion_state(), ReducedMotionState::Off);
    ports->shell = fixture.platform.last;
    // The main window is hidden, so the loop waits its 250 ms tick unless woken.
    changer = std::thread([&] {
      fixture.platform.last->inner.wait_until_running();
      source->set(true);
    });
  };
  AppConfig config = AppConfig::default_config();
  config.root_window_visible = false;
  const auto result = run_windowed(product_root_new("app"), config, fixture.host);
  changer.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(fixture.platform.proxy->wakes.load(), 1);
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::On);

  source->set(false);
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::Off);
  EXPECT_EQ(fixture.platform.proxy->wakes.load(), 1);
  reset_reduced_motion_state_for_test();
}

}  // namespace
}  // namespace vesk_app
