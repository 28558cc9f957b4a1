#pragma once
// The records window input becomes on its way into the system: the window's own input facts in
// physical pixels (`WindowInput`), the event for the UI host and the hosted application
// (`HostEvent`, logical pixels), the event for a Runtime View (`RuntimeViewInput`), and the
// messages and errors of the text input session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/app/accessibility/accessibility_action_request.h"
#include "framework/app/accessibility/semantic_action_drain.h"
#include "framework/input/input_key.h"
#include "framework/ui/environment/environment_change.h"
#include "framework/ui/text_editor/editor_key.h"

namespace vesk_app {

// ---- Window input: one native input fact of one window, in physical pixels. ----

inline constexpr std::uint8_t kButtonPrimary = 0;
inline constexpr std::uint8_t kButtonSecondary = 1;
inline constexpr std::uint8_t kButtonMiddle = 2;
inline constexpr std::uint8_t kButtonBack = 3;
inline constexpr std::uint8_t kButtonForward = 4;
// Every device button from this number on.
inline constexpr std::uint8_t kButtonOther = 255;

// A device button's number as the records carry it: below 255 it stays, else 255.
std::uint8_t window_button_number(std::uint32_t device_button);

// Wheel amounts the platform gives in lines become pixels at this many per line.
inline constexpr float kWheelPixelsPerLine = 16.0F;

namespace window_input {
struct KeyDown {
  std::string key;
  std::optional<vesk_input::InputKey> physical;
  bool repeat = false;
  bool operator==(const KeyDown&) const = default;
};
struct KeyUp {
  std::string key;
  std::optional<vesk_input::InputKey> physical;
  bool operator==(const KeyUp&) const = default;
};
// The last known pointer position (0, 0 when none is known).
struct ButtonDown {
  float x = 0.0F;
  float y = 0.0F;
  std::uint8_t button = 0;
  bool operator==(const ButtonDown&) const = default;
};
struct ButtonUp {
  float x = 0.0F;
  float y = 0.0F;
  std::uint8_t button = 0;
  bool operator==(const ButtonUp&) const = default;
};
struct TouchCancelled {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const TouchCancelled&) const = default;
};
// The window lost keyboard focus.
struct InputCancelled {
  bool operator==(const InputCancelled&) const = default;
};
// dx, dy: the movement since the previous known position, 0, 0 for the first.
struct PointerMoved {
  float x = 0.0F;
  float y = 0.0F;
  float dx = 0.0F;
  float dy = 0.0F;
  bool operator==(const PointerMoved&) const = default;
};
struct PointerEntered {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const PointerEntered&) const = default;
};
struct PointerLeft {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const PointerLeft&) const = default;
};
struct Wheel {
  float dx = 0.0F;
  float dy = 0.0F;
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const Wheel&) const = default;
};
// Unaccelerated device motion; never scaled.
struct RawMouse {
  float dx = 0.0F;
  float dy = 0.0F;
  bool operator==(const RawMouse&) const = default;
};
struct GamepadConnected {
  std::uint32_t id = 0;
  bool operator==(const GamepadConnected&) const = default;
};
struct GamepadDisconnected {
  std::uint32_t id = 0;
  bool operator==(const GamepadDisconnected&) const = default;
};
struct GamepadButton {
  std::uint32_t id = 0;
  std::uint16_t button = 0;
  bool pressed = false;
  bool operator==(const GamepadButton&) const = default;
};
struct GamepadAxis {
  std::uint32_t id = 0;
  std::uint16_t axis = 0;
  float value = 0.0F;
  bool operator==(const GamepadAxis&) const = default;
};
}  // namespace window_input

using WindowInput =
    std::variant<window_input::KeyDown, window_input::KeyUp, window_input::ButtonDown, window_input::ButtonUp,
                 window_input::TouchCancelled, window_input::InputCancelled, window_input::PointerMoved,
                 window_input::PointerEntered, window_input::PointerLeft, window_input::Wheel, window_input::RawMouse,
                 window_input::GamepadConnected, window_input::GamepadDisconnected, window_input::GamepadButton,
                 window_input::GamepadAxis>;

