/*
 * Turns the listener's press, release and cancel reports into start, stop and cancel commands for
 * one utterance at a time. A press in Idle starts it and fixes the chord, the time and the trigger
 * that later reports are judged by. A hold chord ends on its release; a toggle chord goes from
 * Held to Latched on release and ends on its next press.
 */
#include "app/service/keyboard/shortcut_session.h"

namespace murmel_app {

using vesk_platform::ShortcutEventKind;
using vesk_platform::ShortcutId;

std::string_view to_string(DictationAction action) {
  switch (action) {
    case DictationAction::Dictate: return "Dictate";
    case DictationAction::Translate: return "Translate";
    case DictationAction::Ask: return "Ask";
    case DictationAction::Command: return "Command";
  }
  return "Dictate";
}

std::string to_string(const ShortcutCommand& command) {
  struct Writer {
    std::string operator()(const ShortcutCommand::Start& s) const {
      std::string text = "start [";
      for (std::size_t i = 0; i < s.actions.size(); ++i) {
        if (i > 0) text += ", ";
        text += to_string(s.actions[i]);
      }
      return text + "]";
    }
    std::string operator()(const ShortcutCommand::Stop&) const { return "stop"; }
    std::string operator()(const ShortcutCommand::Cancel& c) const {
      return fmt::format("cancel (keep audio: {})", c.keep_audio);
    }
  };
  return std::visit(Writer{}, command.kind);
}

std::optional<ShortcutCommand> ShortcutSession::on_event(const vesk_platform::ShortcutEvent& event) {
  switch (event.kind) {
    case ShortcutEventKind::Pressed:
      return pressed(event.at_ms, event.id);
    case ShortcutEventKind::Released:
      return released(event.at_ms, event.id);
    case ShortcutEventKind::Cancelled:
      return cancelled(event.at_ms, event.id);
    case ShortcutEventKind::DoubleTapped:
    case ShortcutEventKind::Tapped:
      break;
  }
  return std::nullopt;
}

std::optional<ShortcutCommand> ShortcutSession::pressed(std::uint64_t at_ms, ShortcutId id) {
  const auto entry = shortcuts.find(id);
  if (entry == shortcuts.end()) return std::nullopt;
  if (phase_ == ShortcutPhase::Idle) {
    active_ = id;
    pressed_at_ = at_ms;
    // The trigger is copied at the start, so a change to the table during the utterance does not
    // alter how it ends.
    mode_ = entry->second.mode;
    phase_ = ShortcutPhase::Held;
    return ShortcutCommand{ShortcutCommand::Start{entry->second.lists}};
  }
  // The second press of a toggle chord ends it, whether it was released in between or not.
  if (id == active_ && mode_ == murmel::Trigger::Toggle) {
    // The release that follows this press finds Idle and gives no command.
    phase_ = ShortcutPhase::Idle;
    return ShortcutCommand{ShortcutCommand::Stop{}};
  }
  return std::nullopt;
}

std::optional<ShortcutCommand> ShortcutSession::released(std::uint64_t at_ms, ShortcutId id) {
  // The phase is tested as well as the id because active_ keeps the last chord after its utterance
  // has ended.
  if (phase_ == ShortcutPhase::Idle || id != active_) return std::nullopt;
  if (mode_ == murmel::Trigger::Toggle) {
    phase_ = ShortcutPhase::Latched;
    return std::nullopt;
  }
  phase_ = ShortcutPhase::Idle;
  if (held_for(at_ms) < MIN_HOLD_MS) return ShortcutCommand{ShortcutCommand::Cancel{false}};
  return ShortcutCommand{ShortcutCommand::Stop{}};
}

std::optional<ShortcutCommand> ShortcutSession::cancelled(std::uint64_t at_ms, ShortcutId id) {
  if (phase_ == ShortcutPhase::Idle || id != active_) return std::nullopt;
  // A latched toggle no longer depends on its keys being down, so a listener reset leaves it
  // running; one still held is cancelled.
  if (mode_ == murmel::Trigger::Toggle && phase_ == ShortcutPhase::Latched) return std::nullopt;
  phase_ = ShortcutPhase::Idle;
  // Pressed at 1000 and reset at 1600 gives 600 ms, so the audio is kept; reset at 1400 gives 400
  // ms and it is dropped.
  return ShortcutCommand{ShortcutCommand::Cancel{held_for(at_ms) >= KEEP_AUDIO_AFTER_MS}};
}

}  // namespace murmel_app
