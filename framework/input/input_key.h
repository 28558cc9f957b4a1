#pragma once
// Key identity shared by the shortcut grammar, the listeners' key-code tables and the input state:
// a named key, one of the nine sided modifier keys, or a raw platform key code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace vesk_input {

// The 107 named keys. The order is fixed: listeners rely on the runs F1..F24 and Delete..Right.
enum class NamedKey : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  Space, Enter, Tab, Escape, Backspace,
  Delete, Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right,
  Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Backquote, Comma, Period, Slash,
  CapsLock,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter,
  PrintScreen, ScrollLock, Pause, ContextMenu,
};

inline constexpr std::size_t NAMED_KEY_COUNT = 107;

// The display name: A, 0, F13, PageUp, NumpadEnter, ...
std::string_view name_of(NamedKey key);

// A set of generic modifiers (either side of the keyboard counts).
struct Modifiers {
  std::uint8_t bits = 0;

  static const Modifiers NONE;
  static const Modifiers CONTROL;
  static const Modifiers SHIFT;
  static const Modifiers ALT;   // Option
  static const Modifiers META;  // Command, Windows, Super
  static const Modifiers FN;

  constexpr Modifiers operator|(Modifiers other) const { return Modifiers{static_cast<std::uint8_t>(bits | other.bits)}; }
  constexpr Modifiers& operator|=(Modifiers other) {
    bits = static_cast<std::uint8_t>(bits | other.bits);
    return *this;
  }
  constexpr bool contains(Modifiers other) const { return (bits & other.bits) == other.bits; }
  constexpr bool empty() const { return bits == 0; }
  constexpr bool operator==(const Modifiers&) const = default;
};

inline constexpr Modifiers Modifiers::NONE{0};
inline constexpr Modifiers Modifiers::CONTROL{1};
inline constexpr Modifiers Modifiers::SHIFT{2};
inline constexpr Modifiers Modifiers::ALT{4};
inline constexpr Modifiers Modifiers::META{8};
inline constexpr Modifiers Modifiers::FN{16};

// One of the nine sided modifier keys, carried as its index 0 to 8.
class ModifierKey {
 public:
  enum Value : std::uint8_t { ControlLeft, ControlRight, ShiftLeft, ShiftRight, AltLeft, AltRight, MetaLeft, MetaRight, Fn };

  constexpr ModifierKey(Value value) : value_(value) {}  // NOLINT: a key converts from its name
  // Index 0 to 8; anything else is a programming error.
  static ModifierKey from_index(std::uint8_t index);

  // Every modifier key in the order in which held modifiers are visited: Fn first.
  static const std::array<ModifierKey, 9> ALL;

  constexpr Value value() const { return value_; }
  constexpr std::uint8_t index() const { return value_; }
  // "ControlLeft", ... "Fn": the names `parse_key_code` matches exactly.
  std::string_view exact_name() const;
  // "LeftCtrl", ... "RightMeta", "Fn": how the key is written for people.
  std::string_view display_name() const;
  // The generic modifier this key counts as.
  Modifiers flag() const;

  constexpr bool operator==(const ModifierKey&) const = default;

 private:
  Value value_;
};

inline constexpr std::array<ModifierKey, 9> ModifierKey::ALL = {
    ModifierKey::Fn,     ModifierKey::ControlLeft, ModifierKey::ControlRight, ModifierKey::AltLeft, ModifierKey::AltRight,
    ModifierKey::ShiftLeft, ModifierKey::ShiftRight, ModifierKey::MetaLeft, ModifierKey::MetaRight};

// A set of sided modifier keys: bit i stands for the key with index i.
struct ModifierKeySet {
  std::uint16_t bits = 0;

  static ModifierKeySet of(std::initializer_list<ModifierKey> keys) {
    ModifierKeySet set;
    for (ModifierKey k : keys) set.insert(k);
    return set;
  }
  constexpr void insert(ModifierKey key) { bits = static_cast<std::uint16_t>(bits | (1u << key.index())); }
  constexpr void erase(ModifierKey key) { bits = static_cast<std::uint16_t>(bits & ~(1u << key.index())); }
  constexpr bool contains(ModifierKey key) const { return (bits & (1u << key.index())) != 0; }
  constexpr bool empty() const { return bits == 0; }
  // The generic modifiers the keys of this set count as.
  Modifiers flags() const;
  constexpr bool operator==(const ModifierKeySet&) const = default;
};

// A platform key code for which no named key exists.
struct RawKeyCode {
  std::uint32_t code = 0;
  constexpr bool operator==(const RawKeyCode&) const = default;
};

class InputKey {
 public:
  constexpr InputKey(NamedKey key) : kind_(key) {}                 // NOLINT
  constexpr InputKey(ModifierKey key) : kind_(key) {}              // NOLINT
  constexpr InputKey(ModifierKey::Value key) : kind_(ModifierKey(key)) {}  // NOLINT
  constexpr InputKey(RawKeyCode key) : kind_(key) {}               // NOLINT
  static constexpr InputKey raw(std::uint32_t code) { return InputKey(RawKeyCode{code}); }

  const NamedKey* named() const { return std::get_if<NamedKey>(&kind_); }
  const ModifierKey* modifier() const { return std::get_if<ModifierKey>(&kind_); }
  const RawKeyCode* raw_code() const { return std::get_if<RawKeyCode>(&kind_); }
  bool is_modifier() const { return modifier() != nullptr; }

  const std::variant<NamedKey, ModifierKey, RawKeyCode>& kind() const { return kind_; }
  bool operator==(const InputKey&) const = default;

 private:
  std::variant<NamedKey, ModifierKey, RawKeyCode> kind_;
};

// A named key writes its name, a modifier key its display name, a raw code "Key0x3f".
std::string fmt_input_key(const InputKey& key);

}  // namespace vesk_input

template <>
struct std::hash<vesk_input::InputKey> {
  std::size_t operator()(const vesk_input::InputKey& key) const noexcept {
    const std::uint64_t payload = std::visit(
        [](const auto& k) -> std::uint64_t {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, vesk_input::NamedKey>) return static_cast<std::uint64_t>(k);
          else if constexpr (std::is_same_v<K, vesk_input::ModifierKey>) return k.index();
          else return k.code;
        },
        key.kind());
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.kind().index()) << 40) ^ payload);
  }
};

template <>
struct fmt::formatter<vesk_input::InputKey> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_input::InputKey& key, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_input::fmt_input_key(key), ctx);
  }
};
