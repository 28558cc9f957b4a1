/*
 * Translates key names into EditorKey values, and those into the input system's InputKey values.
 * parse_key_name tries the sided modifier names, then the fixed table, then function keys, and
 * takes a name as typed text only when none of these match. editor_key_to_input_key goes the other
 * way round the variant: by index for the plain named keys, by a textual key code for function
 * keys and characters, and by side for modifiers.
 */
#include "framework/ui/text_editor/editor_key.h"

#include <array>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "framework/base/utf8.h"
#include "framework/input/shortcut.h"
#include "framework/text/unicode/grapheme.h"

namespace vesk_ui {
namespace {

using vesk_input::ModifierKey;
using vesk_input::NamedKey;

struct NamedEntry {
  std::string_view name;
  EditorKey key;
};

// The exact, case-sensitive names and their aliases.
const std::array<NamedEntry, 29>& named_entries() {
  // The table is built on the first call and shared afterwards. Modifier names without a side
  // stand for the left key, except "AltGraph", which is the right Alt.
  static const std::array<NamedEntry, 29> entries{{
      {"ArrowLeft", editor_key::ArrowLeft{}},
      {"Left", editor_key::ArrowLeft{}},
      {"ArrowRight", editor_key::ArrowRight{}},
      {"Right", editor_key::ArrowRight{}},
      {"ArrowUp", editor_key::ArrowUp{}},
      {"Up", editor_key::ArrowUp{}},
      {"ArrowDown", editor_key::ArrowDown{}},
      {"Down", editor_key::ArrowDown{}},
      {"Home", editor_key::Home{}},
      {"End", editor_key::End{}},
      {"PageUp", editor_key::PageUp{}},
      {"PageDown", editor_key::PageDown{}},
      {"Backspace", editor_key::Backspace{}},
      {"Delete", editor_key::Delete{}},
      {"Enter", editor_key::Enter{}},
      {"Return", editor_key::Enter{}},
      {"Tab", editor_key::Tab{}},
      {"Escape", editor_key::Escape{}},
      {"Esc", editor_key::Escape{}},
      {"ContextMenu", editor_key::ContextMenu{}},
      {"Apps", editor_key::ContextMenu{}},
      {"Control", editor_key::Modifier{ModifierKey::ControlLeft}},
      {"Shift", editor_key::Modifier{ModifierKey::ShiftLeft}},
      {"Alt", editor_key::Modifier{ModifierKey::AltLeft}},
      {"AltGraph", editor_key::Modifier{ModifierKey::AltRight}},
      {"Meta", editor_key::Modifier{ModifierKey::MetaLeft}},
      {"Super", editor_key::Modifier{ModifierKey::MetaLeft}},
      // No function-key name is one of these, so they sit in the same table.
      {"Space", editor_key::Character{" "}},
      {"Spacebar", editor_key::Character{" "}},
  }};
  return entries;
}

// "F" and a number that fits a byte (a leading "+" and leading zeros accepted), 1 to 24.
std::optional<std::uint8_t> function_number(std::string_view name) {
  // A lone "F" is refused here so that it can go on to become the typed letter.
  if (name.size() < 2 || name.front() != 'F') return std::nullopt;
  std::string_view digits = name.substr(1);
  // std::from_chars does not accept a leading "+", so it is removed first; the digit test after it
  // also stops a second sign, as in "F++1".
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint8_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Values beyond a byte, such as "F300", fail with an error, and trailing characters, as in
  // "F1x", leave `end` short of the name's end. "F25" parses and is stopped by the range test
  // below.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (number < 1 || number > 24) return std::nullopt;
  return number;
}

// Covers the C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<EditorKey> parse_key_name(std::string_view name) {
  for (const ModifierKey side : ModifierKey::ALL) {
    if (name == side.exact_name()) return editor_key::Modifier{side};
  }
  for (const NamedEntry& entry : named_entries()) {
    if (entry.name == name) return entry.key;
  }
  if (const std::optional<std::uint8_t> number = function_number(name)) return editor_key::Function{*number};
  // A name that is not UTF-8 never becomes typed text: the editor and the routing read it as text.
  if (name.empty() || !vesk::is_valid_utf8(name)) return std::nullopt;
  // The name is known to be non-empty, valid UTF-8 here, which decoding its first character relies
  // on.
  std::size_t pos = 0;
  if (is_control(vesk::next_char(name, pos))) return std::nullopt;
  // Text must be exactly one grapheme cluster: "ab" is refused because its first boundary is at 1,
  // while a letter followed by a combining accent passes although it is several bytes long. A
  // single byte needs no segmentation.
  if (name.size() > 1 && vesk_text::next_grapheme_boundary(name, 0) != name.size()) return std::nullopt;
  return editor_key::Character{std::string(name)};
}

std::optional<vesk_input::InputKey> editor_key_to_input_key(const EditorKey& key) {
  using Result = std::optional<vesk_input::InputKey>;
  // The order must match the first 14 alternatives of EditorKey, because the variant's index is
  // used directly as the array index. Reordering either one alone would silently map keys to the
  // wrong names.
  static constexpr std::array<NamedKey, 14> kNamed{
      NamedKey::Left,     NamedKey::Right,  NamedKey::Up,     NamedKey::Down,  NamedKey::Home,
      NamedKey::End,      NamedKey::PageUp, NamedKey::PageDown, NamedKey::Backspace, NamedKey::Delete,
      NamedKey::Enter,    NamedKey::Tab,    NamedKey::Escape, NamedKey::ContextMenu};
  if (key.index() < kNamed.size()) return vesk_input::InputKey(kNamed[key.index()]);
  if (const auto* function = std::get_if<editor_key::Function>(&key)) {
    return vesk_input::parse_key_code(fmt::format("F{}", function->number));
  }
  if (const std::string* text = editor_key_text(key)) return vesk_input::parse_key_code(*text);
  // Modifier is the one kind left at this point. A new alternative added to EditorKey needs its
  // own branch above, or std::get throws std::bad_variant_access.
  return Result(vesk_input::InputKey(std::get<editor_key::Modifier>(key).side));
}

}  // namespace vesk_ui
