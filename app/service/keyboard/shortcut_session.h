#pragma once
// Hold-to-talk and tap-to-toggle: turns the shortcut listener's reports for the dictation chords
// into at most one command each for the utterance (start, stop or cancel).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/settings/settings.h"
#include "framework/platform/shortcut_event.h"

namespace murmel_app {

// What a dictation is asked to do; a chord found in several of the settings' lists carries each.
// The byte value is the list's number.
enum class DictationAction : std::uint8_t { Dictate, Translate, Ask, Command };
// "Dictate", "Translate", "Ask", "Command"
std::string_view to_string(DictationAction action);

// What one registered chord does: the lists it was found in, in the order met, and the trigger of
// its first registration.
struct ShortcutBinding {
  std::vector<DictationAction> lists;
  murmel::Trigger mode = murmel::Trigger::Hold;
  bool operator==(const ShortcutBinding&) const = default;
};
using ChordTable = std::map<vesk_platform::ShortcutId, ShortcutBinding>;

struct ShortcutCommand {
  struct Start {
    std::vector<DictationAction> actions;
    bool operator==(const Start&) const = default;
  };
  struct Stop {
    bool operator==(const Stop&) const = default;
  };
  struct Cancel {
    bool keep_audio = false;
    bool operator==(const Cancel&) const = default;
  };
  std::variant<Start, Stop, Cancel> kind;
  bool operator==(const ShortcutCommand&) const = default;
};

// "start [Dictate, Translate]", "stop", "cancel (keep audio: true)"
std::string to_string(const ShortcutCommand& command);

enum class ShortcutPhase : std::uint8_t {
  Held,     // the chord that started the utterance is down
  Latched,  // a toggle chord was released and the utterance goes on
  Idle,
};

class ShortcutSession {
 public:
  // A hold shorter than this was a tap, not a dictation.
  static constexpr std::uint64_t MIN_HOLD_MS = 250;
  // A hold cut short by the listener keeps its audio once it has lasted this long.
  static constexpr std::uint64_t KEEP_AUDIO_AFTER_MS = 500;

  // The registered dictation chords by their listener ids.
  ChordTable shortcuts;

  // One listener report; kinds other than pressed, released and cancelled are ignored.
  std::optional<ShortcutCommand> on_event(const vesk_platform::ShortcutEvent& event);

  ShortcutPhase phase() const { return phase_; }
  vesk_platform::ShortcutId active() const { return active_; }

 private:
  std::optional<ShortcutCommand> pressed(std::uint64_t at_ms, vesk_platform::ShortcutId id);
  std::optional<ShortcutCommand> released(std::uint64_t at_ms, vesk_platform::ShortcutId id);
  std::optional<ShortcutCommand> cancelled(std::uint64_t at_ms, vesk_platform::ShortcutId id);
  std::uint64_t held_for(std::uint64_t at_ms) const { return at_ms > pressed_at_ ? at_ms - pressed_at_ : 0; }

  std::uint64_t pressed_at_ = 0;
  vesk_platform::ShortcutId active_;
  murmel::Trigger mode_ = murmel::Trigger::Hold;
  ShortcutPhase phase_ = ShortcutPhase::Idle;
};

}  // namespace murmel_app

template <>
struct fmt::formatter<murmel_app::ShortcutCommand> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel_app::ShortcutCommand& c, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel_app::to_string(c), ctx);
  }
};
