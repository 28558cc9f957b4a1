#pragma once
// What element handlers receive from the event dispatch and what they answer with. The host's key
// tracking builds the key event; the routing, the press dispatch and the menus all read this one
// record, and every handler answers with the one response record.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/input/input_key.h"
#include "framework/math/vector.h"
#include "framework/ui/text_editor/editor_key.h"

namespace vesk_ui {

enum class KeyPhase : std::uint8_t { Pressed = 0, Repeated = 1, Released = 2 };

// A key event as handlers see it.
struct KeyEvent {
  // The key of the element the event is aimed at: the focused element's, set by the routing, or
  // the row a menu's own dispatch names.
  std::optional<std::string> target;
  // A named key, or the typed text as a Character (Shift shows in it).
  EditorKey key;
  // The input layer's identity of the key, when it has one.
  std::optional<vesk_input::InputKey> input_key;
  KeyModifiers modifiers;
  // The writing direction of the event's target: 1 right to left. The key tracking leaves it 0,
  // as no interface language of this product is written right to left.
  std::uint8_t right_to_left = 0;
  KeyPhase phase = KeyPhase::Pressed;

  // Control, Alt or Meta: the modifiers that turn a keystroke into a command. Shift is not among
  // them, so a capital typed with Shift is still text.
  bool any_modifier() const { return modifiers.control || modifiers.alt || modifiers.meta; }
  template <class K>
  bool is_key() const {
    return std::holds_alternative<K>(key);
  }
  bool is_text(std::string_view typed) const {
    const std::string* text = editor_key_text(key);
    return text != nullptr && *text == typed;
  }
};

// A handler's answer. Handled responses set both flags; type-ahead names the row it matched in
// `target`, the command text of the key routing. A press handler's answer is the activation
// record: `word` is its 16-bit value, and the press dispatch adds the element's two effective
// interaction bytes.
struct HandlerResponse {
  bool handled = false;
  bool stop_propagation = false;
  std::optional<std::string> target;
  std::optional<std::uint8_t> press_a;
  std::optional<std::uint8_t> press_b;
  std::uint16_t word = 0;

  static HandlerResponse handled_response() { return HandlerResponse{true, true, std::nullopt, {}, {}, 0}; }
  static HandlerResponse not_handled() { return HandlerResponse{}; }
  bool operator==(const HandlerResponse&) const = default;
};

// A laid-out rectangle in surface coordinates.
struct ElementRect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  bool operator==(const ElementRect&) const = default;
};
// The laid-out rectangle of the element with a key, or nothing.
using LayoutRectQuery = std::function<std::optional<ElementRect>(std::string_view key)>;

// What a press handler is called with: nothing (a key activated the element), the pointer's
// position, or the element's rectangle.
using PressArgument = std::variant<std::monostate, vesk_math::Vec2, ElementRect>;

// A keyed record the host delivers to the element with that key.
struct KeyedEvent {
  std::string key;
  std::uint32_t kind = 0;
  std::shared_ptr<const void> payload;
};
// The payload of a keyed-data delivery; its type is agreed between the poster and the handler.
using KeyedPayload = std::shared_ptr<const void>;

// The handler types of the element's slots (`ElementHandlers`, type-erased there).
using PressHandler = std::function<HandlerResponse(const PressArgument& argument)>;
// The key slot (bubble phase) and the key-down slot (target phase).
using KeyHandler = std::function<HandlerResponse(const KeyEvent&)>;
using PointerHandler = std::function<HandlerResponse(vesk_math::Vec2 position, std::uint32_t pointer,
                                                     const std::optional<ElementRect>& rect, std::uint64_t value)>;
using KeyedDataHandler = std::function<void(const KeyedPayload& payload)>;
using KeyedEventHandler = std::function<void(const KeyedEvent& event)>;

}  // namespace vesk_ui
