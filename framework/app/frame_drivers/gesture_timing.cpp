/*
 * Emits the gesture events that become due through elapsed time, comparing the recogniser's clock
 * with the start of the gesture and with the stored tap. The caller keeps the id of the pointer
 * whose long press has fired, which limits a held pointer to one event.
 */
#include "framework/app/frame_drivers/gesture_timing.h"

#include <string>

namespace vesk_app {

namespace {

// Takes the first long-press recogniser that has not failed. With none left the key is empty, and
// the event is still sent.
std::string long_press_target(const vesk_ui::GestureState& state) {
  for (const vesk_ui::Recognizer& recognizer : state.recognizers) {
    if (recognizer.kind == vesk_ui::RecognizerKind::LongPress && !recognizer.failed) return recognizer.element_key;
  }
  return {};
}

}  // namespace

std::vector<vesk_ui::GestureEvent> fire_due_gestures(vesk_ui::GestureState& state, std::optional<std::uint32_t>& long_press_fired_for) {
  std::vector<vesk_ui::GestureEvent> events;
  // Forgetting the pointer once none is down lets a later press with the same id fire again.
  if (state.pointers.empty()) long_press_fired_for.reset();
  if (state.pointers.size() == 1) {
    const auto& [pointer, track] = *state.pointers.begin();
    const bool fired = long_press_fired_for == pointer;
    if (!fired && state.now - state.gesture_start >= state.long_press_ms) {
      long_press_fired_for = pointer;
      events.push_back(vesk_ui::GestureEvent{long_press_target(state), vesk_ui::GestureEventKind::LongPressStart,
                                             {track.last_x, track.last_y, 0.0F, 0.0F}});
    }
  }
  // Strictly greater, unlike the long press: at exactly `double_tap_ms` the tap still waits.
  if (state.pending_tap && state.now - state.pending_tap->time > state.double_tap_ms) {
    // Copied because the reset destroys the stored tap before the event is built.
    const vesk_ui::PendingTap tap = *state.pending_tap;
    state.pending_tap.reset();
    events.push_back(vesk_ui::GestureEvent{tap.tap_key.value_or(std::string{}), vesk_ui::GestureEventKind::TapEvent,
                                           {tap.x, tap.y, 0.0F, 0.0F}});
  }
  return events;
}

}  // namespace vesk_app
