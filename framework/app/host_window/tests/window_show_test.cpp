/*
 * Drives showing, hiding and fading of windows against a fake shell and a clock moved by hand.
 * Each test builds a LoopRig from window specs, calls show or hide by index, and then reads the
 * loop's window state, the requests logged by the shell and the events posted to the application.
 * Native windows come into being with the first show, so reading one before that gives null. Fades
 * advance only when a test ticks them, and the clock has to be moved between ticks. The last tests
 * cover quitting, loop errors, raising a window, content sizes and a bad index.
 */
#include "framework/app/host_window/window_show.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/accessibility/in_process_accessibility_adapter.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/base/clock.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

// Stands for a platform that turns accessibility down: attach fails, and the remaining overrides
// are there only because the interface asks for them.
class RefusingAdapter final : public AccessibilityAdapter {
 public:
  std::expected<void, AdapterAttachFailure> attach(MainQueue&, const NativeWindow&, SharedAccessibilityHost,
                                                   RedrawTarget) override {
    return std::unexpected(AdapterAttachFailure{});
  }
  std::expected<void, std::string> update_tree(TreeUpdate) override { return {}; }
  void update_window_focus(bool) override {}
  void detach() override {}
};

WindowSpec overlay_spec() {
  WindowSpec spec;
  spec.name = "overlay";
  spec.width = 360;
  spec.height = 44;
  spec.corner_radius = 22.0F;
  spec.visible_at_start = false;
  spec.overlay = false;
  // With the pointer that LoopRig sets on the second monitor, this resolves to (3020, 1332).
  spec.placement = WindowPlacement{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer};
  return spec;
}

// Sets no placement and leaves visible_at_start at its default, unlike overlay_spec, which turns
// it off.
WindowSpec ordinary_spec(std::string name) {
  WindowSpec spec;
  spec.name = std::move(name);
  spec.title = "Settings";
  spec.width = 400;
  spec.height = 300;
  spec.resizable = true;
  return spec;
}

// Owns the fakes and the loop together. The styling, the accessibility record and the event list
// are shared pointers, because the loop or its callbacks hold them as well while the tests read
// them from outside.
struct LoopRig {
  FakeEventLoop shell;
  std::shared_ptr<FakeWindowStyling> styling = std::make_shared<FakeWindowStyling>();
  std::shared_ptr<InProcessAccessibilityAdapter::Record> accessibility =
      std::make_shared<InProcessAccessibilityAdapter::Record>();
  std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
  vesk::ManualClock clock;
  AppLoop loop;