// ---- The text input session's messages; every kind names its field by element name. ----

namespace text_message {
struct Focus {
  std::string name;
  bool operator==(const Focus&) const = default;
};
// Offsets in UTF-16 code units.
struct Update {
  std::string name;
  std::string text;
  std::uint32_t selection_start = 0;
  std::uint32_t selection_end = 0;
  bool composing = false;
  std::uint32_t composing_start = 0;
  std::uint32_t composing_end = 0;
  bool operator==(const Update&) const = default;
};
struct Commit {
  std::string name;
  std::string text;
  bool operator==(const Commit&) const = default;
};
struct SetSelection {
  std::string name;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const SetSelection&) const = default;
};
// UTF-16 code units around the selection.
struct DeleteSurrounding {
  std::string name;
  std::uint32_t before = 0;
  std::uint32_t after = 0;
  bool operator==(const DeleteSurrounding&) const = default;
};
struct Action {
  std::string name;
  std::uint8_t action = 0;
  bool operator==(const Action&) const = default;
};
struct End {
  std::string name;
  bool operator==(const End&) const = default;
};
}  // namespace text_message

using TextInputMessage = std::variant<text_message::Focus, text_message::Update, text_message::Commit,
                                      text_message::SetSelection, text_message::DeleteSurrounding,
                                      text_message::Action, text_message::End>;

// The field name every message carries.
const std::string& text_message_name(const TextInputMessage& message);

// ---- The errors of the text input paths. ----

// The accessibility export's own check of a request gives the same three kinds with the same texts.
using SemanticInputError = SemanticHostError;

namespace host_input_error {
struct Semantic {
  SemanticInputError error = SemanticInputError::EmptyNodeId;
  bool operator==(const Semantic&) const = default;
};
struct RuntimeView {
  std::string text;
  bool operator==(const RuntimeView&) const = default;
};
struct DestIme {
  std::string text;
  bool operator==(const DestIme&) const = default;
};
}  // namespace host_input_error
using HostInputError = std::variant<host_input_error::Semantic, host_input_error::RuntimeView, host_input_error::DestIme>;
// "semantic input: ...", "Runtime View input: ...", "dest IME: ...".
std::string to_string(const HostInputError& error);

// ---- Host events: what the UI host and the hosted application receive, in logical pixels. ----

inline constexpr std::uint8_t kPointerCancel = 0;
inline constexpr std::uint8_t kPointerPrimaryPress = 1;
inline constexpr std::uint8_t kPointerRelease = 2;
inline constexpr std::uint8_t kPointerMove = 3;
inline constexpr std::uint8_t kPointerSecondaryPress = 4;

inline constexpr std::uint8_t kGamepadConnected = 0;
inline constexpr std::uint8_t kGamepadDisconnected = 1;
inline constexpr std::uint8_t kGamepadButton = 2;
inline constexpr std::uint8_t kGamepadAxis = 3;

inline constexpr std::uint8_t kLifecycleBack = 0;
inline constexpr std::uint8_t kLifecycleSuspended = 1;
inline constexpr std::uint8_t kLifecycleResumed = 2;
inline constexpr std::uint8_t kLifecycleMemoryPressure = 3;

