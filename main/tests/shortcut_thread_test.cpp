/*
 * Drives shortcut_listener_thread through its two channels: shortcut settings go in, and
 * registrations and key events come back through the service inbox. Harness scripts every listener
 * start as either an error or an in-process listener wrapped in RecordingShortcuts, which logs the
 * calls made on it and can report a failure on demand. The callbacks run on the thread under test
 * and share their records with the test under one mutex. A test sets outcomes and hooks before
 * run(), takes the messages in the order they were sent, and ends the thread by closing either the
 * shortcuts channel or the inbox.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "framework/input/shortcut.h"
#include "framework/platform/in_process_shortcuts.h"
#include "main/shortcut_thread.h"

namespace murmel_main {
namespace {

using murmel::CharKey;
using murmel::NamedKey;
using murmel::Trigger;
using murmel_app::ServiceEvent;
using murmel_app::ShortcutBinding;
using murmel_app::DictationAction;
using vesk_platform::ShortcutError;
using vesk_platform::ShortcutId;

// What one listener was asked to do, in order: "register RightAlt", "unregister 1".
struct CallLog {
  // The listener thread adds calls while the test reads them, so both take the lock. all() returns
  // a copy, which can be compared after the lock is released.
  std::mutex mutex;
  std::vector<std::string> calls;
  void add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// The in-process listener, recording the calls made on it; a test can make it report a failure.
class RecordingShortcuts final : public vesk_platform::GlobalShortcuts {
 public:
  RecordingShortcuts(std::unique_ptr<vesk_platform::ShortcutListener> inner, std::shared_ptr<CallLog> calls)
      : inner_(std::move(inner)), calls_(std::move(calls)) {}

  // The call is noted before any refusal, so the log also shows chords that were turned down. A
  // chord refused here does not reach the inner listener and so uses up no id.
  std::expected<ShortcutId, ShortcutError> register_shortcut(const vesk_input::Shortcut& shortcut) override {
    const std::string text = vesk_input::fmt_shortcut(shortcut);
    calls_->add("register " + text);
    // As on X11, where Fn never arrives.
    if (refuse_fn && text.find("Fn") != std::string::npos) {
      return std::unexpected(ShortcutError{ShortcutError::Unsupported{vesk_input::ModifierKey::Fn}});
    }
    return inner_->register_shortcut(shortcut);
  }
  std::expected<void, ShortcutError> unregister(ShortcutId id) override {
    calls_->add(fmt::format("unregister {}", id.value));
    return inner_->unregister(id);
  }
  // Passes on the inner listener's events only; failures queued by fail() come out through
  // wait_events.
  std::vector<vesk_platform::ListenerEvent> poll_events() override { return inner_->poll_events(); }
  // A failure already queued is returned without waiting. The second look after the wait picks up
  // one that fail() queued meanwhile, which would otherwise stay until the next call.
  std::vector<vesk_platform::ListenerEvent> wait_events(std::chrono::nanoseconds limit) override {
    auto events = take_failures();
    if (!events.empty()) return events;
    events = inner_->wait_events(limit);
    for (auto& failure : take_failures()) events.push_back(std::move(failure));
    return events;
  }
  vesk::Waker waker() override { return inner_->waker(); }

  // Read on the listener thread without a lock, so it has to be set before the listener is handed
  // over.
  bool refuse_fn = false;

  // Called from the test's thread. The failure is queued before the wake, so the woken wait finds
  // it, and the lock is released first because take_failures needs it.
  void fail(ShortcutError error) {
    {
      std::lock_guard lock(mutex_);
      failures_.emplace_back(std::move(error));
    }
    inner_->waker().wake();
  }

 private:
  std::vector<vesk_platform::ListenerEvent> take_failures() {
    std::lock_guard lock(mutex_);
    // Leaves an empty list behind, so each failure is reported once.
    return std::exchange(failures_, {});
  }

  std::unique_ptr<vesk_platform::ShortcutListener> inner_;
  std::shared_ptr<CallLog> calls_;
  std::mutex mutex_;
  std::vector<vesk_platform::ListenerEvent> failures_;
};

// A running listener as the test sees it.
struct Started {
  // Shared with the listener, so the calls can still be read after the thread has dropped it.
  std::shared_ptr<CallLog> calls;
  std::shared_ptr<vesk_platform::InProcessKeyboard> keyboard;
  RecordingShortcuts* listener = nullptr;  // owned by the thread; valid until its next restart
};

// The thread under test, with scripted listener starts: each start takes the next outcome, an
// error or a running in-process listener.
struct Harness {
  // The test keeps the sender and run() moves the receiver into the thread. For the inbox below it
  // is the other way round.
  std::pair<vesk::Sender<murmel::Shortcuts>, vesk::Receiver<murmel::Shortcuts>> shortcuts =
      vesk::unbounded_channel<murmel::Shortcuts>();
  std::pair<murmel_app::ServiceSender, murmel_app::ServiceInbox> inbox = murmel_app::service_inbox();

  // Guards what the callbacks share with the test once the thread runs. Tests set outcomes,
  // on_line and refuse_fn without it, before run().
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::optional<ShortcutError>> outcomes;  // none: a running listener
  // Holds only the starts that gave a listener. With the outcomes error, error, error, run, error,
  // run, the sixth start is the second entry.
  std::vector<Started> started;
  std::vector<std::string> lines;
  int pauses = 0;
  std::function<void(std::string_view)> on_line;  // runs on the thread, after the line is kept
  bool refuse_fn = false;                         // every listener refuses Fn, as X11's does

  std::thread thread;

  // Works once for each harness, since it moves a channel end out of each pair. Values sent before
  // it wait in the channel.
  void run() {
    ShortcutThreadStart start;
    start.shortcuts = std::move(shortcuts.second);
    start.service = std::move(inbox.first);
    start.start_listener = [this]() -> std::expected<std::unique_ptr<vesk_platform::GlobalShortcuts>, ShortcutError> {
      std::unique_lock lock(mutex);
      // A start beyond the script fails the test but still gets a running listener. An error here
      // could keep the thread retrying without end.
      if (outcomes.empty()) ADD_FAILURE() << "a listener start the test did not script";
      auto outcome = outcomes.empty() ? std::optional<ShortcutError>() : outcomes.front();
      if (!outcomes.empty()) outcomes.pop_front();
      if (outcome) return std::unexpected(*outcome);
      auto in_process = vesk_platform::start_in_process_listener();
      if (!in_process) return std::unexpected(in_process.error());
      auto calls = std::make_shared<CallLog>();
      auto listener = std::make_unique<RecordingShortcuts>(std::move(in_process->shortcuts), calls);
      listener->refuse_fn = refuse_fn;
      // The plain pointer is taken before the return hands the listener to the thread. The notify
      // lets wait_started look again.
      started.push_back({calls, in_process->keyboard, listener.get()});
      changed.notify_all();
      return listener;
    };
    // Counts the pause instead of sleeping, so retries follow at once and a test can check how
    // many were asked for.
    start.pause_after_failure = [this] {
      std::lock_guard lock(mutex);
      ++pauses;
      changed.notify_all();
    };
    start.log = [this](std::string_view line) {
      std::function<void(std::string_view)> hook;
      {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
        // The hook is copied under the lock and called after it is released, because a hook that
        // used log() or wait_started() would otherwise lock the same mutex twice.
        hook = on_line;
        changed.notify_all();
      }
      if (hook) hook(line);
    };
    thread = std::thread([start = std::move(start)]() mutable { shortcut_listener_thread(std::move(start)); });
  }

  // The next message to the service, which the test expects to be a `Kind`.
  template <class Kind>
  Kind next() {
    // Blocks until a message arrives. It is used up even when it is of another kind, so a test has
    // to take messages in the order the thread sends them.
    auto event = inbox.second.recv();
    if (!event) {
      ADD_FAILURE() << "the inbox closed";
      // After a failure the test goes on with an empty value, so its later checks still report.
      return Kind{};
    }
    auto* kind = std::get_if<Kind>(&event->kind);
    if (kind == nullptr) {
      ADD_FAILURE() << "another message to the service: " << event->kind.index();
      return Kind{};
    }
    return std::move(*kind);
  }
  ServiceEvent::ShortcutsRegistered next_registration() { return next<ServiceEvent::ShortcutsRegistered>(); }
  vesk_platform::ListenerEvent next_shortcut() { return next<ServiceEvent::Shortcut>().event; }
  // Counts from 1, so wait_started(2) returns started[1]. It returns a copy because a later start
  // may make the vector move its entries.
  Started wait_started(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started.size() >= count; });
    return started[count - 1];
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex);
    return lines;
  }
  // Ends the thread by closing the shortcuts channel.
  void finish() {
    // An empty sender replaces the one the test holds, which closes the channel. Without this the
    // join would wait for a thread that has no reason to end.
    shortcuts.first = vesk::Sender<murmel::Shortcuts>();
    thread.join();
  }
};

// The other three lists are emptied so that the given chords are the whole value, whatever a new
// Shortcuts holds.
murmel::Shortcuts only_dictate(std::vector<murmel::Shortcut> dictate) {
  murmel::Shortcuts s;
  s.dictate = std::move(dictate);
  s.translate.clear();
  s.ask.clear();
  s.command.clear();
  return s;
}

// Two values wait when the thread first looks: left Option on hold, then right Option as a toggle.
// Only the second may reach the listener, so the log holds one register call and the chord gets id
// 1.
TEST(ShortcutThread, RegistersNothingBeforeTheFirstValueAndOnlyTheNewestOfSeveral) {
  Harness h;
  h.outcomes = {std::nullopt};
  bool quiet_at_start = false;
  // Sent from the thread itself once the listener runs, so both arrive before its first poll.
  h.on_line = [&](std::string_view line) {
    // The hook sees every log line, including the later "1 registered, 0 refused". Without this
    // check it would send the two values again.
    if (line != "shortcuts: listener started") return;
    // Looks at started on the thread that fills it. The test reads the result after
    // next_registration(), which cannot return before this hook has sent the values.
    quiet_at_start = h.inbox.second.queued() == 0 && h.started.front().calls->all().empty();
    h.shortcuts.first.send(only_dictate({{{NamedKey::LeftOption}, Trigger::Hold}}));
    h.shortcuts.first.send(only_dictate({{{NamedKey::RightOption}, Trigger::Toggle}}));
  };
  h.run();

  const auto registered = h.next_registration();
  EXPECT_TRUE(quiet_at_start);
  EXPECT_EQ(registered.chords,
            (murmel_app::ChordTable{{ShortcutId{1}, ShortcutBinding{{DictationAction::Dictate}, Trigger::Toggle}}}));
  EXPECT_TRUE(registered.status_lines.empty());
  EXPECT_EQ(h.started.front().calls->all(), (std::vector<std::string>{"register RightAlt"}));

  // The chord's reports reach the service as the listener gave them.
  h.started.front().keyboard->press(vesk_input::ModifierKey::AltRight);
  const auto pressed = h.next_shortcut();
  ASSERT_TRUE(std::holds_alternative<vesk_platform::ShortcutEvent>(pressed));
  EXPECT_EQ(std::get<vesk_platform::ShortcutEvent>(pressed).id, ShortcutId{1});

  h.finish();
  EXPECT_EQ(h.log(), (std::vector<std::string>{"shortcuts: listener started", "shortcuts: 1 registered, 0 refused"}));
}

TEST(ShortcutThread, ARegistrationPassCountsSharedChordsOnceAndNamesEveryRefusal) {
  Harness h;
  h.outcomes = {std::nullopt};
  murmel::Shortcuts value;
  // The second chord has no keys, and the translate chord below has two ordinary keys. Both are
  // refused before the listener is asked, so neither appears among its calls.
  value.dictate = {{{NamedKey::RightOption}, Trigger::Hold}, {{}, Trigger::Hold}};
  value.translate = {{{CharKey{U'a'}, CharKey{U'b'}}, Trigger::Hold}};
  // Ask and command use the same two keys in another order and with different triggers. The
  // listener is asked for both and gives both id 2, so they become one binding, which keeps the
  // Toggle of ask, the first.
  value.ask = {{{NamedKey::LeftControl, CharKey{U'k'}}, Trigger::Toggle}};
  value.command = {{{CharKey{U'k'}, NamedKey::LeftControl}, Trigger::Hold}};
  h.shortcuts.first.send(value);
  h.run();

  const auto first = h.next_registration();
  EXPECT_EQ(first.chords, (murmel_app::ChordTable{
                              {ShortcutId{1}, ShortcutBinding{{DictationAction::Dictate}, Trigger::Hold}},
                              {ShortcutId{2}, ShortcutBinding{{DictationAction::Ask, DictationAction::Command}, Trigger::Toggle}},
                          }));
  EXPECT_EQ(first.status_lines,
            (std::vector<std::string>{"the shortcut has no keys", "A + B: more than one ordinary key"}));
  // Every shortcut the listener serves is named, the one a shared chord serves too.
  EXPECT_EQ(first.registered_keys, (std::vector<std::vector<murmel::ShortcutKey>>{
                                       {NamedKey::RightOption},
                                       {NamedKey::LeftControl, CharKey{U'k'}},
                                       {CharKey{U'k'}, NamedKey::LeftControl},
                                   }));

  // A new value first takes back what the last pass registered.
  h.shortcuts.first.send(only_dictate({{{NamedKey::LeftShift}, Trigger::Hold}}));
  const auto second = h.next_registration();
  EXPECT_EQ(second.chords,
            (murmel_app::ChordTable{{ShortcutId{3}, ShortcutBinding{{DictationAction::Dictate}, Trigger::Hold}}}));
  // Ctrl+K is registered twice but given back once, because the two requests share id 2. Both old
  // ids go before LeftShift is registered, which gets id 3.
  EXPECT_EQ(h.started.front().calls->all(),
            (std::vector<std::string>{"register RightAlt", "register Ctrl+K", "register Ctrl+K", "unregister 1",
                                      "unregister 2", "register LeftShift"}));
  h.finish();
  // The count is of chords, not shortcuts: ids 1 and 2 make "2 registered", although
  // registered_keys names three shortcuts.
  EXPECT_EQ(h.log(), (std::vector<std::string>{"shortcuts: listener started", "shortcuts: 2 registered, 2 refused",
                                               "shortcuts: 1 registered, 0 refused"}));
}

// The service gets a message even when nothing could be registered: an empty table with the
// reasons. Fn + Space stands twice because two defaults use it and each refusal is named.
TEST(ShortcutThread, TheDefaultChordsAreRefusedWithTheListenersOwnTextWhereFnNeverArrives) {
  Harness h;
  h.outcomes = {std::nullopt};
  h.refuse_fn = true;
  h.shortcuts.first.send(murmel::Shortcuts::defaults());
  h.run();
  const auto registered = h.next_registration();
  EXPECT_TRUE(registered.chords.empty());
  EXPECT_TRUE(registered.registered_keys.empty());
  const std::string unsupported = "Fn does not reach the OS on this platform; choose a shortcut without it";
  EXPECT_EQ(registered.status_lines,
            (std::vector<std::string>{"Fn: " + unsupported, "Fn + Left Shift: " + unsupported,
                                      "Fn + Space: " + unsupported, "Fn + Space: " + unsupported}));
  h.finish();
  EXPECT_EQ(h.log(), (std::vector<std::string>{"shortcuts: listener started", "shortcuts: 0 registered, 4 refused"}));
}

TEST(ShortcutThread, AFailingListenerIsRestartedAtOnceAndTheCurrentChordsRegisteredAnew) {
  Harness h;
  const ShortcutError denied{ShortcutError::PermissionDenied{}};
  const ShortcutError no_display{ShortcutError::Unavailable{vesk_platform::SessionKind::NoDisplay}};
  // Two equal failures, another, a run that fails, the first failure again, a run.
  h.outcomes = {denied, denied, no_display, std::nullopt, denied, std::nullopt};
  h.shortcuts.first.send(only_dictate({{{NamedKey::RightCommand}, Trigger::Hold}}));
  h.run();

  const murmel_app::ChordTable waiting;
  // Three failed starts give two messages: the second denied start repeats the first and is not
  // told again, while no_display differs. Both messages carry the same waiting text, whichever
  // error caused it.
  for (int i = 0; i < 2; ++i) {
    const auto unavailable = h.next_registration();
    EXPECT_EQ(unavailable.chords, waiting);
    EXPECT_EQ(unavailable.status_lines, (std::vector<std::string>{std::string(kShortcutsWaitForPermissions)}));
  }
  // The fourth start gives a listener, and the chord sent before run() is registered on it: the
  // failed starts did not use the value up.
  EXPECT_EQ(h.next_registration().chords.size(), 1u);
  const Started first = h.wait_started(1);
  // The pointer is still good here, since the thread drops this listener only after it has seen
  // the failure.
  first.listener->fail(ShortcutError::failed("the X server went away", "run"));
  const auto failure = h.next_shortcut();
  EXPECT_EQ(failure, vesk_platform::ListenerEvent{ShortcutError::failed("the X server went away", "run")});

  // Once a listener has run, the same start failure is told again.
  EXPECT_EQ(h.next_registration().status_lines.size(), 1u);
  const auto again = h.next_registration();
  EXPECT_EQ(again.chords.size(), 1u);
  const Started second = h.wait_started(2);
  // The test did not send the value again, so the thread kept it. The new listener sees no
  // unregister call, because the old ids belonged to the listener before it.
  EXPECT_EQ(second.calls->all(), (std::vector<std::string>{"register RightMeta"}));

  // With the service gone the thread ends at its next report.
  h.inbox.second.close();
  second.keyboard->press(vesk_input::ModifierKey::MetaRight);
  // Joined directly and not through finish(): the shortcuts channel is still open, so the closed
  // inbox alone must have ended the thread.
  h.thread.join();

  const std::string denied_line = "shortcuts: listener unavailable: " + to_string(denied);
  // denied_line stands once for the first two starts and once more after a listener has run.
  EXPECT_EQ(h.log(), (std::vector<std::string>{
                         denied_line,
                         "shortcuts: listener unavailable: " + to_string(no_display),
                         "shortcuts: listener started",
                         "shortcuts: 1 registered, 0 refused",
                         "shortcuts: listener stopped; restarting",
                         denied_line,
                         "shortcuts: listener started",
                         "shortcuts: 1 registered, 0 refused",
                     }));
  std::lock_guard lock(h.mutex);
  // Three pauses come from the failed starts before the first listener and one from the denied
  // start after it. The listener that stopped while running adds none: its restart is immediate.
  EXPECT_EQ(h.pauses, 4);
}

}  // namespace
}  // namespace murmel_main