  explicit LoopRig(std::vector<WindowSpec> specs) {
    // Marks the test's own thread as the main thread before any window call is made through the
    // queue.
    shell.main_queue().mark_main_thread();
    shell.set_screens({{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {2, {1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}}});
    shell.set_pointer(PixelPoint{3000, 700});
    loop.styling = styling;
    // Every adapter made here writes to the same record, so a test can count attaches without
    // reaching into the adapter that the window owns.
    loop.accessibility_adapters = [record = accessibility] {
      return std::make_unique<InProcessAccessibilityAdapter>(record);
    };
    // The handler holds its own copy of the events pointer rather than the rig, so it appends to
    // the same list the rig reads.
    loop.desktop_events = DesktopEventHandler{
        std::make_shared<const std::function<void(const AppEvent&)>>([events = events](const AppEvent& event) {
          std::visit(
              [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                // The visitor is compiled for every kind of event, and if constexpr drops the
                // branches that do not match; with a plain if, e.window would have to exist in all
                // of them. Kinds not named here leave no trace in the list.
                if constexpr (std::is_same_v<E, WindowShown>) events->push_back("shown " + e.window);
                if constexpr (std::is_same_v<E, WindowHidden>) events->push_back("hidden " + e.window);
                if constexpr (std::is_same_v<E, QuitRequested>) events->push_back("quit");
              },
              event.kind);
        }),
        {}};
    // Windows keep the order of the specs, so a test's index is the position in its list.
    for (auto& spec : specs) loop.windows.push_back(new_host_window(std::move(spec)));
  }

  // The default fade of zero acts at once, without any tick; a test that passes a duration has to
  // tick the window itself.
  std::expected<void, std::string> show(std::size_t index, std::chrono::nanoseconds fade = 0ms) {
    return show_window(loop, index, shell, fade, clock.now());
  }
  void hide(std::size_t index, std::chrono::nanoseconds fade = 0ms) {
    hide_window(loop, index, shell.main_queue(), fade, clock.now());
  }
  // One presented frame every 50 ms for `span`.
  void frames(std::size_t index, std::chrono::nanoseconds span) {
    // Both ends are included: a span of 250 ms makes six ticks, at 0, 50, 100, 150, 200 and 250
    // ms, and leaves the clock 300 ms further on. A 200 ms fade therefore ends on the fifth tick,
    // and the sixth finds nothing to do.
    for (auto at = 0ms; at <= span; at += 50ms) {
      window_fade_tick(shell.main_queue(), loop.windows[index], clock.now());
      clock.advance(50ms);
    }
  }
  // Null until the window's first successful show. The unchecked cast relies on the fake shell
  // being the only maker of windows in this rig.
  std::shared_ptr<FakeShellWindow> native(std::size_t index) const {
    return std::static_pointer_cast<FakeShellWindow>(loop.windows[index].native_window);
  }
  // Empties the list as it reads it, so each call returns only what was posted since the last one.
  std::vector<std::string> take_events() { return std::exchange(*events, {}); }
  // Searches the whole log since the rig was built. A false result means the request was never
  // made, and a true one does not tell when it was.
  bool requested(const std::string& request) const {
    // Copied into a local so that begin and end come from the same container.
    const auto log = shell.requests();
    return std::find(log.begin(), log.end(), request) != log.end();
  }
};

TEST(FirstShowTest, AnOverlayIsCreatedByItsFirstShowAsAPanelPlacedAndFrontedWithoutFocus) {
  // The window under test is second in the list, so a mix-up of its index with 0 would show in the
  // checks below.
  LoopRig rig({ordinary_spec("main"), overlay_spec()});
  EXPECT_FALSE(rig.loop.windows[1].native_window);
  EXPECT_TRUE(rig.shell.windows().empty());

  ASSERT_TRUE(rig.show(1));
  const auto window = rig.native(1);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->request(), overlay_window_request("", {360, 44}));
  EXPECT_EQ(rig.styling->panels(), std::vector<std::uint64_t>{window->id()});
  EXPECT_EQ(rig.styling->click_through(window->id()), false);
  EXPECT_EQ(rig.accessibility->attaches, 1) << "attached before the window was ever visible";
  // Centred on the second monitor, its bottom 24 points above the work area's bottom.
  EXPECT_EQ(window->outer_position(), (PixelPoint{1920 + 1100, 1400 - 44 - 24}));
  EXPECT_TRUE(rig.requested(fmt::format("order_front {} false", window->id())));
  EXPECT_FALSE(rig.requested(fmt::format("set_visible {} true", window->id())));
  EXPECT_FALSE(window->is_key());
  EXPECT_TRUE(rig.loop.windows[1].clear_background);
  EXPECT_EQ(rig.loop.windows[1].present_mode, kPresentModeTranslucent);
  // The map leads from the shell's window id back to the index in the loop, here 1.
  EXPECT_EQ(rig.loop.window_map.at(window->id()), 1U);
  EXPECT_TRUE(rig.loop.windows[1].redraw_interval) << "display pacing is on by default";
  EXPECT_EQ(rig.take_events(), std::vector<std::string>{"shown overlay"});

  ASSERT_TRUE(rig.show(1));
  EXPECT_TRUE(rig.take_events().empty()) << "a show of a visible window posts nothing";
  EXPECT_EQ(rig.shell.windows().size(), 1U) << "later shows reuse the native window";
}

