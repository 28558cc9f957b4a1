#include <array>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/input/shortcut.h"

namespace vesk_input {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Byte offsets and characters of `text`; text that is not UTF-8 is read byte by byte, so that only
// ASCII white space counts in it.
struct CharAt {
  std::size_t pos;
  std::size_t end;
  bool white;
};

std::vector<CharAt> scan(std::string_view text) {
  std::vector<CharAt> out;
  if (vesk::is_valid_utf8(text)) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t start = pos;
      const char32_t c = vesk::next_char(text, pos);
      out.push_back({start, pos, vesk::is_white_space(c)});
    }
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) out.push_back({i, i + 1, is_ascii_space(text[i])});
  }
  return out;
}

bool is_tap_word(std::string_view word) {
  if (word.size() != 3) return false;
  constexpr std::string_view TAP = "tap";
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = (word[i] >= 'A' && word[i] <= 'Z') ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != TAP[i]) return false;
  }
  return true;
}

// The text before a trailing " tap" word, or nothing when there is no such suffix.
std::optional<std::string_view> strip_tap_suffix(std::string_view text) {
  const auto chars = scan(text);
  std::size_t end = chars.size();
  while (end > 0 && chars[end - 1].white) --end;
  std::size_t space = end;
  while (space > 0 && !chars[space - 1].white) --space;
  if (space == 0) return std::nullopt;  // no white space before the last word
  const CharAt& blank = chars[space - 1];
  const std::size_t word_end = end == chars.size() ? text.size() : chars[end].pos;
  const std::string_view word = text.substr(blank.end, word_end - blank.end);
  if (!is_tap_word(word)) return std::nullopt;
  return text.substr(0, blank.pos);
}

struct SidedName {
  std::string_view name;
  ModifierKey key;
};

constexpr std::array<SidedName, 29> SIDED_NAMES = {{
    {"lctrl", ModifierKey::ControlLeft},     {"leftctrl", ModifierKey::ControlLeft},
    {"leftcontrol", ModifierKey::ControlLeft}, {"rctrl", ModifierKey::ControlRight},
    {"rightctrl", ModifierKey::ControlRight}, {"rightcontrol", ModifierKey::ControlRight},
    {"lshift", ModifierKey::ShiftLeft},      {"leftshift", ModifierKey::ShiftLeft},
    {"rshift", ModifierKey::ShiftRight},     {"rightshift", ModifierKey::ShiftRight},
    {"lalt", ModifierKey::AltLeft},          {"leftalt", ModifierKey::AltLeft},
    {"leftoption", ModifierKey::AltLeft},    {"ralt", ModifierKey::AltRight},
    {"altgr", ModifierKey::AltRight},        {"rightalt", ModifierKey::AltRight},
    {"rightoption", ModifierKey::AltRight},  {"leftcmd", ModifierKey::MetaLeft},
    {"leftwin", ModifierKey::MetaLeft},      {"leftmeta", ModifierKey::MetaLeft},
    {"leftsuper", ModifierKey::MetaLeft},    {"leftcommand", ModifierKey::MetaLeft},
    {"rightcmd", ModifierKey::MetaRight},    {"rightwin", ModifierKey::MetaRight},
    {"rightmeta", ModifierKey::MetaRight},   {"rightsuper", ModifierKey::MetaRight},
    {"rightcommand", ModifierKey::MetaRight}, {"fn", ModifierKey::Fn},
    {"globe", ModifierKey::Fn},
}};

std::optional<ModifierKey> sided_modifier(std::string_view token) {
  for (const auto& row : SIDED_NAMES) {
    if (row.name == token) return row.key;
  }
  return std::nullopt;
}

std::optional<Modifiers> generic_modifier(std::string_view token) {
  static constexpr std::array<std::pair<std::string_view, Modifiers>, 11> NAMES = {{
      {"ctrl", Modifiers::CONTROL},
      {"control", Modifiers::CONTROL},
      {"shift", Modifiers::SHIFT},
      {"alt", Modifiers::ALT},
      {"opt", Modifiers::ALT},
      {"option", Modifiers::ALT},
      {"cmd", Modifiers::META},
      {"win", Modifiers::META},
      {"meta", Modifiers::META},
      {"super", Modifiers::META},
      {"command", Modifiers::META},
  }};
  for (const auto& [name, flag] : NAMES) {
    if (name == token) return flag;
  }
  return std::nullopt;
}

std::string normalise_token(std::string_view token) {
  std::string out(vesk::trim_white_space(token));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::expected<Shortcut, ShortcutParseError> parse_shortcut(std::string_view text) {
  const auto fail = [&](std::string message) {
    return std::unexpected(ShortcutParseError{std::string(text), std::move(message)});
  };

  const std::optional<std::string_view> tap_body = strip_tap_suffix(text);
  const bool tap = tap_body.has_value();
  const std::string_view body = tap ? *tap_body : text;

  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = body.find('+', start);
    tokens.push_back(normalise_token(body.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  for (const auto& token : tokens) {
    if (token.empty()) return fail("empty key name");
  }

  bool all_modifiers = true;
  for (const auto& token : tokens) {
    if (!sided_modifier(token) && !generic_modifier(token)) {
      all_modifiers = false;
      break;
    }
  }

  if (all_modifiers) {
    ModifierKeySet keys;
    for (const auto& token : tokens) {
      if (generic_modifier(token)) {
        return fail(fmt::format("a modifier-only shortcut needs sided keys, e.g. Right{} instead of {}", token, token));
      }
      keys.insert(*sided_modifier(token));
    }
    return Shortcut::modifier_only(keys, tap ? ModifierGesture::Tap : ModifierGesture::Hold);
  }

  if (tap) return fail("only modifier keys can be tapped alone");
  Modifiers modifiers;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (const auto generic = generic_modifier(tokens[i])) {
      modifiers |= *generic;
    } else if (const auto sided = sided_modifier(tokens[i])) {
      modifiers |= sided->flag();
    } else {
      return fail(fmt::format("unknown modifier {}", tokens[i]));
    }
  }
  const auto key = resolve_key_alias(tokens.back());
  if (!key) return fail(fmt::format("unknown key {}", tokens.back()));
  return Shortcut::chord(modifiers, *key);
}

std::string fmt_shortcut(const Shortcut& shortcut) {
  struct Writer {
    std::string operator()(const Chord& chord) const {
      static constexpr std::array<std::pair<Modifiers, std::string_view>, 5> NAMES = {{
          {Modifiers::CONTROL, "Ctrl"},
          {Modifiers::SHIFT, "Shift"},
          {Modifiers::ALT, "Alt"},
          {Modifiers::META, "Meta"},
          {Modifiers::FN, "Fn"},
      }};
      std::string out;
      for (const auto& [flag, name] : NAMES) {
        if (chord.modifiers.contains(flag)) {
          out += name;
          out += '+';
        }
      }
      return out + fmt_input_key(chord.key);
    }
    static std::string keys(ModifierKeySet set) {
      std::string out;
      for (std::uint8_t i = 0; i < 9; ++i) {
        const ModifierKey key = ModifierKey::from_index(i);
        if (!set.contains(key)) continue;
        if (!out.empty()) out += '+';
        out += key.display_name();
      }
      return out;
    }
    std::string operator()(const ModifierHold& hold) const { return keys(hold.keys); }
    std::string operator()(const ModifierTap& tap) const { return keys(tap.keys) + " Tap"; }
  };
  return std::visit(Writer{}, shortcut.kind);
}

}  // namespace vesk_input
