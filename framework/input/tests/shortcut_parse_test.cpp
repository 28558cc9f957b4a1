#include <gtest/gtest.h>

#include "framework/input/shortcut.h"

namespace vesk_input {
namespace {

ModifierKeySet keys(std::initializer_list<ModifierKey> list) { return ModifierKeySet::of(list); }

struct ParseCase {
  const char* text;
  std::optional<Shortcut> shortcut;
  const char* error;  // when the text does not parse
};

TEST(ParseShortcut, TextsAndTheirShortcutsOrErrors) {
  const Modifiers ctrl = Modifiers::CONTROL;
  const ParseCase cases[] = {
      {"Ctrl+Shift+Space", Shortcut::chord(ctrl | Modifiers::SHIFT, NamedKey::Space), nullptr},
      {"Ctrl + Shift + A ", Shortcut::chord(ctrl | Modifiers::SHIFT, NamedKey::A), nullptr},
      {"rightcmd", Shortcut::modifier_only(keys({ModifierKey::MetaRight}), ModifierGesture::Hold), nullptr},
      {"RightCmd Tap", Shortcut::modifier_only(keys({ModifierKey::MetaRight}), ModifierGesture::Tap), nullptr},
      {"rightcmd  TAP", Shortcut::modifier_only(keys({ModifierKey::MetaRight}), ModifierGesture::Tap), nullptr},
      {"rightcmd\u3000tap\t", Shortcut::modifier_only(keys({ModifierKey::MetaRight}), ModifierGesture::Tap), nullptr},
      {"lshift+rshift+lshift", Shortcut::modifier_only(keys({ModifierKey::ShiftLeft, ModifierKey::ShiftRight}),
                                                        ModifierGesture::Hold), nullptr},
      {"fn", Shortcut::modifier_only(keys({ModifierKey::Fn}), ModifierGesture::Hold), nullptr},
      {"space", Shortcut::chord(Modifiers::NONE, NamedKey::Space), nullptr},
      {"ctrl+rightcmd+k", Shortcut::chord(ctrl | Modifiers::META, NamedKey::K), nullptr},
      {"cmd+key0x3f", Shortcut::chord(Modifiers::META, InputKey::raw(0x3F)), nullptr},
      {"globe+esc", Shortcut::chord(Modifiers::FN, NamedKey::Escape), nullptr},
      {"alt+-", Shortcut::chord(Modifiers::ALT, NamedKey::Minus), nullptr},
      {"a+", std::nullopt, "empty key name"},
      {"ctrl++", std::nullopt, "empty key name"},
      {"", std::nullopt, "empty key name"},
      {"ctrl+ +a", std::nullopt, "empty key name"},
      {"ctrl", std::nullopt, "a modifier-only shortcut needs sided keys, e.g. Rightctrl instead of ctrl"},
      {"ctrl+rightcmd", std::nullopt, "a modifier-only shortcut needs sided keys, e.g. Rightctrl instead of ctrl"},
      {"rightcmd+Shift", std::nullopt, "a modifier-only shortcut needs sided keys, e.g. Rightshift instead of shift"},
      {"a+b", std::nullopt, "unknown modifier a"},
      {"ctrl+foo", std::nullopt, "unknown key foo"},
      {"ctrl+keya", std::nullopt, "unknown key keya"},
      {"ctrl+controlleft", std::nullopt, "unknown key controlleft"},
      {"rightcmdtap", std::nullopt, "unknown key rightcmdtap"},
      {"tap", std::nullopt, "unknown key tap"},
      {"ctrl+a tap", std::nullopt, "only modifier keys can be tapped alone"},
      {"space taps", std::nullopt, "unknown key space taps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_shortcut(c.text);
    if (c.shortcut) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
      EXPECT_EQ(*parsed, *c.shortcut);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().message, c.error);
      EXPECT_EQ(parsed.error().input, c.text);
      EXPECT_EQ(fmt::format("{}", parsed.error()), c.error);
    }
  }
}

TEST(ParseShortcut, ChordsAreSwallowedAndModifierShortcutsAreNot) {
  EXPECT_TRUE(parse_shortcut("ctrl+space")->swallow);
  EXPECT_FALSE(parse_shortcut("rightcmd")->swallow);
  EXPECT_FALSE(parse_shortcut("rightcmd tap")->swallow);
  EXPECT_FALSE(parse_shortcut("ctrl+space")->double_tap.has_value());
}

TEST(ParseShortcut, WrittenShortcutsParseBack) {
  for (const char* text : {"ctrl+shift+space", "cmd+key0x3f", "alt+meta+f13", "rightcmd", "lctrl+ralt tap", "fn",
                           "shift+0", "numpadenter"}) {
    SCOPED_TRACE(text);
    const auto shortcut = parse_shortcut(text);
    ASSERT_TRUE(shortcut.has_value());
    EXPECT_EQ(parse_shortcut(fmt_shortcut(*shortcut)), shortcut) << fmt_shortcut(*shortcut);
  }
  EXPECT_EQ(fmt_shortcut(*parse_shortcut("shift+ctrl+space")), "Ctrl+Shift+Space");
  EXPECT_EQ(fmt_shortcut(*parse_shortcut("rightcmd tap")), "RightMeta Tap");
}

struct KeyCodeCase {
  const char* name;
  std::optional<InputKey> key;
};

TEST(KeyNames, ParseKeyCode) {
  const KeyCodeCase cases[] = {
      {"ControlLeft", InputKey(ModifierKey::ControlLeft)},
      {"MetaRight", InputKey(ModifierKey::MetaRight)},
      {"Fn", InputKey(ModifierKey::Fn)},
      {"controlleft", std::nullopt},
      {" ", InputKey(NamedKey::Space)},
      {"  ", std::nullopt},
      {"KeyQ", InputKey(NamedKey::Q)},
      {"Digit0", InputKey(NamedKey::Digit0)},
      {"ArrowUp", InputKey(NamedKey::Up)},
      {"PageDown", InputKey(NamedKey::PageDown)},
      {"Key0x1A", InputKey::raw(0x1A)},
      {"key0x+00ff", InputKey::raw(0xFF)},
      {"key0xffffffff", InputKey::raw(0xFFFFFFFF)},
      {"key0x", std::nullopt},
      {"key0x+", std::nullopt},
      {"key0x-1", std::nullopt},
      {"key0x1g", std::nullopt},
      {"key0x100000000", std::nullopt},
      {"Key", std::nullopt},
      {"/", InputKey(NamedKey::Slash)},
      {"7", InputKey(NamedKey::Digit7)},
      {"esc", InputKey(NamedKey::Escape)},
      {"RightMeta", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_key_code(c.name), c.key);
  }
}

TEST(KeyNames, DisplayNames) {
  EXPECT_EQ(fmt_input_key(InputKey::raw(0x3F)), "Key0x3f");
  EXPECT_EQ(fmt_input_key(InputKey::raw(0)), "Key0x0");
  EXPECT_EQ(fmt_input_key(ModifierKey::from_index(7)), "RightMeta");
  EXPECT_EQ(fmt_input_key(NamedKey::Digit0), "0");
  EXPECT_EQ(fmt_input_key(NamedKey::NumpadEnter), "NumpadEnter");
  for (std::uint32_t code : {0u, 0x3Fu, 0xABCDu, 0xFFFFFFFFu}) {
    const InputKey raw = InputKey::raw(code);
    std::string text = fmt_input_key(raw);
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(resolve_key_alias(text), raw);
    EXPECT_EQ(parse_key_code(fmt_input_key(raw)), raw);
  }
  // Every named key's display name is its own name for the parser.
  for (std::size_t i = 0; i < NAMED_KEY_COUNT; ++i) {
    const auto key = static_cast<NamedKey>(i);
    EXPECT_EQ(parse_key_code(name_of(key)), InputKey(key)) << name_of(key);
  }
  // The modifier display names are not key names.
  EXPECT_EQ(parse_key_code("LeftCtrl"), std::nullopt);
}

TEST(KeyNames, ModifierOrderAndFlags) {
  ASSERT_EQ(ModifierKey::ALL.front(), ModifierKey::Fn);
  EXPECT_EQ(ModifierKey::ALL[3], ModifierKey::AltLeft);
  EXPECT_EQ(ModifierKey(ModifierKey::AltRight).flag(), Modifiers::ALT);
  EXPECT_EQ(ModifierKeySet::of({ModifierKey::ShiftRight, ModifierKey::Fn}).flags(), Modifiers::SHIFT | Modifiers::FN);
  EXPECT_EQ(ModifierKeySet::of({ModifierKey::MetaRight}).bits, 1u << 7);
}

TEST(KeyNamesDeathTest, ModifierIndexOutOfRange) {
  EXPECT_DEATH(ModifierKey::from_index(9), "modifier key index 9 is out of range 0..8");
}

}  // namespace
}  // namespace vesk_input