// Each row gives a style, a radius and an optional failure, with the material, present mode and
// error line expected from them. When the backdrop fails, show still succeeds, one line goes to
// stderr, and the window ends opaque with no clear background.
TEST(FirstShowTest, BackdropsThroughTheFakeAndWhenTheyFail) {
  const struct {
    BackdropStyle style;
    float radius;
    std::optional<std::string> failure;
    // A radius of 0 reaches the material as no radius at all, as the Menu row shows; the other
    // successful rows carry 12 through unchanged.
    BackdropMaterial material;
    std::uint8_t present_mode;
    std::string line;
  } cases[] = {
      {BackdropStyle::Hud, 12.0F, std::nullopt, {13, 1, 0, 18, 12.0F}, kPresentModeTranslucent, ""},
      {BackdropStyle::Titlebar, 12.0F, std::nullopt, {3, 0, 0, 18, 12.0F}, kPresentModeTranslucent, ""},
      {BackdropStyle::Menu, 0.0F, std::nullopt, {5, 1, 0, 18, std::nullopt}, kPresentModeTranslucent, ""},
      {BackdropStyle::Hud, 12.0F, std::string(kBackdropNoView), {}, kPresentModeOpaque,
       "vesk: window `w`: window material Hud is unavailable: the window has no AppKit view; the window stays "
       "opaque\n"},
  };
  for (const auto& c : cases) {
    auto spec = ordinary_spec("w");
    spec.backdrop = c.style;
    spec.corner_radius = c.radius;
    // A new rig for each row, since show would reuse a native window that already exists and the
    // styling keeps a list of its backdrops.
    LoopRig rig({spec});
    // An empty optional leaves the fake's backdrops working.
    rig.styling->fail_backdrops(c.failure);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.show(0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    const auto backdrops = rig.styling->backdrops();
    if (c.failure) {
      EXPECT_TRUE(backdrops.empty());
    } else {
      ASSERT_EQ(backdrops.size(), 1U);
      EXPECT_EQ(backdrops[0].material, c.material);
    }
    EXPECT_EQ(rig.loop.windows[0].present_mode, c.present_mode);
    EXPECT_EQ(rig.loop.windows[0].clear_background, !c.failure);
    // A backdrop that is refused everywhere needs no alpha: the window is made opaque.
    EXPECT_EQ(rig.native(0)->request().transparent, !c.failure);
  }
}

TEST(FirstShowTest, FailuresAndTheWindowsThatGoOn) {
  {
    // The platform refuses the adapter: the window is shown without accessibility.
    LoopRig rig({ordinary_spec("main")});
    // Replaces the factory before the first show, because the adapter is attached during that
    // call.
    rig.loop.accessibility_adapters = [] { return std::make_unique<RefusingAdapter>(); };
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.show(0));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("vesk: screen reader bridge unavailable: "), std::string::npos);
    // The refused adapter is not kept, so later code sees a window without accessibility rather
    // than one with a dead adapter.
    EXPECT_FALSE(rig.loop.windows[0].accessibility);
    EXPECT_TRUE(rig.native(0)->is_visible());
    EXPECT_EQ(rig.take_events(), std::vector<std::string>{"shown main"});
  }
  {
    // A panel class larger than the window's class refuses the conversion; nothing is shown.
    LoopRig rig({overlay_spec()});
    rig.styling->set_window_class("TinyWindow", 8);
    const auto shown = rig.show(0);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), "cannot turn `TinyWindow` into an overlay panel: the panel class is larger");
    EXPECT_FALSE(rig.loop.windows[0].native_window);
    EXPECT_TRUE(rig.take_events().empty());
  }
  {
    // No styling at all: an overlay has no panel to become.
    LoopRig rig({overlay_spec()});
    rig.loop.styling = nullptr;
    const auto shown = rig.show(0);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), kOverlayHasNoWindow);
  }
}

TEST(FirstShowTest, AWindowVisibleAtStartFadesInAtOnce) {
  LoopRig rig({ordinary_spec("main")});
  ASSERT_TRUE(rig.show(0, 200ms));
  // The alpha would run from 1 to 1, so the 200 ms asked for are dropped and no tick is needed to
  // reach full opacity.
  EXPECT_FALSE(rig.loop.windows[0].fade) << "the starting alpha is already the target";
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 1.0F);
  EXPECT_TRUE(rig.requested(fmt::format("set_visible {} true", rig.native(0)->id())));
  EXPECT_EQ(rig.take_events(), std::vector<std::string>{"shown main"}) << "no native window before: not yet shown";
}

// With a duration of zero, state, native window and event all change inside the call. Repeating a
// show or a hide is harmless and posts no second event.
TEST(ShowHideFadeTest, ZeroFadesActAtOnce) {
  LoopRig rig({overlay_spec()});
  ASSERT_TRUE(rig.show(0));
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 1.0F);
  ASSERT_TRUE(rig.show(0));
  EXPECT_EQ(rig.take_events(), std::vector<std::string>{"shown overlay"});

  rig.hide(0);
  EXPECT_FALSE(rig.loop.windows[0].visible);
  EXPECT_FALSE(rig.native(0)->is_visible());
  EXPECT_TRUE(rig.requested(fmt::format("order_out {}", rig.native(0)->id())));
  EXPECT_EQ(rig.take_events(), std::vector<std::string>{"hidden overlay"});

  rig.hide(0);
  EXPECT_TRUE(rig.take_events().empty()) << "hiding a hidden window posts nothing";
}

