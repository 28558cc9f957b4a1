/*
 * Maps shortcut keys to numbers and back, and to their display and chord texts. Named keys take
 * their texts from one table indexed by the enum's value, while character keys derive theirs from
 * the character itself. The table's size also bounds which numbers `key_from_value` accepts, so
 * the enum, the table and the stored numbers have to change together.
 */
#include "app/shortcut_keys/key_texts.h"

#include <array>
#include <string_view>

#include "core/rules/char_classes.h"
#include "framework/base/fatal.h"

namespace murmel_app {
namespace {

using murmel::CharKey;
using murmel::NamedKey;

// The views point at string literals, so a returned row stays valid for the whole run.
struct NamedKeyTexts {
  std::string_view glyph;
  std::string_view label;
  std::string_view chord;
};

// In NamedKey's order. The short labels are the words a PC keyboard prints on its keys, not the
// Mac's glyphs; a right-hand modifier says its side, since the listener tells the two apart and a
// user holding the other one would wait for nothing.
constexpr std::array<NamedKeyTexts, 13> kNamedKeys = {{
    {"Fn", "Fn", "Fn"},
    {"Shift", "Left Shift", "LeftShift"},
    {"Right Shift", "Right Shift", "RightShift"},
    {"Ctrl", "Left Ctrl", "LeftCtrl"},
    {"Right Ctrl", "Right Ctrl", "RightCtrl"},
    {"Alt", "Left Alt", "LeftAlt"},
    {"Right Alt", "Right Alt", "RightAlt"},
    {"Super", "Left Super", "LeftMeta"},
    {"Right Super", "Right Super", "RightMeta"},
    {"Space", "Space", "Space"},
    {"esc", "Esc", "Escape"},
    {"\u2190", "Left", "Left"},
    {"\u2192", "Right", "Right"},
}};

const NamedKeyTexts& texts_of(NamedKey key) {
  const auto index = static_cast<std::size_t>(key);
  if (index >= kNamedKeys.size()) vesk::fatal("a named key beyond the thirteen of a shortcut");
  return kNamedKeys[index];
}

std::string upper_case_label(char32_t ch) { return murmel::encode_utf8(murmel::upper_char(ch)); }

}  // namespace

// Character and named keys cannot collide, because the base is one past the last Unicode code
// point, 0x10FFFF. Space, at position 9, becomes 0x110009.
std::uint32_t key_value(const murmel::ShortcutKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return kNamedKeyBase + static_cast<std::uint32_t>(*named);
  return static_cast<std::uint32_t>(std::get<CharKey>(key).ch);
}

std::optional<murmel::ShortcutKey> key_from_value(std::uint32_t value) {
  if (value >= kNamedKeyBase) {
    // The check above keeps the subtraction from wrapping. With thirteen rows 0x11000C is the last
    // value accepted; 0x11000D gives 13 and is refused.
    if (value - kNamedKeyBase >= kNamedKeys.size()) return std::nullopt;
    return murmel::ShortcutKey{static_cast<NamedKey>(value - kNamedKeyBase)};
  }
  // Below the base only surrogates are not scalar values. Zero passes and becomes a character key.
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return murmel::ShortcutKey{CharKey{static_cast<char32_t>(value)}};
}

bool is_modifier_key(const murmel::ShortcutKey& key) {
  const auto* named = std::get_if<NamedKey>(&key);
  // Rests on the enum's order: a key inserted before `RightCommand` would count as a modifier.
  return named != nullptr && static_cast<std::uint8_t>(*named) <= static_cast<std::uint8_t>(NamedKey::RightCommand);
}

std::string key_glyph(const murmel::ShortcutKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return std::string(texts_of(*named).glyph);
  return upper_case_label(std::get<CharKey>(key).ch);
}

std::string key_label(const murmel::ShortcutKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return std::string(texts_of(*named).label);
  return upper_case_label(std::get<CharKey>(key).ch);
}

std::string key_chord_name(const murmel::ShortcutKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return std::string(texts_of(*named).chord);
  char32_t ch = std::get<CharKey>(key).ch;
  // Only a to z change: k is 0x6B, and 0x6B - 0x61 + 0x41 gives 0x4B, K. An é stays as it is.
  if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
  return murmel::encode_utf8(std::u32string(1, ch));
}

// Keeps the order of `keys`; an empty span gives an empty string.
std::string shortcut_display_text(std::span<const murmel::ShortcutKey> keys) {
  std::string text;
  for (const auto& key : keys) {
    if (!text.empty()) text += " + ";
    text += key_label(key);
  }
  return text;
}

}  // namespace murmel_app
