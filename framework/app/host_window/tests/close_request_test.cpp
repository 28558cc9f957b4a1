/*
 * Checks what a close request does to a window, its events and the loop's exit code, using a fake
 * shell and a manual clock. `CloseRig` builds a loop of shown windows, answers each close request
 * with a set reply and logs the events as text. The first test varies the reply, the policy, the
 * Dock setting and the number of windows; the second looks at the fade that hiding starts.
 */
#include "framework/app/host_window/close_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/host_window/window_fade.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/base/clock.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

WindowSpec spec_named(std::string name) {
  WindowSpec spec;
  spec.name = std::move(name);
  spec.width = 200;
  spec.height = 100;
  // A zero-length fade is the default here; the fade test puts its own length in before closing.
  spec.fade = WindowFade{0, 0};
  return spec;
}

// A loop of `count` shown windows whose application answers every close request with `answer`.
struct CloseRig {
  FakeEventLoop shell;
  vesk::ManualClock clock;
  AppLoop loop;
  std::vector<std::string> events;
  std::uint8_t answer = 0;

  explicit CloseRig(std::size_t count) {
    // The handler captures `this`, so a rig must stay where it was built; copying or moving it
    // would leave the handler pointing at the old one.
    loop.desktop_events = DesktopEventHandler{
        std::make_shared<const std::function<void(const AppEvent&)>>([this](const AppEvent& event) {
          std::visit(
              [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, WindowCloseRequested>) {
                  events.push_back("close requested " + e.window);
                  // The reply is stored while the event is being delivered, so the answer is
                  // already there when the handler returns.
                  e.reply->store(answer);
                }
                if constexpr (std::is_same_v<E, WindowClosed>) events.push_back("closed " + e.window);
                if constexpr (std::is_same_v<E, WindowHidden>) events.push_back("hidden " + e.window);
              },
              event.kind);
        }),
        {}};
    // All windows are added before the first is shown, because a later `push_back` could
    // reallocate the vector and move windows already on show.
    for (std::size_t i = 0; i < count; ++i) loop.windows.push_back(new_host_window(spec_named("w" + std::to_string(i))));
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(show_window(loop, i, shell, 0ms, clock.now()));
    // Drops whatever showing the windows logged, so the cases compare only the events of the
    // close.
    events.clear();
  }
  void close(std::size_t index) { handle_close_request(loop, index, shell, clock.now()); }
};

TEST(CloseRequest, TheReplyAndThePolicyDecideWhatAClosedWindowDoes) {
  struct Case {
    const char* what;
    std::size_t windows;
    std::uint8_t answer;
    std::uint8_t policy;
    bool show_in_dock;
    std::vector<std::string> events;
    std::uint8_t exit_code;
    bool native_kept;
  };
  // Each later row changes one input of the first row, so a failure points at that input. An exit
  // code of 255 is the loop's initial value, meaning that the close did not set one.
  const Case cases[] = {
      {"the only window, shown in the Dock, no menu-bar item", 1, 0, 2, true,
       {"close requested w0", "closed w0"}, kExitCodeLastWindowClosed, true},
      {"the only window of an application not in the Dock", 1, 0, 2, false,
       {"close requested w0", "closed w0"}, 255, false},
      {"policy 1 keeps running", 1, 0, 1, true, {"close requested w0", "closed w0"}, 255, false},
      {"another window still open", 2, 0, 2, true, {"close requested w0", "closed w0"}, 255, false},
      {"answered 1: hidden", 1, 1, 2, true, {"close requested w0", "hidden w0"}, 255, true},
      {"answered 7: kept", 1, 7, 2, true, {"close requested w0"}, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps events, exit code and window state from leaking into the next.
    CloseRig rig(c.windows);
    rig.answer = c.answer;
    rig.loop.config.close_policy = c.policy;
    rig.loop.config.show_in_dock = c.show_in_dock;
    rig.close(0);
    EXPECT_EQ(rig.events, c.events);
    EXPECT_EQ(rig.loop.exit_code, c.exit_code);
    EXPECT_EQ(rig.loop.windows[0].native_window != nullptr, c.native_kept);
    // The closed window keeps its entry in `windows`, since the index is its identity; what must
    // be gone is its presenter, its last present and its accessibility adapter.
    if (!c.native_kept) {
      const HostWindow& closed = rig.loop.windows[0];
      EXPECT_FALSE(closed.visible);
      EXPECT_TRUE(std::holds_alternative<NoPresenter>(closed.presenter));
      EXPECT_FALSE(closed.last_present);
      EXPECT_FALSE(closed.accessibility);
    }
  }
}

// A window hidden on close fades for its spec's length, held to what the clock can count: a fade
// of more seconds than nanoseconds hold runs (almost) for ever instead of wrapping to negative.
TEST(CloseRequest, AHiddenWindowFadesForItsSpecsLengthHeldToTheClock) {
  struct Case {
    const char* what;
    WindowFade fade;
  };
  // The second length would overflow twice if added up plainly: 4,000,000,000 ns carry 4 s into a
  // seconds count already at its maximum, which would wrap to 3, and the seconds alone exceed what
  // nanoseconds can hold.
  const Case cases[] = {
      {"a quarter second", WindowFade{0, 250'000'000}},
      {"beyond the clock, nanoseconds past a second", WindowFade{UINT64_MAX, 4'000'000'000U}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseRig rig(1);
    // Answer 1 hides the window instead of closing it, which is the path that starts a fade.
    rig.answer = 1;
    rig.loop.windows[0].spec.fade = c.fade;
    rig.close(0);
    // An assertion that ends the test, because the next lines dereference the fade.
    ASSERT_TRUE(rig.loop.windows[0].fade.has_value());
    EXPECT_EQ(rig.loop.windows[0].fade->duration, fade_duration(c.fade));
    // The equality above uses `fade_duration` for its expected value, so it would also hold for a
    // wrapped negative length; this check rules that out.
    EXPECT_GT(rig.loop.windows[0].fade->duration, std::chrono::nanoseconds::zero());
  }
}

}  // namespace
}  // namespace vesk_app
