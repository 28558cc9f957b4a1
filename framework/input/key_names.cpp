#include <array>
#include <charconv>

#include "framework/input/shortcut.h"

namespace vesk_input {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string_view canonical_alias(std::string_view name) {
  if (name.size() == 1) {
    switch (name[0]) {
      case '\'': return "quote";
      case ',': return "comma";
      case '-': return "minus";
      case '.': return "period";
      case '/': return "slash";
      case ';': return "semicolon";
      case '=': return "equal";
      case '[': return "bracketleft";
      case '\\': return "backslash";
      case ']': return "bracketright";
      case '`': return "backquote";
      default: return name;
    }
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> WORDS = {{
      {"esc", "escape"},
      {"del", "delete"},
      {"pgup", "pageup"},
      {"pgdn", "pagedown"},
      {"grave", "backquote"},
      {"return", "enter"},
      {"arrowup", "up"},
      {"arrowdown", "down"},
      {"arrowleft", "left"},
      {"arrowright", "right"},
  }};
  for (const auto& [alias, canonical] : WORDS) {
    if (name == alias) return canonical;
  }
  return name;
}

// "key0x" followed by an unsigned 32-bit hexadecimal number, one leading plus allowed.
std::optional<InputKey> raw_key(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return InputKey::raw(code);
}

}  // namespace

std::optional<InputKey> resolve_key_alias(std::string_view name) {
  const std::string_view canonical = canonical_alias(name);
  constexpr std::string_view RAW_PREFIX = "key0x";
  if (canonical.starts_with(RAW_PREFIX)) return raw_key(canonical.substr(RAW_PREFIX.size()));
  for (std::size_t i = 0; i < NAMED_KEY_COUNT; ++i) {
    const auto key = static_cast<NamedKey>(i);
    if (equal_ignoring_ascii_case(canonical, name_of(key))) return InputKey(key);
  }
  return std::nullopt;
}

std::optional<InputKey> parse_key_code(std::string_view name) {
  for (ModifierKey key : ModifierKey::ALL) {
    if (name == key.exact_name()) return InputKey(key);
  }
  std::string lower(name);
  for (char& c : lower) c = ascii_lower(c);
  if (lower == " ") {
    lower = "space";
  } else if (lower.size() == 4 && lower.starts_with("key")) {
    lower = lower.substr(3);
  } else if (lower.size() == 6 && lower.starts_with("digit")) {
    lower = lower.substr(5);
  }
  return resolve_key_alias(lower);
}

}  // namespace vesk_input