// A faded hide keeps the window visible until the fade has run out. window_fade_tick is given the
// queue and the window but not the loop, so it cannot reach the event handler and leaves
// hidden_event_pending set instead. The next show posts that event before its own, which keeps
// hidden and shown in the order in which they happened.
TEST(ShowHideFadeTest, AFadedHideEndsWithAPendingEventThatTheNextShowPostsFirst) {
  LoopRig rig({overlay_spec()});
  ASSERT_TRUE(rig.show(0));
  rig.take_events();

  rig.hide(0, 200ms);
  EXPECT_TRUE(rig.take_events().empty());
  // Still true here, because the hide has only started the fade.
  EXPECT_TRUE(rig.loop.windows[0].visible);
  rig.frames(0, 250ms);
  EXPECT_FALSE(rig.loop.windows[0].fade);
  EXPECT_FALSE(rig.loop.windows[0].visible);
  EXPECT_TRUE(rig.loop.windows[0].hidden_event_pending);
  EXPECT_FALSE(rig.native(0)->is_visible());
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 0.0F);
  EXPECT_TRUE(rig.take_events().empty()) << "the loop posts it, or the next show";

  ASSERT_TRUE(rig.show(0));
  EXPECT_EQ(rig.take_events(), (std::vector<std::string>{"hidden overlay", "shown overlay"}));
  EXPECT_FALSE(rig.loop.windows[0].hidden_event_pending);
}

// Turning a fade round starts from the alpha reached so far and takes the full new duration. From
// 0.5 towards 1 over 200 ms, the alpha after 100 ms is 0.5 + 0.5 * 0.5 = 0.75, and it reaches 1
// after another 100 ms. If the time were shortened to the distance left, it would already be 1 at
// the first of these checks.
TEST(ShowHideFadeTest, AShowHalfWayThroughAFadeOutRunsTheWholeDurationBack) {
  LoopRig rig({overlay_spec()});
  ASSERT_TRUE(rig.show(0));
  rig.hide(0, 200ms);
  window_fade_tick(rig.shell.main_queue(), rig.loop.windows[0], rig.clock.now());
  rig.clock.advance(100ms);
  window_fade_tick(rig.shell.main_queue(), rig.loop.windows[0], rig.clock.now());
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 0.5F);

  // A hide while fading out leaves the fade alone, and posts nothing for the not-yet-hidden window.
  rig.hide(0, 50ms);
  ASSERT_TRUE(rig.loop.windows[0].fade);
  // The running 200 ms fade is kept; the 50 ms of the second hide neither shorten nor restart it.
  EXPECT_EQ(rig.loop.windows[0].fade->duration, 200ms);
  // Clears the list, so the check after the next show covers that show alone.
  rig.take_events();

  ASSERT_TRUE(rig.show(0, 200ms));
  ASSERT_TRUE(rig.loop.windows[0].fade);
  EXPECT_TRUE(rig.loop.windows[0].fade->fading_in);
  EXPECT_FLOAT_EQ(rig.loop.windows[0].fade->from_alpha, 0.5F);
  EXPECT_TRUE(rig.take_events().empty()) << "the window never stopped being shown";
  window_fade_tick(rig.shell.main_queue(), rig.loop.windows[0], rig.clock.now());
  rig.clock.advance(100ms);
  window_fade_tick(rig.shell.main_queue(), rig.loop.windows[0], rig.clock.now());
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 0.75F);
  rig.clock.advance(100ms);
  window_fade_tick(rig.shell.main_queue(), rig.loop.windows[0], rig.clock.now());
  EXPECT_FALSE(rig.loop.windows[0].fade);
  EXPECT_FLOAT_EQ(rig.native(0)->opacity(), 1.0F);
  EXPECT_TRUE(rig.loop.windows[0].visible);
}

TEST(ShowHideFadeTest, HidingAHiddenWindowLeavesARunningFadeOutAlone) {
  LoopRig rig({overlay_spec()});
  ASSERT_TRUE(rig.show(0));
  rig.hide(0, 200ms);
  // Set by hand to get a window that counts as hidden while its fade-out is still there. Even a
  // hide with zero duration must then neither end the fade nor post an event.
  rig.loop.windows[0].visible = false;  // as after the loop settled it elsewhere
  rig.take_events();
  rig.hide(0, 0ms);
  EXPECT_TRUE(rig.loop.windows[0].fade);
  EXPECT_TRUE(rig.take_events().empty());
}

