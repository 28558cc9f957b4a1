/*
 * Keeps the registered chords in step with the settings across listener failures. The outer loop
 * obtains a listener, retrying after a pause; the inner loop drains the settings channel,
 * registers everything anew when a value came, then forwards listener events to the service.
 * `current` carries the last known shortcuts from one listener to the next, and `pending` holds a
 * value still to be registered. A closed settings channel or a failed send to the service ends the
 * thread.
 */
#include "main/shortcut_thread.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/log/log_writer.h"
#include "app/shortcut_keys/key_texts.h"
#include "app/shortcut_keys/shortcut_chord.h"
#include "framework/platform/linux/x11_shortcut_listener.h"

namespace murmel_main {
namespace {

using murmel_app::ChordTable;
using murmel_app::ServiceEvent;
using murmel_app::DictationAction;
using vesk_platform::GlobalShortcuts;
using vesk_platform::ShortcutError;
using vesk_platform::ShortcutId;

// A new shortcuts value, or the last sender gone, ends the listener's wait at once: changes take
// effect without waiting out the 2 s, and the thread ends as soon as the service does.
class WakeOnShortcuts {
 public:
  WakeOnShortcuts(const vesk::Receiver<murmel::Shortcuts>& shortcuts, GlobalShortcuts& listener)
      : shortcuts_(shortcuts), id_(shortcuts.add_watcher([waker = listener.waker()] { waker.wake(); })) {}
  ~WakeOnShortcuts() { shortcuts_.remove_watcher(id_); }
  WakeOnShortcuts(const WakeOnShortcuts&) = delete;
  WakeOnShortcuts& operator=(const WakeOnShortcuts&) = delete;

