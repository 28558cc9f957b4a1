/*
 * Turns input records into the forms their receivers take: byte payloads for a Runtime View,
 * button numbers, key hashes, error texts and modality bytes. Each function depends on its
 * arguments alone and keeps no state between calls. For payloads, named_event_of picks the event
 * name by the record's kind, a PayloadWriter appends the fields in call order, and named moves the
 * bytes into the result. That order is the payload's whole layout, since no field names or
 * separators are written.
 */
#include "framework/app/window_input/input_records.h"

#include <bit>
#include <cmath>
#include <type_traits>

#include "framework/base/hash.h"

namespace vesk_app {
namespace {

// Little-endian bytes of each field, one after another.
class PayloadWriter {
 public:
  // The size only reserves capacity; the put calls decide the payload's real length.
  explicit PayloadWriter(std::size_t size) { bytes_.reserve(size); }
  template <typename T>
  PayloadWriter& put(T value) {
    // Shifting an unsigned copy keeps sign bits out; a 16-bit 0x0102 is appended as 02 01.
    std::make_unsigned_t<T> bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(bits & 0xFFU));
      if constexpr (sizeof(T) > 1) bits = static_cast<std::make_unsigned_t<T>>(bits >> 8U);
    }
    return *this;
  }
  // Floats pick this overload over the template and go out as their bit pattern, so 1.0F
  // (0x3F800000) becomes 00 00 80 3F.
  PayloadWriter& put(float value) { return put(std::bit_cast<std::uint32_t>(value)); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

view_input::Named named(std::string_view name, PayloadWriter payload) {
  return view_input::Named{std::string(name), payload.take()};
}

}  // namespace

std::uint8_t window_button_number(std::uint32_t device_button) {
  // Comparing before the cast keeps large numbers from wrapping: 300 gives 255, not 44.
  return device_button < kButtonOther ? static_cast<std::uint8_t>(device_button) : kButtonOther;
}

const std::string& text_message_name(const TextInputMessage& message) {
  // The spelled-out return type keeps this a reference into the message; a deduced one would copy
  // the name and leave the caller a dangling reference. The result lives no longer than the
  // message.
  return std::visit([](const auto& kind) -> const std::string& { return kind.name; }, message);
}

std::string to_string(const HostInputError& error) {
  struct Text {
    std::string operator()(const host_input_error::Semantic& e) const {
      return "semantic input: " + to_string(e.error);
    }
    std::string operator()(const host_input_error::RuntimeView& e) const { return "Runtime View input: " + e.text; }
    std::string operator()(const host_input_error::DestIme& e) const { return "dest IME: " + e.text; }
  };
  return std::visit(Text{}, error);
}

std::uint32_t key_name_hash(std::string_view key_name) { return vesk::fnv1a_32(key_name); }

std::optional<view_input::Named> named_event_of(const WindowInput& record) {
  if (std::holds_alternative<window_input::InputCancelled>(record)) return named(kInputCancelledEvent, PayloadWriter(0));
  if (const auto* raw = std::get_if<window_input::RawMouse>(&record)) {
    // put returns an lvalue reference, so std::move is needed to avoid copying the buffer.
    return named(kRawMouseEvent, std::move(PayloadWriter(8).put(raw->dx).put(raw->dy)));
  }
  if (const auto* pad = std::get_if<window_input::GamepadConnected>(&record)) {
    return named(kGamepadConnectedEvent, std::move(PayloadWriter(4).put(pad->id)));
  }
  if (const auto* pad = std::get_if<window_input::GamepadDisconnected>(&record)) {
    return named(kGamepadDisconnectedEvent, std::move(PayloadWriter(4).put(pad->id)));
  }
  if (const auto* pad = std::get_if<window_input::GamepadButton>(&record)) {
    // Seven bytes: four of id, two of button, one of pressed as 1 or 0.
    return named(kGamepadButtonEvent, std::move(PayloadWriter(7).put(pad->id).put(pad->button).put(
                                          static_cast<std::uint8_t>(pad->pressed ? 1 : 0))));
  }
  if (const auto* pad = std::get_if<window_input::GamepadAxis>(&record)) {
    return named(kGamepadAxisEvent, std::move(PayloadWriter(10).put(pad->id).put(pad->axis).put(pad->value)));
  }
  return std::nullopt;
}

std::uint8_t input_modality_of(const HostEvent& event) {
  const auto byte = [](InputModality modality) { return static_cast<std::uint8_t>(modality); };
  if (const auto* key = std::get_if<host_event::Key>(&event)) {
    if (!key->pressed || std::holds_alternative<vesk_ui::editor_key::Modifier>(key->key)) return kNoModality;
    return byte(InputModality::Keyboard);
  }
  if (const auto* pointer = std::get_if<host_event::Pointer>(&event)) {
    const bool press = pointer->phase == kPointerPrimaryPress || pointer->phase == kPointerSecondaryPress;
    return press ? byte(InputModality::Pointer) : kNoModality;
  }
  if (const auto* touch = std::get_if<host_event::Touch>(&event)) {
    return touch->phase == 1 || touch->phase == 2 ? byte(InputModality::Touch) : kNoModality;
  }
  if (std::holds_alternative<host_event::Wheel>(event)) return byte(InputModality::Pointer);
  if (const auto* pad = std::get_if<host_event::Gamepad>(&event)) {
    const bool pressed_button = pad->kind == kGamepadButton && pad->pressed != 0;
    // Either direction counts and the bound is exclusive: -0.5 gives Gamepad, exactly 0.2F gives
    // none, as does NaN.
    const bool moved_axis = pad->kind == kGamepadAxis && std::fabs(pad->value) > 0.2F;
    return pressed_button || moved_axis ? byte(InputModality::Gamepad) : kNoModality;
  }
  return kNoModality;
}

}  // namespace vesk_app
