/*
 * Drives the Fn delivery from a press on the fake shell to the records a window receives. The rig
 * builds two windows and installs the real monitor, but swaps the window's own router for one that
 * records batches and can refuse them; redraws are read back from the shell's request log. The
 * tests cover the choice of window, routing errors, the saturating counter, replacing and removing
 * the monitor, and the re-entrancy stop of the list.
 */
#include "framework/app/key_monitor/fn_key_delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "framework/app/shell/fake_shell.h"

namespace vesk_app {
namespace {

const WindowInput kDown = window_input::KeyDown{"Fn", vesk_input::ModifierKey::Fn, false};
const WindowInput kUp = window_input::KeyUp{"Fn", vesk_input::ModifierKey::Fn};

// A loop over a settings window and the overlay panel, each with a native window of the fake
// shell, a monitor installed, and a router that records what each window received.
struct FnRig {
  // Declared before the loop and so destroyed after it: the registration inside the loop's key
  // monitor is dropped while the shell still exists.
  FakeEventLoop shell;
  AppLoop loop;
  std::vector<std::pair<std::string, std::vector<WindowInput>>> routed;
  std::optional<std::string> refusal;

  FnRig() {
    shell.main_queue().mark_main_thread();
    for (const char* name : {"settings", "overlay"}) {
      WindowSpec spec;
      spec.name = name;
      HostWindow& window = loop.windows.emplace_back(new_host_window(std::move(spec)));
      window.native_window = *shell.create_window(WindowRequest{});
    }
    install_key_monitor(loop, shell);
  }
  // The cast is unchecked; it relies on the constructor having filled every window from the fake
  // shell.
  std::shared_ptr<FakeShellWindow> native(std::size_t index) const {
    return std::static_pointer_cast<FakeShellWindow>(loop.windows[index].native_window);
  }
  std::expected<void, std::string> deliver() {
    return deliver_fn_transitions(loop, shell.main_queue(),
                                  [this](HostWindow& window, std::span<const WindowInput> records)
                                      -> std::expected<void, std::string> {
                                    // The records are copied because the span views a vector local
                                    // to the delivery, and stored before the refusal so that a
                                    // refused batch is still seen.
                                    routed.emplace_back(window.name,
                                                        std::vector<WindowInput>(records.begin(), records.end()));
                                    if (refusal) return std::unexpected(*refusal);
                                    return {};
                                  });
  }
  // Whole log entries are compared, so a count for window 1 does not pick up an entry for window
  // 11.
  std::size_t redraws(std::size_t index) const {
    const auto log = shell.requests();
    return static_cast<std::size_t>(
        std::count(log.begin(), log.end(), fmt::format("request_redraw {}", native(index)->id())));
  }
};

// In the third case only the overlay is key: the lookup passes over the settings window, the press
// and release arrive as one batch of two records, and the redraw counts are 0 and 1. Two
// transitions still mean a single redraw.
TEST(FnKeyDelivery, TheFirstKeyWindowGetsTheTransitionsThenOneRedraw) {
  struct Case {
    const char* what;
    std::vector<bool> key;  // per window
    std::vector<bool> presses;
    std::vector<std::pair<std::string, std::vector<WindowInput>>> routed;
    std::vector<std::size_t> redraws;
  };
  const Case cases[] = {
      {"pressed and released with the settings window key", {true, false}, {true, false},
       {{"settings", {kDown, kUp}}}, {1, 0}},
      {"only the overlay shown, which never becomes key: dropped", {false, false}, {true}, {}, {0, 0}},
      {"two windows where the second is key: the first gets nothing", {false, true}, {true, false},
       {{"overlay", {kDown, kUp}}}, {0, 1}},
      {"both key: the first in order", {true, true}, {true}, {{"settings", {kDown}}}, {1, 0}},
      {"nothing pending with a key window: no records, no redraw", {true, false}, {}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FnRig rig;
    for (std::size_t i = 0; i < c.key.size(); ++i) rig.native(i)->set_key(c.key[i]);
    for (bool pressed : c.presses) rig.shell.press_fn(pressed);
    ASSERT_TRUE(rig.deliver());
    EXPECT_EQ(rig.routed, c.routed);
    for (std::size_t i = 0; i < c.redraws.size(); ++i) EXPECT_EQ(rig.redraws(i), c.redraws[i]) << i;
    // Taken once: a second delivery finds nothing, even with a window key now.
    rig.native(0)->set_key(true);
    // Without this the first delivery's batch would still be in the list checked below.
    rig.routed.clear();
    ASSERT_TRUE(rig.deliver());
    EXPECT_TRUE(rig.routed.empty());
  }
}

TEST(FnKeyDelivery, ARoutingErrorIsHandedBackWithoutARedraw) {
  FnRig rig;
  rig.native(0)->set_key(true);
  rig.refusal = "input: refused";
  rig.shell.press_fn(true);
  EXPECT_EQ(rig.deliver(), std::unexpected(std::string("input: refused")));
  EXPECT_EQ(rig.redraws(0), 0U);
}

// The counter starts one below its maximum: the first record reaches the maximum and the other two
// leave it there, where wrapping would have ended at 1.
TEST(FnKeyDelivery, RecordsAdvanceTheWindowCounterWithoutWrapping) {
  FnRig rig;
  HostWindow& window = rig.loop.windows[0];
  window.input.record_count = std::numeric_limits<std::uint64_t>::max() - 1;
  const std::uint8_t transitions[] = {kFnDown, kFnUp, kFnDown};
  EXPECT_EQ(fn_key_records(window, transitions), (std::vector<WindowInput>{kDown, kUp, kDown}));
  EXPECT_EQ(window.input.record_count, std::numeric_limits<std::uint64_t>::max());
}

TEST(FnKeyDelivery, AMonitorReplacedOrRemovedHearsNoMore) {
  FnRig rig;
  rig.native(0)->set_key(true);
  // A weak reference, so the test itself does not keep the list alive; it expires once both the
  // loop and the shell's handler have let go.
  const std::weak_ptr<FnTransitionCell> first = rig.loop.key_monitor->transitions;
  install_key_monitor(rig.loop, rig.shell);
  EXPECT_TRUE(first.expired()) << "the old list goes with its monitor";
  rig.shell.press_fn(true);
  ASSERT_TRUE(rig.deliver());
  EXPECT_EQ(rig.routed.size(), 1U) << "one monitor, one transition";
  // The size above counts batches, not transitions; a press recorded twice would show up here as
  // two KeyDown records.
  EXPECT_EQ(rig.routed.front().second, std::vector<WindowInput>{kDown});

  remove_key_monitor(rig.loop);
  EXPECT_FALSE(rig.shell.has_fn_monitor());
  rig.shell.press_fn(false);
  rig.routed.clear();
  ASSERT_TRUE(rig.deliver()) << "no monitor: nothing to do";
  EXPECT_TRUE(rig.routed.empty());
  // A second removal, with no monitor installed, must be harmless.
  remove_key_monitor(rig.loop);
}

// The statement runs in a child process, which has to die with kFnCellBorrowed in its error
// output. The borrow is named so that it lives until the take; an unnamed one would end at once
// and the take would succeed.
TEST(FnKeyDeliveryDeathTest, TakingTheListWhileItIsBorrowedStopsTheProgram) {
  FnTransitionCell cell;
  EXPECT_DEATH(
      {
        FnTransitionCell::Borrow held = cell.borrow();
        (void)cell.take();
      },
      kFnCellBorrowed);
}

}  // namespace
}  // namespace vesk_app