 private:
  const vesk::Receiver<murmel::Shortcuts>& shortcuts_;
  std::uint64_t id_;
};

// Takes every waiting value; the newest replaces `into`. False once the channel is closed.
bool drain(vesk::Receiver<murmel::Shortcuts>& shortcuts, std::optional<murmel::Shortcuts>& into) {
  while (true) {
    auto value = shortcuts.try_recv();
    if (value) {
      into = std::move(*value);
      continue;
    }
    // An empty channel also ends up here and counts as open. With A, B and C waiting, `into` ends
    // as C and the result is true; with none waiting, `into` keeps its old value.
    return value.error() != vesk::RecvError::Closed;
  }
}

struct Pass {
  ChordTable chords;
  std::vector<std::string> problems;
  std::vector<std::vector<murmel::ShortcutKey>> registered_keys;
};

Pass register_all(GlobalShortcuts& listener, const murmel::Shortcuts& shortcuts) {
  Pass pass;
  const std::pair<DictationAction, const std::vector<murmel::Shortcut>*> lists[] = {
      {DictationAction::Dictate, &shortcuts.dictate},
      {DictationAction::Translate, &shortcuts.translate},
      {DictationAction::Ask, &shortcuts.ask},
      {DictationAction::Command, &shortcuts.command},
  };
  for (const auto& [list, entries] : lists) {
    for (const murmel::Shortcut& shortcut : *entries) {
      auto chord = murmel_app::shortcut_to_chord(shortcut);
      if (!chord) {
        pass.problems.push_back(murmel_app::to_string(chord.error()));
        continue;
      }
      auto id = listener.register_shortcut(*chord);
      if (id) {
        pass.chords[*id] = murmel_app::ShortcutBinding{{list}, shortcut.trigger};
        pass.registered_keys.push_back(shortcut.keys);
      } else if (const auto* taken = std::get_if<ShortcutError::AlreadyRegistered>(&id.error().kind)) {
        // One chord serving several lists keeps the trigger it was first registered with.
        if (auto found = pass.chords.find(taken->existing); found != pass.chords.end()) {
          // Example: the same chord under dictate and ask. Dictate gets an id, ask is refused with
          // that id as `existing`, and the binding's lists become Dictate, Ask: one chord, two
          // registered_keys entries, no problem reported.
          found->second.lists.push_back(list);
          pass.registered_keys.push_back(shortcut.keys);
        }
      } else {
        pass.problems.push_back(
            fmt::format("{}: {}", murmel_app::shortcut_display_text(shortcut.keys), to_string(id.error())));
      }
    }
  }
  return pass;
}

bool is_listener_end(const vesk_platform::ListenerEvent& event) {
  return std::holds_alternative<ShortcutError>(event);
}

}  // namespace

// Hands back a factory, not a listener: nothing starts until the thread calls it, and it can be
// called again after a failure or a stop.
ListenerStart x11_listener_start() {
  return []() -> std::expected<std::unique_ptr<GlobalShortcuts>, ShortcutError> {
    auto listener = vesk_platform::start_x11_listener();
    if (!listener) return std::unexpected(std::move(listener.error()));
    return std::unique_ptr<GlobalShortcuts>(std::move(*listener));
  };
}

void shortcut_listener_thread(ShortcutThreadStart start) {
  const std::function<void(std::string_view)> log =
      start.log ? start.log : std::function<void(std::string_view)>(murmel_app::log_line);
  const std::function<void()> pause = start.pause_after_failure
                                          ? start.pause_after_failure
                                          : std::function<void()>([] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
  std::optional<murmel::Shortcuts> current;
  std::string last_unavailable;

  while (true) {
    if (!drain(start.shortcuts, current)) return;
    auto started = start.start_listener();
    if (!started) {
      const std::string text = to_string(started.error());
      // Equal failures in a row are reported once: three of them give one log line and one event.
      // The text is cleared after a listener has run, so the same failure is then reported again.
      if (text != last_unavailable) {
        log(fmt::format("shortcuts: listener unavailable: {}", text));
        if (!start.service.send(ServiceEvent{ServiceEvent::ShortcutsRegistered{
                {}, {std::string(kShortcutsWaitForPermissions)}, {}}})) {
          return;
        }
        last_unavailable = text;
      }
      pause();
      continue;
    }

    std::unique_ptr<GlobalShortcuts> listener = std::move(*started);
    log("shortcuts: listener started");
    // A copy of the last value makes the new listener register it without waiting for a settings
    // change. Before the first value arrives it is empty and nothing is registered.
    std::optional<murmel::Shortcuts> pending = current;
    std::vector<ShortcutId> registered_ids;
    bool restart = false;
    {
      // The watcher exists before the drain below, so a value that comes after that drain still
      // triggers the waker. Its scope closes before listener.reset(), so it is removed while the
      // listener still exists.
      const WakeOnShortcuts wake(start.shortcuts, *listener);
      while (!restart) {
        if (!drain(start.shortcuts, pending)) return;
        if (pending) {
          // Old ids go first. A chord left registered would be refused as already registered under
          // an id unknown to the new pass, and so be neither bound nor reported.
          for (ShortcutId id : registered_ids) (void)listener->unregister(id);
          registered_ids.clear();
          Pass pass = register_all(*listener, *pending);
          // Ids and counts are read before the send moves the pass's contents away.
          for (const auto& entry : pass.chords) registered_ids.push_back(entry.first);
          log(fmt::format("shortcuts: {} registered, {} refused", pass.chords.size(), pass.problems.size()));
          if (!start.service.send(
                  ServiceEvent{ServiceEvent::ShortcutsRegistered{std::move(pass.chords), std::move(pass.problems),
                                                               std::move(pass.registered_keys)}})) {
            return;
          }
          current = std::move(pending);
          // Moving out of an optional leaves it engaged, so without the reset each turn would
          // register again.
          pending.reset();
        }
        for (auto& event : listener->wait_events(start.event_wait)) {
          // Tested before the send moves the event; the end itself is forwarded too.
          const bool ended = is_listener_end(event);
          if (!start.service.send(ServiceEvent{ServiceEvent::Shortcut{std::move(event)}})) return;
          if (ended) {
            // The rest of this batch came from a listener that no longer works.
            log("shortcuts: listener stopped; restarting");
            restart = true;
            break;
          }
        }
      }
    }
    listener.reset();
    last_unavailable.clear();
  }
}

}  // namespace murmel_main
