#include <gtest/gtest.h>

#include "app/shortcut_keys/key_texts.h"
#include "app/shortcut_keys/shortcut_chord.h"

namespace murmel_app {
namespace {

using murmel::CharKey;
using murmel::NamedKey;
using murmel::ShortcutKey;

struct KeyCase {
  ShortcutKey key;
  std::uint32_t value;
  const char* glyph;
  const char* label;
  const char* chord;
  bool modifier;
};

TEST(KeyTexts, EveryNamedKeyAndCharacterKeyHasItsThreeTexts) {
  const KeyCase cases[] = {
      {NamedKey::Fn, 0x110000, "Fn", "Fn", "Fn", true},
      // Modifiers read as a PC keyboard names them; the short label of a right-hand one says
      // its side, as the listener tells the sides apart.
      {NamedKey::LeftShift, 0x110001, "Shift", "Left Shift", "LeftShift", true},
      {NamedKey::RightShift, 0x110002, "Right Shift", "Right Shift", "RightShift", true},
      {NamedKey::LeftControl, 0x110003, "Ctrl", "Left Ctrl", "LeftCtrl", true},
      {NamedKey::RightControl, 0x110004, "Right Ctrl", "Right Ctrl", "RightCtrl", true},
      {NamedKey::LeftOption, 0x110005, "Alt", "Left Alt", "LeftAlt", true},
      {NamedKey::RightOption, 0x110006, "Right Alt", "Right Alt", "RightAlt", true},
      {NamedKey::LeftCommand, 0x110007, "Super", "Left Super", "LeftMeta", true},
      {NamedKey::RightCommand, 0x110008, "Right Super", "Right Super", "RightMeta", true},
      {NamedKey::Space, 0x110009, "Space", "Space", "Space", false},
      {NamedKey::Escape, 0x11000A, "esc", "Esc", "Escape", false},
      {NamedKey::Left, 0x11000B, "\u2190", "Left", "Left", false},
      {NamedKey::Right, 0x11000C, "\u2192", "Right", "Right", false},
      // A lower-case letter shows upper-cased; the chord name upper-cases ASCII letters only.
      {CharKey{U'k'}, 'k', "K", "K", "K", false},
      {CharKey{U'\u00e9'}, 0xE9, "\u00c9", "\u00c9", "\u00e9", false},
      // The full upper-case mapping may be longer than one character.
      {CharKey{U'\u00df'}, 0xDF, "SS", "SS", "\u00df", false},
      {CharKey{U'1'}, '1', "1", "1", "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(key_value(c.key), c.value);
    EXPECT_EQ(key_from_value(c.value), c.key);
    EXPECT_EQ(key_glyph(c.key), c.glyph);
    EXPECT_EQ(key_label(c.key), c.label);
    EXPECT_EQ(key_chord_name(c.key), c.chord);
    EXPECT_EQ(is_modifier_key(c.key), c.modifier);
  }
  EXPECT_EQ(key_from_value(0x11000D), std::nullopt);
  EXPECT_EQ(key_from_value(0xD800), std::nullopt);
}

TEST(KeyTexts, DisplayTextJoinsTheLongLabels) {
  const std::vector<ShortcutKey> fn_space = {NamedKey::Fn, NamedKey::Space};
  EXPECT_EQ(shortcut_display_text(fn_space), "Fn + Space");
  const std::vector<ShortcutKey> ctrl_shift_k = {NamedKey::LeftControl, NamedKey::LeftShift, CharKey{U'k'}};
  EXPECT_EQ(shortcut_display_text(ctrl_shift_k), "Left Ctrl + Left Shift + K");
  EXPECT_EQ(shortcut_display_text({}), "");
}

TEST(ShortcutToChord, ConvertsThroughTheChordGrammar) {
  struct Case {
    std::vector<ShortcutKey> keys;
    const char* chord;
  };
  const Case cases[] = {
      {{NamedKey::Fn, NamedKey::Space}, "Fn+Space"},
      {{NamedKey::LeftOption, NamedKey::RightCommand}, "LeftAlt+RightMeta"},
      {{NamedKey::RightOption}, "RightAlt"},
      // Modifiers come first whatever order the keys were pressed in.
      {{CharKey{U'k'}, NamedKey::LeftControl}, "LeftCtrl+K"},
      {{NamedKey::Escape}, "Escape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord);
    for (auto trigger : {murmel::Trigger::Hold, murmel::Trigger::Toggle}) {
      const auto chord = shortcut_to_chord({c.keys, trigger});
      ASSERT_TRUE(chord.has_value()) << to_string(chord.error());
      EXPECT_EQ(*chord, *vesk_input::parse_shortcut(c.chord));
    }
  }
}

TEST(ShortcutToChord, RefusesWithTheShortcutsOwnTexts) {
  struct Case {
    std::vector<ShortcutKey> keys;
    ChordRefusal refusal;
    const char* text;
  };
  const Case cases[] = {
      {{}, {ChordRefusal::Empty{}}, "the shortcut has no keys"},
      {{CharKey{U'a'}, CharKey{U'b'}},
       {ChordRefusal::TooManyOrdinaryKeys{"A + B"}},
       "A + B: more than one ordinary key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto chord = shortcut_to_chord({c.keys, murmel::Trigger::Hold});
    ASSERT_FALSE(chord.has_value());
    EXPECT_EQ(chord.error(), c.refusal);
    EXPECT_EQ(to_string(chord.error()), c.text);
  }
  // A character the grammar has no key name for.
  const auto odd = shortcut_to_chord({{NamedKey::LeftShift, CharKey{U'\u00e9'}}, murmel::Trigger::Hold});
  ASSERT_FALSE(odd.has_value());
  ASSERT_TRUE(std::holds_alternative<ChordRefusal::Unparsable>(odd.error().kind));
  EXPECT_TRUE(to_string(odd.error()).starts_with("Left Shift + \u00c9: ")) << to_string(odd.error());
}

}  // namespace
}  // namespace murmel_app
