#pragma once
// What element handlers receive from the event dispatch and what they answer with.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk_ui {

// The widget layer's key enumeration.
enum class KeyCode : std::uint8_t {
  ArrowLeft = 0,
  ArrowRight = 1,
  ArrowUp = 2,
  ArrowDown = 3,
  Home = 4,
  End = 5,
  PageUp = 6,
  PageDown = 7,
  Backspace = 8,
  Delete = 9,
  Enter = 10,
  Tab = 11,
  Escape = 12,
};

// A key event as handlers see it: a named key or the typed text. Shift shows in the typed text, so
// the three modifier flags are the ones that turn a keystroke into a command.
struct KeyEvent {
  std::optional<KeyCode> key;
  std::optional<std::string> text;
  bool control = false;
  bool alt = false;
  bool meta = false;
  // The row's key or id the event is aimed at, compared by the handlers.
  std::optional<std::string> target;
  bool right_to_left = false;

  bool any_modifier() const { return control || alt || meta; }
  bool is_key(KeyCode code) const { return key == code; }
  bool is_text(std::string_view typed) const { return text && *text == typed; }
};

// A handler's answer. Handled responses set both flags; type-ahead names the row it matched.
struct HandlerResponse {
  bool handled = false;
  bool stop_propagation = false;
  std::optional<std::string> target;
  // The element's effective press settings, added by the press dispatch.
  std::optional<std::uint8_t> press_a;
  std::optional<std::uint8_t> press_b;

  static HandlerResponse handled_response() { return HandlerResponse{true, true, std::nullopt, {}, {}}; }
  static HandlerResponse not_handled() { return HandlerResponse{}; }
  bool operator==(const HandlerResponse&) const = default;
};

// The press handler an element holds (`ElementHandlers::press`, type-erased there).
using PressHandler = std::function<HandlerResponse()>;
using KeyHandler = std::function<HandlerResponse(const KeyEvent&)>;

}  // namespace vesk_ui
