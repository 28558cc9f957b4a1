/*
 * Tests the path from key to event: a registration is published to the listener, the matcher turns
 * key input into events, and the handle queues them for poll_events and wait_events. The
 * in-process listener comes with a keyboard that the tests press by hand, while the tests of
 * starting, stopping and refusals pass their own thread body to start_listener. The timer tests
 * leave threads out and run the matcher and the stale-modifier timer on a manual clock. Where a
 * test has a thread of its own, a channel or a join settles the order of the steps that matter.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/platform/in_process_shortcuts.h"
#include "framework/platform/stale_modifier_timer.h"
#include "framework/platform/tests/shortcut_test_support.h"

namespace vesk_platform {
namespace {

using namespace std::chrono_literals;
using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::NamedKey;

using testing_support::parsed;
using testing_support::text_of;

// With can_swallow false the listener still reports events, but press and release answer false
// because the key is passed on to other applications.
InProcessListener start(bool can_swallow = true) {
  auto listener = start_in_process_listener({}, can_swallow);
  if (!listener) ADD_FAILURE() << to_string(listener.error());
  return std::move(*listener);
}

TEST(ShortcutError, Texts) {
  const std::pair<ShortcutError, const char*> cases[] = {
      {{ShortcutError::PermissionDenied{Permission::InputMonitoring}}, "the Input Monitoring permission is not granted"},
      {{ShortcutError::Unavailable{SessionKind::Wayland}}, "system-wide shortcuts are unavailable in this session (Wayland)"},
      {{ShortcutError::Unavailable{SessionKind::NoDisplay}},
       "system-wide shortcuts are unavailable in this session (NoDisplay)"},
      {{ShortcutError::AlreadyRegistered{ShortcutId{3}}},
       "the shortcut is already registered as ShortcutId(3); unregister it first"},
      {{ShortcutError::Conflict{"Ctrl+Space"}}, "another application already uses Ctrl+Space; choose a different shortcut"},
      {{ShortcutError::Invalid{"why"}}, "invalid shortcut: why"},
      {{ShortcutError::Unsupported{ModifierKey::Fn}}, "Fn does not reach the OS on this platform; choose a shortcut without it"},
      {{ShortcutError::NotRegistered{ShortcutId{7}}}, "no shortcut is registered as ShortcutId(7)"},
      {ShortcutError::failed("boom", "run"), "the OS keyboard listener failed: boom"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(fmt::format("{}", error), text);
}

TEST(ShortcutListener, RegisterChecksAndIds) {
  auto listener = start();
  auto& shortcuts = *listener.shortcuts;

  auto tap_with_window = parsed("rightcmd tap");
  tap_with_window.double_tap = 300ms;
  const std::pair<vesk_input::Shortcut, const char*> invalid[] = {
      {vesk_input::Shortcut::chord(vesk_input::Modifiers::CONTROL, ModifierKey::ControlLeft),
       "invalid shortcut: a chord's key cannot be the modifier LeftCtrl; use Shortcut::modifier_only"},
      {vesk_input::Shortcut::modifier_only({}, vesk_input::ModifierGesture::Hold),
       "invalid shortcut: a modifier-only shortcut needs at least one modifier key"},
      {vesk_input::Shortcut::modifier_only({}, vesk_input::ModifierGesture::Tap),
       "invalid shortcut: a modifier-only shortcut needs at least one modifier key"},
      {tap_with_window, "invalid shortcut: a modifier tap fires once on release and has no double tap"},
  };
  for (const auto& [shortcut, text] : invalid) EXPECT_EQ(text_of(shortcuts.register_shortcut(shortcut)), text);

  // The first id is 1 although four refused calls came before: a shortcut that fails the check
  // uses up no id.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+space"))), "ShortcutId(1)");
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("rightcmd"))), "ShortcutId(2)");
  // The same trigger with another window or swallow flag is still the same shortcut.
  auto again = parsed("control+Space");
  again.double_tap = 200ms;
  again.swallow = false;
  EXPECT_EQ(text_of(shortcuts.register_shortcut(again)),
            "the shortcut is already registered as ShortcutId(1); unregister it first");
  // A hold and a tap of the same keys are different shortcuts.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("rightcmd tap"))), "ShortcutId(3)");

  ASSERT_TRUE(shortcuts.unregister(ShortcutId{1}));
  // Id 1 is free again but is not handed out a second time, so an id kept from before cannot come
  // to mean a new registration.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+space"))), "ShortcutId(4)");
  const auto unknown = shortcuts.unregister(ShortcutId{7});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(to_string(unknown.error()), "no shortcut is registered as ShortcutId(7)");
  EXPECT_EQ(shortcuts.registrations().size(), 3u);
}

TEST(ShortcutListener, ReportsWhatTheMatcherSeesAndHonoursSwallowing) {
  for (const bool can_swallow : {true, false}) {
    SCOPED_TRACE(can_swallow);
    auto listener = start(can_swallow);
    const auto id = listener.shortcuts->register_shortcut(parsed("ctrl+space"));
    ASSERT_TRUE(id);
    auto& keys = *listener.keyboard;
    // Control alone completes nothing, so it is passed on. The Space that completes the chord is
    // the key that may be swallowed.
    EXPECT_EQ(keys.press(ModifierKey::ControlLeft), false);
    EXPECT_EQ(keys.press(NamedKey::Space), can_swallow);
    // The key-up gets the same answer as the key-down, so other applications see both or neither.
    EXPECT_EQ(keys.release(NamedKey::Space), can_swallow);
    keys.release(ModifierKey::ControlLeft);

    // The matcher sends before it answers, so both events are already waiting.
    const auto events = listener.shortcuts->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<ShortcutEvent>(events[0]).kind, ShortcutEventKind::Pressed);
    EXPECT_EQ(std::get<ShortcutEvent>(events[0]).id, *id);
    EXPECT_EQ(std::get<ShortcutEvent>(events[1]).kind, ShortcutEventKind::Released);
    EXPECT_TRUE(listener.shortcuts->poll_events().empty());
  }
}

TEST(ShortcutListener, ClicksAndALostKeyboardReachTheMatcher) {
  auto listener = start();
  const auto hold = listener.shortcuts->register_shortcut(parsed("ctrl+space"));
  const auto tap = listener.shortcuts->register_shortcut(parsed("rshift tap"));
  ASSERT_TRUE(hold && tap);
  auto& keys = *listener.keyboard;
  keys.press(ModifierKey::ShiftRight);
  keys.click();
  keys.release(ModifierKey::ShiftRight);  // no tap: the click spoiled it
  keys.press(ModifierKey::ControlLeft);
  keys.press(NamedKey::Space);
  keys.lose_keyboard();
  // The flush forgot the swallowed Space, so its key-up is passed on.
  EXPECT_EQ(keys.release(NamedKey::Space), false);
  std::vector<ShortcutEventKind> kinds;
  for (const auto& event : listener.shortcuts->poll_events()) kinds.push_back(std::get<ShortcutEvent>(event).kind);
  // The spoiled tap contributes nothing, and the lost keyboard ends the held chord with Cancelled.
  // The later key-up of Space adds no Released after it.
  EXPECT_EQ(kinds, (std::vector<ShortcutEventKind>{ShortcutEventKind::Pressed, ShortcutEventKind::Cancelled}));

  // Drops the handle but not the keyboard, which listener still holds, so keys stays a valid
  // reference. The nullopt below differs from false, which is the answer of a running listener
  // that passes the key on.
  listener.shortcuts.reset();
  EXPECT_EQ(keys.press(NamedKey::A), std::nullopt);  // the listener has stopped
}

TEST(ShortcutListener, AnUnregisteredChordNoLongerFires) {
  auto listener = start();
  const auto id = listener.shortcuts->register_shortcut(parsed("f13"));
  ASSERT_TRUE(id);
  ASSERT_TRUE(listener.shortcuts->unregister(*id));
  EXPECT_EQ(listener.keyboard->press(NamedKey::F13), false);
  EXPECT_TRUE(listener.shortcuts->poll_events().empty());
}

TEST(ShortcutListener, WaitsWakesAndLimits) {
  auto listener = start();
  auto& shortcuts = *listener.shortcuts;
  EXPECT_TRUE(shortcuts.wait_events(20ms).empty());  // the limit passes with nothing

  const vesk::Waker waker = shortcuts.waker();
  waker.wake();
  waker.wake();
  EXPECT_EQ(shortcuts.queued_items(), 1u);  // two wakes before a wait leave one marker
  EXPECT_TRUE(shortcuts.wait_events(std::chrono::hours(1)).empty());  // the marker ends the wait
  EXPECT_EQ(shortcuts.queued_items(), 0u);
  waker.wake();
  EXPECT_EQ(shortcuts.queued_items(), 1u);  // a consumed marker lets the next wake through
  // Polling takes the marker out without returning it as an event. A marker left behind would end
  // the long wait below with no events.
  EXPECT_TRUE(shortcuts.poll_events().empty());

  // A limit that overflows the clock waits for the next event instead of returning at once.
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("f14")));
  // The key may be pressed before or after the wait begins; the event is queued, so both orders
  // end the wait. The lambda holds its own copy of the keyboard pointer.
  std::thread typist([keys = listener.keyboard] { keys->press(NamedKey::F14); });
  const auto events = shortcuts.wait_events(std::chrono::nanoseconds::max());
  // Joined before the ASSERT, because an early return with a joinable std::thread would call
  // std::terminate.
  typist.join();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ShortcutEvent>(events[0]).kind, ShortcutEventKind::Pressed);
}

// A loop with nothing to stop, for thread bodies that end on their own.
class IdleLoop final : public ListenerLoop {
 public:
  void stop() override {}
};

TEST(ShortcutListener, StartFailures) {
  // The body's own error comes back after the thread was joined.
  auto denied = start_listener([](ListenerContext context) {
    context.start.send(StartResult{std::unexpected(ShortcutError{ShortcutError::PermissionDenied{}})});
  });
  ASSERT_FALSE(denied);
  EXPECT_EQ(to_string(denied.error()), "the Input Monitoring permission is not granted");

  // A body that ends without answering is a failed start, not a wait for the limit.
  auto silent = start_listener([](ListenerContext) {});
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), ShortcutError::failed("the listener thread ended before it started listening", "start"));

  // A thread that does not answer in time is given up on and ends on its own later.
  auto [release_tx, release_rx] = vesk::unbounded_channel<int>();
  auto [ended_tx, ended_rx] = vesk::unbounded_channel<int>();
  auto gate = std::make_shared<vesk::Receiver<int>>(std::move(release_rx));
  auto late = start_listener(
      [gate, ended = ended_tx](ListenerContext context) mutable {
        // Blocks until the test sends on release_tx, which happens after start_listener has given
        // up at 30 ms, so the answer is certain to be late.
        gate->recv();
        EXPECT_FALSE(context.start.send(StartResult{std::make_shared<IdleLoop>()}));  // nobody waits any more
        ended.send(1);
      },
      ListenerOptions{vesk::system_clock(), 30ms});
  ASSERT_FALSE(late);
  EXPECT_EQ(to_string(late.error()), "the OS keyboard listener failed: the listener thread did not start within 5 s");
  release_tx.send(1);
  // Waits until the thread has passed its own EXPECT, since nothing else makes the test wait for a
  // thread that was given up on.
  EXPECT_EQ(ended_rx.recv(), 1);
}

TEST(ShortcutListener, PublishingToAStoppedThreadFails) {
  auto [ended_tx, ended_rx] = vesk::unbounded_channel<int>();
  auto listener = start_listener([ended = ended_tx](ListenerContext context) mutable {
    context.start.send(StartResult{std::make_shared<IdleLoop>()});
    // The order matters: the start has already succeeded when the error is reported, then the
    // receiver of registrations is dropped, and last the test is told. Once ended arrives, the
    // test can count on both having happened.
    context.report(ShortcutError::failed("the connection to the display was lost", "run"));
    { auto gone = std::move(context.control); }
    ended.send(1);
  });
  ASSERT_TRUE(listener);
  ASSERT_EQ(ended_rx.recv(), 1);
  const auto events = (*listener)->poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(to_string(std::get<ShortcutError>(events[0])),
            "the OS keyboard listener failed: the connection to the display was lost");

  const auto id = (*listener)->register_shortcut(parsed("ctrl+k"));
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), ShortcutError::failed("the keyboard listener thread has stopped", "publish"));
  // The registration was undone when publishing failed, so the list does not name a shortcut that
  // nobody watches for.
  EXPECT_TRUE((*listener)->registrations().empty());
  // The consumed id is not reused.
  EXPECT_EQ(text_of((*listener)->register_shortcut(parsed("ctrl+k"))),
            "the OS keyboard listener failed: the keyboard listener thread has stopped");
}

// Refusals from a listener that grabs keys: the refused registration is dropped, others stay.
class RefusingLoop final : public ListenerLoop {
 public:
  // Asked before an id is assigned: after ctrl+f24 is refused here, ctrl+space still gets id 1.
  std::optional<ShortcutError> unsupported(const vesk_input::Shortcut& shortcut) const override {
    const auto* chord = std::get_if<vesk_input::Chord>(&shortcut.kind);
    if (chord && chord->key == InputKey(NamedKey::F24)) return ShortcutError{ShortcutError::Unsupported{NamedKey::F24}};
    return std::nullopt;
  }
  std::expected<std::vector<RefusedRegistration>, ShortcutError> published() override {
    std::vector<RefusedRegistration> refused;
    // The count singles out the second publication: ctrl+space is published as id 1 and ctrl+k as
    // id 2, so it is ctrl+k that meets the conflict. The unsupported ctrl+f24 is not published and
    // does not count.
    if (++publishes == 2) refused.push_back({ShortcutId{2}, ShortcutError{ShortcutError::Conflict{"Ctrl+K"}}});
    return refused;
  }
  void stop() override {}
  int publishes = 0;
};

TEST(ShortcutListener, ListenerRefusals) {
  // Keeps the receiver of registrations alive after the thread body has returned. If it went away
  // with the context, publishing would fail as in the test above.
  auto control = std::make_shared<std::optional<vesk::Receiver<RegistrationSnapshot>>>();
  auto [started_tx, started_rx] = vesk::unbounded_channel<int>();
  auto listener = start_listener([control, started = started_tx](ListenerContext context) mutable {
    *control = std::move(context.control);
    context.start.send(StartResult{std::make_shared<RefusingLoop>()});
    started.send(1);
  });
  ASSERT_TRUE(listener);
  ASSERT_EQ(started_rx.recv(), 1);
  auto& shortcuts = **listener;
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+f24"))),
            "F24 does not reach the OS on this platform; choose a shortcut without it");
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+space"))), "ShortcutId(1)");
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+k"))),
            "another application already uses Ctrl+K; choose a different shortcut");
  ASSERT_EQ(shortcuts.registrations().size(), 1u);
  EXPECT_EQ(shortcuts.registrations()[0].id, ShortcutId{1});
  // 3 and not 2: a conflict found after publishing has already used up its id. The same chord may
  // be tried again, because the refused registration was removed.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+k"))), "ShortcutId(3)");
}

// The stale-modifier check with the system's modifier state scripted.
class ScriptedModifiers final : public ModifierStatePort {
 public:
  vesk_input::Modifiers held_flags() override { return flags; }
  vesk_input::Modifiers flags;
};

// Ties a matcher and a timer to one manual clock, so time moves when a test says so. The matcher's
// callback captures this, so an instance must stay where it was built.
struct TimerHarness {
  TimerHarness() {
    auto [tx, rx] = vesk::unbounded_channel<RegistrationSnapshot>();
    tx.send({RegisteredShortcut{ShortcutId{1}, parsed("rightcmd")}});
    matcher = std::make_unique<ChordMatcher>(clock, clock->now(), std::move(rx),
                                             [this](const ShortcutEvent& e) { events.push_back(e); }, true);
    timer = std::make_unique<StaleModifierTimer>(*matcher, port);
    start = clock->now();
  }
  std::uint64_t ms() const { return millis_since(start, clock->now()); }
  void feed(InputKey key, bool pressed) {
    matcher->feed(key, pressed);
    // Comes after the matcher has taken the key, because arming depends on whether a modifier is
    // now held.
    timer->update_arming(clock->now());
  }
  // Lets time pass to `at_ms`, running every tick that falls due on the way.
  void run_until(std::uint64_t at_ms) {
    // at_ms counts from the harness's start, not from the current time.
    const auto target = start + std::chrono::milliseconds(at_ms);
    while (true) {
      // Asked again on each round, as a tick moves the next due time or disarms the timer. A tick
      // due exactly at the target still runs.
      const auto next = timer->next_tick();
      if (!next || *next > target) break;
      clock->advance(*next - clock->now());
      timer->run_due(clock->now());
    }
    clock->advance(target - clock->now());
  }

  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::chrono::steady_clock::time_point start;
  ScriptedModifiers port;
  std::vector<ShortcutEvent> events;
  std::unique_ptr<ChordMatcher> matcher;
  std::unique_ptr<StaleModifierTimer> timer;
};

TEST(StaleModifierTimer, InfersAMissedReleaseAfterTwoTicksWithoutItsFlag) {
  // With ticks at 100, 200 and 300 ms, a flag gone at 99 is missing at 100 and 200, so the release
  // comes after 101 ms. Gone at 100, just after that tick ran, it is missing at 200 and 300, so
  // the release comes after 200 ms. These two cases give the bounds below.
  for (const std::uint64_t flag_gone_at : {0u, 1u, 50u, 99u, 100u, 130u}) {
    SCOPED_TRACE(flag_gone_at);
    TimerHarness h;
    h.port.flags = vesk_input::Modifiers::META;
    h.feed(ModifierKey::MetaRight, true);
    ASSERT_TRUE(h.timer->next_tick());
    h.run_until(flag_gone_at);
    h.port.flags = {};
    h.run_until(flag_gone_at + 250);
    ASSERT_EQ(h.events.size(), 2u);
    EXPECT_EQ(h.events[1].kind, ShortcutEventKind::Released);
    // at_ms counts from the clock time given to the matcher, which equals the harness's start, so
    // the two numbers can be subtracted.
    const std::uint64_t after = h.events[1].at_ms - flag_gone_at;
    EXPECT_GT(after, 100u);
    EXPECT_LE(after, 200u);
    EXPECT_FALSE(h.matcher->is_held(ModifierKey::MetaRight));
    EXPECT_FALSE(h.timer->next_tick());  // nothing held: unarmed
  }
}

TEST(StaleModifierTimer, NoReleaseWhileTheFlagStaysOrComesBack) {
  TimerHarness h;
  h.port.flags = vesk_input::Modifiers::META;
  h.feed(ModifierKey::MetaLeft, true);
  h.feed(ModifierKey::MetaRight, true);
  // Right Command's release is lost, left Command is still down: the Command flag stays.
  h.run_until(1000);
  EXPECT_TRUE(h.matcher->is_held(ModifierKey::MetaRight));

  // A flag missing at one tick only is no release.
  h.port.flags = {};
  h.run_until(1100);
  // The flag is back for the tick at 1200, so the miss at 1100 no longer counts. The misses at
  // 1300 and 1400 are the two in a row that release both keys.
  h.port.flags = vesk_input::Modifiers::META;
  h.run_until(1200);
  h.port.flags = {};
  h.run_until(1300);
  EXPECT_TRUE(h.matcher->is_held(ModifierKey::MetaRight));
  h.run_until(1400);
  EXPECT_FALSE(h.matcher->is_held(ModifierKey::MetaRight));
  EXPECT_FALSE(h.matcher->is_held(ModifierKey::MetaLeft));

  // The timer disarms when the last modifier goes up and forgets its suspects.
  h.feed(ModifierKey::ShiftLeft, true);
  // Arming follows the held keys and not port.flags, which is still empty here. No time passes
  // before the key-up, so no tick runs in between.
  EXPECT_TRUE(h.timer->next_tick());
  h.feed(ModifierKey::ShiftLeft, false);
  EXPECT_FALSE(h.timer->next_tick());
}

}  // namespace
}  // namespace vesk_platform