TEST(ShowHideFadeTest, HidingResetsPresentHealthAndFinishingAFadeTwiceDoesNothing) {
  LoopRig rig({overlay_spec()});
  ASSERT_TRUE(rig.show(0));
  // Gives the present health something to lose, so that the comparison with a fresh SkippedFrames
  // means something. The name has to survive the reset.
  record_present_outcome(rig.loop.windows[0].present_health, 0, rig.clock.now());
  rig.hide(0);
  EXPECT_EQ(rig.loop.windows[0].present_health.skipped, SkippedFrames{});
  EXPECT_EQ(rig.loop.windows[0].present_health.name, "overlay");
  // The hide has already finished at once and posted its event, so there is no fade left. Setting
  // the pending flag here would make the next show post a second hidden event.
  finish_window_fade(rig.shell.main_queue(), rig.loop.windows[0]);
  EXPECT_FALSE(rig.loop.windows[0].hidden_event_pending);
}

TEST(LoopEventsTest, QuitRequestsAndDroppedEvents) {
  {
    LoopRig rig({});
    rig.loop.desktop_events = DesktopEventHandler{
        std::make_shared<const std::function<void(const AppEvent&)>>([](const AppEvent& event) {
          // The reply cell is how the application answers: storing 1 before the handler returns
          // keeps request_quit from setting exit_requested.
          std::get<QuitRequested>(event.kind).reply->store(1);
        }),
        {}};
    request_quit(rig.loop);
    EXPECT_FALSE(rig.loop.exit_requested) << "the application kept the run going";
  }
  {
    LoopRig rig({});
    // Without a handler nobody can answer, so the quit request further down goes through.
    rig.loop.desktop_events.reset();
    auto cell = new_reply_cell();
    // A weak pointer watches the cell without owning it. The only strong reference moves into the
    // event, so the cell is gone as soon as the event is dropped.
    const std::weak_ptr<std::atomic<std::uint8_t>> watch = cell;
    post_app_event(rig.loop, AppEvent{QuitRequested{std::move(cell)}});
    EXPECT_TRUE(watch.expired()) << "a dropped event releases what it carries";
    request_quit(rig.loop);
    EXPECT_TRUE(rig.loop.exit_requested);
  }
  {
    LoopRig rig({});
    fail_loop(rig.loop, "first");
    fail_loop(rig.loop, "second");
    // The later error replaces the earlier one, and either of them asks the loop to exit.
    EXPECT_EQ(rig.loop.run_error, "second");
    EXPECT_TRUE(rig.loop.exit_requested);
  }
}

TEST(LoopEventsTest, BringToFrontLeavesAMiniaturisedWindowAlone) {
  LoopRig rig({ordinary_spec("main")});
  ASSERT_TRUE(rig.show(0));
  const auto window = rig.native(0);
  // Ends in true, the form the log takes for this call, so the search cannot match an order_front
  // logged with false.
  const auto front = fmt::format("order_front {} true", window->id());
  // The log is never cleared, so the miniaturised case has to come first; after a successful raise
  // the request would be found either way.
  window->set_miniaturised(true);
  bring_window_to_front(rig.shell.main_queue(), window);
  EXPECT_FALSE(rig.requested(front));
  window->set_miniaturised(false);
  bring_window_to_front(rig.shell.main_queue(), window);
  EXPECT_TRUE(rig.requested(front));
}

TEST(LoopEventsTest, AContentSizeIsGivenToTheShellInLogicalPoints) {
  LoopRig rig({ordinary_spec("main")});
  set_content_size(rig.shell.main_queue(), nullptr, 10.0, 10.0);  // no native window yet: nothing
  ASSERT_TRUE(rig.show(0));
  const auto window = rig.native(0);
  // At a scale of 2 the two units differ: 480 by 320 points are 960 by 640 pixels, so passing
  // pixels by mistake would show in the logged request.
  window->set_scale(2.0);
  set_content_size(rig.shell.main_queue(), window, 480.0, 320.0);
  EXPECT_TRUE(rig.requested(fmt::format("set_content_size {} 480 320", window->id())));
  EXPECT_EQ(window->content_size_points(), (PointSize{480.0, 320.0}));
  EXPECT_EQ(window->inner_size(), (PixelSize{960, 640}));
}

TEST(WindowIndexDeathTest, AnIndexBeyondTheWindowsStops) {
  LoopRig rig({});
  // The list of windows is empty, so 0 is already out of range. The process has to stop with this
  // message on stderr, as an error return would not satisfy the check; the cast discards the
  // unused result.
  EXPECT_DEATH((void)rig.show(0), "window index 0");
}

}  // namespace
}  // namespace vesk_app