namespace host_event {
// All input in progress is abandoned.
struct Cancel {
  bool operator==(const Cancel&) const = default;
};
struct Key {
  vesk_ui::EditorKey key;
  std::optional<vesk_input::InputKey> physical;
  bool pressed = false;
  bool repeat = false;
  bool operator==(const Key&) const = default;
};
struct Pointer {
  float x = 0.0F;
  float y = 0.0F;
  std::uint8_t phase = kPointerMove;
  bool operator==(const Pointer&) const = default;
};
// Phase 1 begins a tracked touch.
struct Touch {
  std::uint32_t id = 0;
  float x = 0.0F;
  float y = 0.0F;
  std::uint8_t phase = 0;
  bool operator==(const Touch&) const = default;
};
struct Wheel {
  float dx = 0.0F;
  float dy = 0.0F;
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const Wheel&) const = default;
};
struct Gamepad {
  std::uint8_t kind = kGamepadConnected;
  std::uint8_t pressed = 0;
  std::uint16_t code = 0;
  std::uint32_t id = 0;
  float value = 0.0F;
  bool operator==(const Gamepad&) const = default;
};
struct TextMessage {
  TextInputMessage message;
  bool operator==(const TextMessage&) const = default;
};
struct Accessibility {
  AccessibilityActionRequest request;
  bool operator==(const Accessibility&) const = default;
};
struct Lifecycle {
  std::uint8_t kind = kLifecycleBack;
  bool operator==(const Lifecycle&) const = default;
};
}  // namespace host_event

using HostEvent = std::variant<host_event::Cancel, host_event::Key, host_event::Pointer, host_event::Touch,
                               host_event::Wheel, host_event::Gamepad, host_event::TextMessage,
                               host_event::Accessibility, host_event::Lifecycle>;

// ---- The event a Runtime View receives. ----

inline constexpr std::uint8_t kViewPointerMove = 0;
inline constexpr std::uint8_t kViewPointerPress = 1;
inline constexpr std::uint8_t kViewPointerRelease = 2;
inline constexpr std::uint8_t kViewPointerCancel = 3;

namespace view_input {
struct Pointer {
  float x = 0.0F;
  float y = 0.0F;
  std::uint8_t phase = kViewPointerMove;
  bool operator==(const Pointer&) const = default;
};
// `code` is `key_name_hash` of the key name.
struct Key {
  std::uint32_t code = 0;
  bool down = false;
  bool operator==(const Key&) const = default;
};
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
struct TextMessage {
  TextInputMessage message;
  bool operator==(const TextMessage&) const = default;
};
struct Value {
  std::uint64_t value = 0;
  bool operator==(const Value&) const = default;
};
struct Named {
  std::string name;
  std::vector<std::uint8_t> payload;
  bool operator==(const Named&) const = default;
};
}  // namespace view_input

using RuntimeViewInputKind = std::variant<view_input::Pointer, view_input::Key, view_input::Text,
                                          view_input::TextMessage, view_input::Value, view_input::Named>;

struct RuntimeViewInput {
  RuntimeViewInputKind event;
  bool operator==(const RuntimeViewInput&) const = default;
};

// The 32-bit FNV-1a hash of the key name's bytes.
std::uint32_t key_name_hash(std::string_view key_name);

// The Named events the host builds, with their little-endian payloads.
inline constexpr std::string_view kInputCancelledEvent = "input.cancelled";
inline constexpr std::string_view kRawMouseEvent = "desktop.raw_mouse";
inline constexpr std::string_view kGamepadConnectedEvent = "desktop.gamepad_connected";
inline constexpr std::string_view kGamepadDisconnectedEvent = "desktop.gamepad_disconnected";
inline constexpr std::string_view kGamepadButtonEvent = "desktop.gamepad_button";
inline constexpr std::string_view kGamepadAxisEvent = "desktop.gamepad_axis";

// The Named event of an InputCancelled, RawMouse or gamepad record; none for the other kinds.
std::optional<view_input::Named> named_event_of(const WindowInput& record);

// ---- The modality an event implies. ----

using InputModality = vesk_ui::environment_adapt::InputModality;
// Where a modality is passed as a byte, its absence.
inline constexpr std::uint8_t kNoModality = 255;

// Keyboard for a pressed key that is not a modifier; Pointer for presses and wheels; Touch for
// touch phases 1 and 2; Gamepad for a pressed button or an axis beyond 0.2; else none (255).
std::uint8_t input_modality_of(const HostEvent& event);

}  // namespace vesk_app
