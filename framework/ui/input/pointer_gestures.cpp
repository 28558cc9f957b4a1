/*
 * Runs one gesture at a time over a surface's pointers. The first pointer down collects candidate
 * recognisers from the target up to the root, and movement, time or a second pointer then fails
 * some of them or makes one active. Each step gathers its events in a local list and hands it to
 * dispatch_gesture_events, which settles the press before it calls handlers. A tap that might
 * become a double tap is withheld in pending_tap until a later press or tick decides it. All state
 * lives in SurfaceInteraction, so the calls for one surface must arrive in order.
 */
#include "framework/ui/input/pointer_gestures.h"

#include <cmath>
#include <string>
#include <vector>

#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/gesture/press_tracking.h"
#include "framework/ui/input/key_routing.h"
#include "framework/ui/input/tree_utilities.h"

namespace vesk_ui {
namespace {

using Events = std::vector<GestureEvent>;

bool is_pan(RecognizerKind kind) {
  return kind == RecognizerKind::Pan || kind == RecognizerKind::PanX || kind == RecognizerKind::PanY;
}

// Finds the lowest index whose recogniser has not failed and matches. As the list runs from the
// target outwards, the innermost element wins.
template <class Match>
std::optional<std::size_t> first_open(const GestureState& state, const Match& match) {
  for (std::size_t i = 0; i < state.recognizers.size(); ++i) {
    if (!state.recognizers[i].failed && match(state.recognizers[i].kind)) return i;
  }
  return std::nullopt;
}
std::optional<std::size_t> first_open_kind(const GestureState& state, RecognizerKind kind) {
  return first_open(state, [kind](RecognizerKind k) { return k == kind; });
}

// Nothing here clears a failed mark again; it lasts until the next first pointer replaces the
// list.
template <class Match>
void fail_open(GestureState& state, const Match& match) {
  for (Recognizer& recognizer : state.recognizers) {
    if (!recognizer.failed && match(recognizer.kind)) recognizer.failed = true;
  }
}

// The index is checked as well as the flag, so a shortened list gives null. The result points into
// recognizers and must be used before end_recognizers clears them.
const Recognizer* active_recognizer(const GestureState& state) {
  if (!state.active || state.active_index >= state.recognizers.size()) return nullptr;
  return &state.recognizers[state.active_index];
}

void emit(Events& events, const std::string& key, GestureEventKind kind, std::array<float, 4> payload = {}) {
  events.push_back(GestureEvent{key, kind, payload});
}

// The recognisers of the elements from the target up to the root, inner elements first. An element
// with a press handler and no gesture handler of its own is tapped: without that, a pointer could
// never press a button, a switch or a menu row, which install only their press handler.
std::vector<Recognizer> collect_recognizers(std::span<const Element* const> path) {
  std::vector<Recognizer> recognizers;
  // The path runs from root to target, so it is walked backwards. For a root with a press handler,
  // a row with a Pan handler and a bare label, the result is the row's Pan, then the root's Tap.
  for (auto element = path.rbegin(); element != path.rend(); ++element) {
    const auto* handler = static_cast<const GestureHandler*>((*element)->handlers().gesture.get());
    if (handler == nullptr) {
      // The implied tap is added only without a gesture handler. An element with both handlers
      // must list Tap among its own kinds to be pressed.
      if ((*element)->handlers().press) {
        recognizers.push_back(Recognizer{std::string((*element)->name_text()), false, RecognizerKind::Tap});
      }
      continue;
    }
    for (const RecognizerKind kind : handler->kinds) {
      recognizers.push_back(Recognizer{std::string((*element)->name_text()), false, kind});
    }
  }
  return recognizers;
}

// Decides what becomes of a withheld tap when a new gesture starts. Either this press is its
// second half and the pending tap stays, or the tap is sent now as a single one, at the position
// where it happened.
void settle_pending_tap(GestureState& state, float x, float y, Events& events) {
  if (!state.pending_tap) return;
  const PendingTap& pending = *state.pending_tap;
  const bool second = std::ranges::any_of(state.recognizers, [&pending](const Recognizer& recognizer) {
    return recognizer.kind == RecognizerKind::DoubleTap && recognizer.element_key == pending.double_tap_key;
  });
  // Being near is not enough: the new press must also offer a DoubleTap on the same element. A
  // distance equal to the limit still counts.
  if (second && std::hypot(x - pending.x, y - pending.y) <= state.double_tap_distance) {
    state.second_tap = true;
    // With its Tap recognisers failed, the second release can end only as a double tap and not as
    // another single one.
    for (Recognizer& recognizer : state.recognizers) {
      if (recognizer.kind == RecognizerKind::Tap) recognizer.failed = true;
    }
    return;
  }
  if (pending.tap_key) emit(events, *pending.tap_key, GestureEventKind::TapEvent, {pending.x, pending.y});
  state.pending_tap.reset();
}

bool pointer_down(SurfaceInteraction& state, const Element& tree, std::uint32_t pointer,
                  std::optional<std::string_view> target, float x, float y, const LayoutRectQuery& rects) {
  GestureState& gesture = state.gesture;
  // The focus ring is hidden on each pointer down, even when the press hits nothing that listens.
  state.focus.focus_visible = false;
  notify_focus_visible(tree, state.focus.focused, false);
  drop_stale_gesture_state(gesture, &tree);

  std::optional<std::vector<const Element*>> path;
  if (target) path = element_path_to_key(tree, *target);
  std::vector<Recognizer> recognizers = path ? collect_recognizers(*path) : std::vector<Recognizer>{};
  const bool first_pointer = gesture.pointers.empty();
  // A first pointer that finds no recogniser is not tracked, so its later moves give no events. A
  // further pointer is tracked whatever lies beneath it, since it may complete a pinch, but its
  // own recognisers are discarded.
  if (recognizers.empty() && first_pointer) return false;

  Events events;
  if (first_pointer) {
    gesture.recognizers = std::move(recognizers);
    gesture.active = false;
    gesture.pinch_started = false;
    gesture.second_tap = false;
    gesture.gesture_start = gesture.now;
    settle_pending_tap(gesture, x, y, events);
  }
  PointerTrack track;
  track.samples.push_back(PointerSample{gesture.now, x, y});
  track.start_x = track.last_x = x;
  track.start_y = track.last_y = y;
  gesture.pointers.insert_or_assign(pointer, std::move(track));

  // The test is for exactly two, so a third pointer does not restart the pinch or move its
  // baseline.
  if (gesture.pointers.size() == 2) {
    // This comparison relies on the declaration order of RecognizerKind: every kind placed before
    // Pan fails here. Reordering the enum changes the behaviour.
    fail_open(gesture, [](RecognizerKind kind) { return kind < RecognizerKind::Pan; });
    if (const std::optional<std::size_t> pinch = first_open_kind(gesture, RecognizerKind::Pinch)) {
      activate_recognizer(gesture, *pinch);
      // This distance is the baseline for later scales. Pointers 100 apart at the start and 150
      // apart later report 1.5.
      gesture.initial_distance = pinch_distance(gesture);
      gesture.pinch_started = true;
      const auto [cx, cy] = pointer_centroid(gesture);
      emit(events, gesture.recognizers[*pinch].element_key, GestureEventKind::PinchStart, {cx, cy});
    }
  }
  dispatch_gesture_events(state, tree, events, rects);
  // The new press is captured only after dispatch. A withheld tap sent by settle_pending_tap has
  // to meet the older press it belongs to; captured earlier, the new press would take that one's
  // place, or be dropped by a PinchStart.
  if (first_pointer && path) gesture.press = capture_press(*path, pointer);
  return true;
}

// Records the position and advances the gesture; the events it gives are returned, not sent.
Events pointer_moved(GestureState& gesture, std::uint32_t pointer, float x, float y) {
  Events events;
  const auto found = gesture.pointers.find(pointer);
  if (found == gesture.pointers.end()) return events;
  PointerTrack& track = found->second;
  // An unchanged position adds no sample and no event. pointer_up depends on this when it replays
  // the release position through here.
  if (track.last_x == x && track.last_y == y) return events;
  const float step_x = x - track.last_x;
  const float step_y = y - track.last_y;
  track.last_x = x;
  track.last_y = y;
  track.samples.push_back(PointerSample{gesture.now, x, y});
  // The oldest sample goes first, so the history used for the release velocity stays bounded and
  // recent.
  if (track.samples.size() > kPointerSampleLimit) track.samples.pop_front();

  // Once a recogniser is active it alone receives movement, and the slop test below no longer
  // applies. Pan deltas are steps since the previous move, with the locked axis reported as zero.
  if (const Recognizer* active = active_recognizer(gesture)) {
    switch (active->kind) {
      case RecognizerKind::Pan: emit(events, active->element_key, GestureEventKind::PanUpdate, {x, y, step_x, step_y}); break;
      case RecognizerKind::PanX: emit(events, active->element_key, GestureEventKind::PanUpdate, {x, y, step_x, 0.0f}); break;
      case RecognizerKind::PanY: emit(events, active->element_key, GestureEventKind::PanUpdate, {x, y, 0.0f, step_y}); break;
      case RecognizerKind::Pinch:
        if (gesture.pointers.size() > 1) {
          const float initial = gesture.pinch_started ? gesture.initial_distance : 1.0f;
          const auto [cx, cy] = pointer_centroid(gesture);
          emit(events, active->element_key, GestureEventKind::PinchUpdate, {pinch_distance(gesture) / initial, cx, cy});
        }
        break;
      default: break;
    }
    return events;
  }

  const float dx = x - track.start_x;
  const float dy = y - track.start_y;
  // Travel is measured from the start point, not summed along the path, and a distance equal to
  // the slop still counts as holding still.
  if (std::hypot(dx, dy) <= gesture.slop) return events;
  fail_open(gesture, [](RecognizerKind kind) { return kind < RecognizerKind::Pan; });
  // A second press that turns into a drag also discards the withheld first tap, so no late single
  // tap follows.
  gesture.pending_tap.reset();
  for (Recognizer& recognizer : gesture.recognizers) {
    if (recognizer.failed) continue;
    // The larger axis decides, and a tie goes to PanX. A movement of (10, 10) fails PanY, while
    // (3, 10) fails PanX.
    if (recognizer.kind == RecognizerKind::PanX && std::abs(dy) > std::abs(dx)) recognizer.failed = true;
    if (recognizer.kind == RecognizerKind::PanY && std::abs(dy) <= std::abs(dx)) recognizer.failed = true;
  }
  if (const std::optional<std::size_t> pan = first_open(gesture, is_pan)) {
    activate_recognizer(gesture, *pan);
    const Recognizer& recognizer = gesture.recognizers[*pan];
    emit(events, recognizer.element_key, GestureEventKind::PanStart, {track.start_x, track.start_y});
    // The first update carries the whole distance from the start, so that the deltas add up to the
    // full travel. With a slop of 8, moving from 0 to 5 is silent, moving to 12 sends PanStart at
    // 0 and an update of 12, and moving on to 15 sends 3.
    const float update_dx = recognizer.kind == RecognizerKind::PanY ? 0.0f : dx;
    const float update_dy = recognizer.kind == RecognizerKind::PanX ? 0.0f : dy;
    emit(events, recognizer.element_key, GestureEventKind::PanUpdate, {x, y, update_dx, update_dy});
  }
  return events;
}

void end_recognizers(GestureState& gesture) {
  gesture.recognizers.clear();
  gesture.active = false;
}

// The press survives its release only over its own element's rectangle.
void settle_press_on_release(GestureState& gesture, const Element& tree, std::uint32_t pointer,
                             std::optional<std::string_view> target, float x, float y, const LayoutRectQuery& rects) {
  if (!gesture.press) return;
  const PressState& press = *gesture.press;
  bool survives = false;
  // The press needs the same pointer, a target inside the pressed element's subtree and a path
  // that is still valid.
  if (press.pointer == pointer && target && press_still_valid(press, tree)) {
    const Element* pressed = find_element_by_key(tree, press.path_keys.back());
    if (pressed != nullptr && element_path_to_key(*pressed, *target)) {
      // Without a known rectangle the press is dropped. The edges are half open: from x0 = 10 to
      // x1 = 90, a release at 10 counts and one at 90 does not.
      const std::optional<ElementRect> rect = rects ? rects(press.path_keys.back()) : std::nullopt;
      survives = rect && rect->x0 <= x && x < rect->x1 && rect->y0 <= y && y < rect->y1;
    }
  }
  if (!survives) gesture.press.reset();
}

bool pointer_up(SurfaceInteraction& state, const Element& tree, std::uint32_t pointer,
                std::optional<std::string_view> target, float x, float y, const LayoutRectQuery& rects) {
  GestureState& gesture = state.gesture;
  // Runs before any event is dispatched, so that a tap ending outside the element finds no press
  // to activate. It also precedes the check for untracked pointers, so the release of a different
  // pointer drops the press too.
  settle_press_on_release(gesture, tree, pointer, target, x, y, rects);
  if (!gesture.pointers.contains(pointer)) return false;
  // The release position may itself cross the slop and start a pan, so it is processed as a move
  // before the outcome is chosen.
  Events events = pointer_moved(gesture, pointer, x, y);
  // The velocity is read after the last sample is added and before the track is erased.
  const auto [vx, vy] = release_velocity(gesture.pointers.at(pointer));
  gesture.pointers.erase(pointer);

  const Recognizer* active = active_recognizer(gesture);
  // With pointers still down, only a pinch ends. A pan continues with those that remain, and its
  // PanEnd comes from the last one released.
  if (!gesture.pointers.empty()) {
    if (active != nullptr && active->kind == RecognizerKind::Pinch) {
      emit(events, active->element_key, GestureEventKind::PinchEnd);
      end_recognizers(gesture);
    }
  } else if (active != nullptr) {
    switch (active->kind) {
      case RecognizerKind::Pan: emit(events, active->element_key, GestureEventKind::PanEnd, {vx, vy}); break;
      case RecognizerKind::PanX: emit(events, active->element_key, GestureEventKind::PanEnd, {vx, 0.0f}); break;
      case RecognizerKind::PanY: emit(events, active->element_key, GestureEventKind::PanEnd, {0.0f, vy}); break;
      case RecognizerKind::LongPress: emit(events, active->element_key, GestureEventKind::LongPressEnd, {x, y}); break;
      case RecognizerKind::Pinch: emit(events, active->element_key, GestureEventKind::PinchEnd); break;
      default: break;
    }
    end_recognizers(gesture);
  } else {
    const std::optional<std::size_t> double_tap = first_open_kind(gesture, RecognizerKind::DoubleTap);
    if (gesture.second_tap) {
      if (double_tap) emit(events, gesture.recognizers[*double_tap].element_key, GestureEventKind::DoubleTapEvent, {x, y});
      gesture.second_tap = false;
      gesture.pending_tap.reset();
    } else {
      const std::optional<std::size_t> tap = first_open_kind(gesture, RecognizerKind::Tap);
      // An open DoubleTap delays the single tap. The key of the Tap recogniser, which may belong
      // to another element, is stored with it; without one, the wait can run out with no event.
      if (double_tap) {
        std::optional<std::string> tap_key;
        if (tap) tap_key = gesture.recognizers[*tap].element_key;
        gesture.pending_tap = PendingTap{gesture.recognizers[*double_tap].element_key, std::move(tap_key), x, y, gesture.now};
      } else if (tap) {
        emit(events, gesture.recognizers[*tap].element_key, GestureEventKind::TapEvent, {x, y});
      }
    }
    end_recognizers(gesture);
  }
  return dispatch_gesture_events(state, tree, events, rects);
}

// Takes no pointer id, because a cancel ends every tracked pointer. An active pan receives a
// PanEnd with zero velocity, so its handler sees the drag finish without a fling.
bool pointer_cancel(SurfaceInteraction& state, const Element& tree, const LayoutRectQuery& rects) {
  GestureState& gesture = state.gesture;
  gesture.press.reset();
  Events events;
  if (const Recognizer* active = active_recognizer(gesture); active != nullptr && is_pan(active->kind)) {
    emit(events, active->element_key, GestureEventKind::PanEnd, {0.0f, 0.0f});
  }
  end_recognizers(gesture);
  gesture.pointers.clear();
  gesture.pending_tap.reset();
  gesture.second_tap = false;
  return dispatch_gesture_events(state, tree, events, rects);
}

}  // namespace

bool process_pointer_gestures(SurfaceInteraction& state, const Element& tree, std::uint32_t pointer,
                              PointerEventKind kind, std::optional<std::string_view> target, float x, float y,
                              const LayoutRectQuery& rects) {
  switch (kind) {
    case PointerEventKind::Down: return pointer_down(state, tree, pointer, target, x, y, rects);
    // The target is not passed on: movement belongs to the recognisers collected at pointer down,
    // even once the pointer has left their elements.
    case PointerEventKind::Move: {
      const Events events = pointer_moved(state.gesture, pointer, x, y);
      return dispatch_gesture_events(state, tree, events, rects);
    }
    case PointerEventKind::Up: return pointer_up(state, tree, pointer, target, x, y, rects);
    case PointerEventKind::Cancel: return pointer_cancel(state, tree, rects);
  }
  return false;
}

bool gesture_tick(SurfaceInteraction& state, const Element& tree, double dt_seconds, const LayoutRectQuery& rects) {
  GestureState& gesture = state.gesture;
  // The clock is in milliseconds, so 0.016 seconds adds 16. A zero or negative step leaves it
  // unchanged and it never runs backwards.
  if (dt_seconds > 0.0) gesture.now += 1000.0 * dt_seconds;
  Events events;
  // Time counts from the first pointer down, and only a single pointer with nothing active
  // qualifies. Taps fail at this point even if no element listens for a long press, so a press
  // held this long no longer activates a button.
  if (!gesture.active && gesture.pointers.size() == 1 && gesture.now - gesture.gesture_start >= gesture.long_press_ms) {
    fail_open(gesture, [](RecognizerKind kind) { return kind == RecognizerKind::Tap || kind == RecognizerKind::DoubleTap; });
    if (const std::optional<std::size_t> long_press = first_open_kind(gesture, RecognizerKind::LongPress)) {
      activate_recognizer(gesture, *long_press);
      const PointerTrack& track = gesture.pointers.begin()->second;
      emit(events, gesture.recognizers[*long_press].element_key, GestureEventKind::LongPressStart,
           {track.last_x, track.last_y});
    }
  }
  // The second_tap check keeps the withheld tap from being sent while the second press is still
  // down. At exactly double_tap_ms the tap is still waiting.
  if (gesture.pending_tap && !gesture.second_tap && gesture.now - gesture.pending_tap->time > gesture.double_tap_ms) {
    const PendingTap pending = std::move(*gesture.pending_tap);
    gesture.pending_tap.reset();
    if (pending.tap_key) emit(events, *pending.tap_key, GestureEventKind::TapEvent, {pending.x, pending.y});
  }
  drop_stale_gesture_state(gesture, &tree);
  return dispatch_gesture_events(state, tree, events, rects);
}

bool dispatch_gesture_events(SurfaceInteraction& state, const Element& tree, std::span<const GestureEvent> events,
                             const LayoutRectQuery& rects) {
  GestureState& gesture = state.gesture;
  bool handled = false;
  // The press is settled for the whole batch before any gesture callback runs.
  for (const GestureEvent& event : events) {
    if (event.kind != GestureEventKind::TapEvent) {
      gesture.press.reset();
      continue;
    }
    // A tap on an element other than the pressed one leaves the press in place instead of dropping
    // it.
    if (!gesture.press || event.element_key != gesture.press->path_keys.back() ||
        !press_still_valid(*gesture.press, tree)) {
      continue;
    }
    // Moved out and cleared before the handler is called, so one press activates at most once,
    // even if the batch holds a second tap.
    const PressState press = std::move(*gesture.press);
    gesture.press.reset();
    const Element* pressed = find_element_by_key(tree, press.path_keys.back());
    const std::optional<ElementRect> rect = rects ? rects(press.path_keys.back()) : std::nullopt;
    const PressArgument argument = rect ? PressArgument{*rect} : PressArgument{};
    if (std::optional<HandlerResponse> record = activate_element(*pressed, argument)) {
      gesture.pending_activation = PressActivation{press.path_keys, std::move(*record)};
      handled = true;
    }
  }
  // Events whose element has left the tree are skipped. A tap recognised only for a press handler
  // also stops here, as its element has no gesture handler.
  for (const GestureEvent& event : events) {
    const Element* element = find_element_by_key(tree, event.element_key);
    if (element == nullptr) continue;
    const auto* handler = static_cast<const GestureHandler*>(element->handlers().gesture.get());
    if (handler == nullptr || !handler->callback) continue;
    // The callback gets an empty default rectangle when the layout does not know the key.
    const ElementRect rect = (rects ? rects(event.element_key) : std::nullopt).value_or(ElementRect{});
    (*handler->callback)(event, rect, state.environment);
    handled = true;
  }
  return handled;
}

}  // namespace vesk_ui
