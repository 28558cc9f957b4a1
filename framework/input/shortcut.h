#pragma once
// A system-wide keyboard shortcut as the listener sees it (the settings keep their own record),
// and its text grammar: "Ctrl+Shift+Space", "rightcmd", "RightCmd Tap", "cmd+key0x3f".
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/input/input_key.h"

namespace vesk_input {

// Fires when `key` goes down while exactly these generic modifiers are held.
struct Chord {
  Modifiers modifiers;
  InputKey key;
  bool operator==(const Chord&) const = default;
};

// Fires when exactly this set of sided modifier keys is held and no other key is down.
struct ModifierHold {
  ModifierKeySet keys;
  bool operator==(const ModifierHold&) const = default;
};

// Fires once when this set, pressed alone, is released.
struct ModifierTap {
  ModifierKeySet keys;
  bool operator==(const ModifierTap&) const = default;
};

using ShortcutKind = std::variant<Chord, ModifierHold, ModifierTap>;

enum class ModifierGesture { Hold, Tap };

struct Shortcut {
  // When set on a chord or a hold, a second firing within the window also reports a double tap.
  std::optional<std::chrono::nanoseconds> double_tap;
  ShortcutKind kind;
  // Chords only: the key-down and key-up of a fired chord never reach the focused application.
  bool swallow = false;

  // A swallowed chord without a double-tap window, as the grammar builds it.
  static Shortcut chord(Modifiers modifiers, InputKey key) { return Shortcut{std::nullopt, Chord{modifiers, key}, true}; }
  // A hold or a tap of sided modifier keys; these are never swallowed, so that the modifiers still
  // reach whatever the user types next.
  static Shortcut modifier_only(ModifierKeySet keys, ModifierGesture gesture) {
    if (gesture == ModifierGesture::Tap) return Shortcut{std::nullopt, ModifierTap{keys}, false};
    return Shortcut{std::nullopt, ModifierHold{keys}, false};
  }

  bool operator==(const Shortcut&) const = default;
};

struct ShortcutParseError {
  std::string input;    // the text as given
  std::string message;  // "empty key name", "unknown key foo", ...
  bool operator==(const ShortcutParseError&) const = default;
};

std::expected<Shortcut, ShortcutParseError> parse_shortcut(std::string_view text);

// One key name as host key events and the interface write them: KeyA, Digit5, ArrowUp, ShiftLeft,
// and the short names of `resolve_key_alias`.
std::optional<InputKey> parse_key_code(std::string_view name);

// The lookup both parsers share; `name` is already lower-case. Modifier names are not keys here.
std::optional<InputKey> resolve_key_alias(std::string_view name);

// A shortcut as text that `parse_shortcut` reads back: "Ctrl+Shift+Space", "RightMeta Tap".
std::string fmt_shortcut(const Shortcut& shortcut);

}  // namespace vesk_input

template <>
struct fmt::formatter<vesk_input::ShortcutParseError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_input::ShortcutParseError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message, ctx);
  }
};
