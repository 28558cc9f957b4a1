#pragma once
// The three texts of every key a settings shortcut can hold: the short label of key caps and menu
// hints, the long label of a shortcut written out in words, and the chord name the shortcut
// listener's grammar reads.
//
// Both labels name the keys as a PC keyboard shows them (Ctrl, Alt, Super), since that is the
// keyboard this desktop runs on.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/settings/settings.h"

namespace murmel_app {

// The 32-bit key value: a Unicode scalar value for a character key, 0x110000 plus the named key's
// number (its position in NamedKey) for the others.
inline constexpr std::uint32_t kNamedKeyBase = 0x110000;
std::uint32_t key_value(const murmel::ShortcutKey& key);
// None for a value above the last named key or a surrogate code point.
std::optional<murmel::ShortcutKey> key_from_value(std::uint32_t value);

// Fn and the eight sided modifiers; every other key is an ordinary key.
bool is_modifier_key(const murmel::ShortcutKey& key);

// "Fn", "Shift", "Right Shift", "Ctrl", ..., "Super", "Right Super", "Space", "esc", "←", "→", or
// the character's full upper-case form.
std::string key_glyph(const murmel::ShortcutKey& key);
// "Fn", "Left Shift", ..., "Left Ctrl", "Right Super", "Space", "Esc", "Left", "Right", or the
// character's full upper-case form.
std::string key_label(const murmel::ShortcutKey& key);
// "Fn", "LeftShift", ..., "RightMeta", "Space", "Escape", "Left", "Right", or the character with
// only ASCII letters upper-cased.
std::string key_chord_name(const murmel::ShortcutKey& key);

// The long labels joined with " + ": "Left Ctrl + Left Shift + K".
std::string shortcut_display_text(std::span<const murmel::ShortcutKey> keys);

}  // namespace murmel_app
