#pragma once
// The key value of the widget layer: what the focused text input's key map and the key routing of
// the element tree both read. The window system delivers key names (W3C UI Events key values with
// a few aliases); `parse_key_name` turns them into these seventeen variants, whose index is the
// key's code (0 ArrowLeft ... 12 Escape, 13 ContextMenu, 14 Function, 15 Character, 16 Modifier).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/input/input_key.h"

namespace vesk_ui {

namespace editor_key {
struct ArrowLeft { bool operator==(const ArrowLeft&) const = default; };
struct ArrowRight { bool operator==(const ArrowRight&) const = default; };
struct ArrowUp { bool operator==(const ArrowUp&) const = default; };
struct ArrowDown { bool operator==(const ArrowDown&) const = default; };
struct Home { bool operator==(const Home&) const = default; };
struct End { bool operator==(const End&) const = default; };
struct PageUp { bool operator==(const PageUp&) const = default; };
struct PageDown { bool operator==(const PageDown&) const = default; };
struct Backspace { bool operator==(const Backspace&) const = default; };
struct Delete { bool operator==(const Delete&) const = default; };
struct Enter { bool operator==(const Enter&) const = default; };
struct Tab { bool operator==(const Tab&) const = default; };
struct Escape { bool operator==(const Escape&) const = default; };
struct ContextMenu { bool operator==(const ContextMenu&) const = default; };
// F1 to F24.
struct Function {
  std::uint8_t number = 1;
  bool operator==(const Function&) const = default;
};
// The text of one grapheme cluster, as typed (Shift shows in it).
struct Character {
  std::string text;
  bool operator==(const Character&) const = default;
};
// A modifier key by its side; the indices 0 to 8 are the input layer's.
struct Modifier {
  vesk_input::ModifierKey side = vesk_input::ModifierKey::ControlLeft;
  bool operator==(const Modifier&) const = default;
};
}  // namespace editor_key

using EditorKey =
    std::variant<editor_key::ArrowLeft, editor_key::ArrowRight, editor_key::ArrowUp, editor_key::ArrowDown,
                 editor_key::Home, editor_key::End, editor_key::PageUp, editor_key::PageDown, editor_key::Backspace,
                 editor_key::Delete, editor_key::Enter, editor_key::Tab, editor_key::Escape, editor_key::ContextMenu,
                 editor_key::Function, editor_key::Character, editor_key::Modifier>;

// The key's code: the variant's index.
inline std::uint8_t editor_key_code(const EditorKey& key) { return static_cast<std::uint8_t>(key.index()); }
// The typed text of a Character key; null for every other key.
inline const std::string* editor_key_text(const EditorKey& key) {
  const auto* character = std::get_if<editor_key::Character>(&key);
  return character != nullptr ? &character->text : nullptr;
}

// A key name from the window system, or nothing for a name no rule accepts: the nine side-specific
// modifier names, the named keys and their aliases, "F1" to "F24", "Space", then any other name
// that is one grapheme cluster of valid UTF-8 not starting with a control character.
std::optional<EditorKey> parse_key_name(std::string_view name);

// The input layer's identity of the key: the arrows are its Left, Right, Up and Down; a Function
// or Character key is what the input layer's parser makes of its name, nothing when it knows none.
std::optional<vesk_input::InputKey> editor_key_to_input_key(const EditorKey& key);

}  // namespace vesk_ui

namespace vesk_ui {

// The modifier state that comes with a key, in the order shift, control, alt, meta (meta is the
// Command key on macOS, Super elsewhere).
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool meta = false;
  bool operator==(const KeyModifiers&) const = default;
};

}  // namespace vesk_ui
