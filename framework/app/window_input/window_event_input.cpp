/*
 * Sorts one shell window event into input records, a back request and a user-activity flag. The
 * visitor picks a branch by the event's type: key, move, leave, button, touch and focus-loss
 * events go through the producers, which update the window's input state and count their own
 * records, while enter and wheel records are built and counted here from the position that state
 * holds. An event type without a branch leaves an empty batch and both flags false.
 */
#include "framework/app/window_input/window_event_input.h"

#include <limits>
#include <type_traits>
#include <variant>

#include "framework/app/window_input/window_input_producers.h"

namespace vesk_app {

namespace {

// Stops at the largest 64-bit value instead of wrapping to 0. Calling it for a batch that came
// from a producer would count those records twice.
void count_record(WindowInputState& state) {
  if (state.record_count < std::numeric_limits<std::uint64_t>::max()) ++state.record_count;
}

}  // namespace

bool is_back_key(std::string_view logical_key) { return logical_key == "BrowserBack" || logical_key == "GoBack"; }

WindowEventInput window_event_input(WindowInputState& state, const WindowEvent& event) {
  namespace we = window_event;
  WindowEventInput input;
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, we::Keyboard>) {
          input.user_activity = true;
          // A back key is the back request when first pressed; its repeats and its release are
          // part of that request, so they make no key records either.
          if (is_back_key(kind.key.logical_key)) {
            input.back_request = kind.key.pressed && !kind.key.repeat;
          } else {
            input.batch.push_back(state_key(state, kind.key));
          }
        } else if constexpr (std::is_same_v<Kind, we::Ime>) {
          input.user_activity = true;
        } else if constexpr (std::is_same_v<Kind, we::CursorMoved>) {
          input.batch = state_pointer_moved(state, static_cast<float>(kind.x), static_cast<float>(kind.y));
        } else if constexpr (std::is_same_v<Kind, we::CursorEntered>) {
          // This branch reads no position from the event, so after a leave the record carries 0, 0
          // until the next move stores a position.
          count_record(state);
          input.batch.push_back(window_input::PointerEntered{known_pointer_x(state), known_pointer_y(state)});
        } else if constexpr (std::is_same_v<Kind, we::CursorLeft>) {
          input.batch = state_pointer_left(state);
        } else if constexpr (std::is_same_v<Kind, we::MouseWheel>) {
          input.user_activity = true;
          // Line steps become pixels here so that both delta kinds share one unit: 3 lines give 3
          // times kWheelPixelsPerLine.
          const auto [dx, dy] = std::visit(
              [](const auto& delta) -> std::pair<float, float> {
                if constexpr (std::is_same_v<std::decay_t<decltype(delta)>, we::LineDelta>) {
                  return {delta.x * kWheelPixelsPerLine, delta.y * kWheelPixelsPerLine};
                } else {
                  return {static_cast<float>(delta.x), static_cast<float>(delta.y)};
                }
              },
              kind.delta);
          count_record(state);
          input.batch.push_back(window_input::Wheel{dx, dy, known_pointer_x(state), known_pointer_y(state)});
        } else if constexpr (std::is_same_v<Kind, we::MouseInput>) {
          input.user_activity = true;
          if (kind.button == kBackMouseButton) {
            // The release makes neither a request nor a record, so one click asks for back once
            // and the state's held buttons stay as they were.
            input.back_request = kind.pressed;
          } else {
            input.batch = state_button(state, window_button_number(kind.button), kind.pressed);
          }
        } else if constexpr (std::is_same_v<Kind, we::Touch>) {
          input.user_activity = true;
          input.batch = state_touch(state, kind.phase, kind.id, static_cast<float>(kind.x), static_cast<float>(kind.y));
        } else if constexpr (std::is_same_v<Kind, we::Focused>) {
          if (!kind.focused) input.batch = state_focus_lost(state);
        }
      },
      event);
  return input;
}

}  // namespace vesk_app
