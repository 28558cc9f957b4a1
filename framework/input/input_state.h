#pragma once
// Per application world: the keys, mouse buttons and gamepad buttons that are down, and what went
// down or up during the current update; the gamepads' axes, the wheel and the pointer. The world
// update folds the host's events into it once per update.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>

#include "framework/math/vector.h"

#include "framework/input/button_set.h"
#include "framework/input/input_key.h"

namespace vesk_input::state {

struct MouseButton {
  enum class Kind : std::uint8_t { Left, Right, Middle, Other };
  Kind kind = Kind::Left;
  std::uint16_t number = 0;  // only for Other

  static MouseButton left() { return {Kind::Left, 0}; }
  static MouseButton right() { return {Kind::Right, 0}; }
  static MouseButton middle() { return {Kind::Middle, 0}; }
  static MouseButton other(std::uint16_t number) { return {Kind::Other, number}; }

  bool operator==(const MouseButton& o) const { return kind == o.kind && (kind != Kind::Other || number == o.number); }
};

// Codes 0 to 15 are the named buttons; 16 and above are kept as their code.
enum class GamepadButtonKind : std::uint8_t {
  South, East, North, West, LeftBumper, RightBumper, LeftTrigger, RightTrigger,
  Select, Start, LeftStick, RightStick, DPadUp, DPadDown, DPadLeft, DPadRight,
  Other,
};

struct GamepadButton {
  std::uint32_t pad = 0;
  GamepadButtonKind kind = GamepadButtonKind::South;
  std::uint16_t code = 0;  // only for Other

  static GamepadButton from_code(std::uint32_t pad, std::uint16_t code) {
    if (code < 16) return {pad, static_cast<GamepadButtonKind>(code), 0};
    return {pad, GamepadButtonKind::Other, code};
  }

  bool operator==(const GamepadButton& o) const {
    return pad == o.pad && kind == o.kind && (kind != GamepadButtonKind::Other || code == o.code);
  }
};

struct MouseButtonHash {
  std::size_t operator()(const MouseButton& b) const noexcept {
    const std::uint32_t number = b.kind == MouseButton::Kind::Other ? b.number : 0;
    return std::hash<std::uint32_t>{}((static_cast<std::uint32_t>(b.kind) << 16) | number);
  }
};

struct GamepadButtonHash {
  std::size_t operator()(const GamepadButton& b) const noexcept {
    const std::uint64_t code = b.kind == GamepadButtonKind::Other ? b.code : 0;
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(b.pad) << 32) |
                                      (static_cast<std::uint64_t>(b.kind) << 16) | code);
  }
};

// One axis of one gamepad: axes 0 to 5 are the named ones (the sticks and triggers); any other
// code is kind 6 and told apart by its raw code.
struct GamepadAxis {
  static constexpr std::uint16_t kOther = 6;

  std::uint32_t pad = 0;
  std::uint16_t kind = 0;
  std::uint16_t code = 0;

  static GamepadAxis from_code(std::uint32_t pad, std::uint16_t code) {
    return {pad, code < kOther ? code : kOther, code};
  }
  bool operator==(const GamepadAxis&) const = default;
};

struct GamepadAxisHash {
  std::size_t operator()(const GamepadAxis& a) const noexcept {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(a.pad) << 32) |
                                      (static_cast<std::uint64_t>(a.kind) << 16) | a.code);
  }
};

struct InputState {
  ButtonSet<InputKey> keys;
  ButtonSet<MouseButton, MouseButtonHash> mouse_buttons;
  ButtonSet<GamepadButton, GamepadButtonHash> gamepad_buttons;
  std::unordered_map<GamepadAxis, float, GamepadAxisHash> gamepad_axes;
  // The wheel's movement during this update.
  vesk_math::Vec2 scroll{};
  // Where the pointer was last seen, logical units; none before the first pointer event.
  std::optional<vesk_math::Vec2> pointer;
  bool pointer_down = false;       // a press is in progress
  bool pointer_pressed = false;    // a press began during this update
  bool pointer_released = false;   // a press ended during this update
  bool pointer_cancelled = false;  // pointer input was abandoned during this update
  bool input_reset = false;        // all input was forgotten during this update

  // Forgets every pressed button without reporting releases.
  void reset_buttons() {
    keys = {};
    mouse_buttons = {};
    gamepad_buttons = {};
  }
};

}  // namespace vesk_input::state
