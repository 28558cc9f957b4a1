#include "framework/input/input_key.h"

#include "framework/base/fatal.h"

namespace vesk_input {
namespace {

constexpr std::array<std::string_view, NAMED_KEY_COUNT> NAMED_KEY_NAMES = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "Space", "Enter", "Tab", "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up",
    "Down", "Left", "Right", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote",
    "Backquote", "Comma", "Period", "Slash", "CapsLock", "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
    "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "NumpadAdd", "NumpadSubtract", "NumpadMultiply",
    "NumpadDivide", "NumpadDecimal", "NumpadEnter", "PrintScreen", "ScrollLock", "Pause", "ContextMenu"};
static_assert(static_cast<std::size_t>(NamedKey::ContextMenu) + 1 == NAMED_KEY_COUNT);

struct ModifierRow {
  std::string_view exact;
  std::string_view display;
  Modifiers flag;
};

constexpr std::array<ModifierRow, 9> MODIFIER_ROWS = {{
    {"ControlLeft", "LeftCtrl", Modifiers::CONTROL},
    {"ControlRight", "RightCtrl", Modifiers::CONTROL},
    {"ShiftLeft", "LeftShift", Modifiers::SHIFT},
    {"ShiftRight", "RightShift", Modifiers::SHIFT},
    {"AltLeft", "LeftAlt", Modifiers::ALT},
    {"AltRight", "RightAlt", Modifiers::ALT},
    {"MetaLeft", "LeftMeta", Modifiers::META},
    {"MetaRight", "RightMeta", Modifiers::META},
    {"Fn", "Fn", Modifiers::FN},
}};

}  // namespace

std::string_view name_of(NamedKey key) { return NAMED_KEY_NAMES.at(static_cast<std::size_t>(key)); }

ModifierKey ModifierKey::from_index(std::uint8_t index) {
  if (index > Fn) vesk::fatal(fmt::format("modifier key index {} is out of range 0..8", index));
  return ModifierKey(static_cast<Value>(index));
}

std::string_view ModifierKey::exact_name() const { return MODIFIER_ROWS[value_].exact; }
std::string_view ModifierKey::display_name() const { return MODIFIER_ROWS[value_].display; }
Modifiers ModifierKey::flag() const { return MODIFIER_ROWS[value_].flag; }

Modifiers ModifierKeySet::flags() const {
  Modifiers out;
  for (ModifierKey key : ModifierKey::ALL) {
    if (contains(key)) out |= key.flag();
  }
  return out;
}

std::string fmt_input_key(const InputKey& key) {
  if (const auto* named = key.named()) return std::string(name_of(*named));
  if (const auto* modifier = key.modifier()) return std::string(modifier->display_name());
  return fmt::format("Key{:#x}", key.raw_code()->code);
}

}  // namespace vesk_input
