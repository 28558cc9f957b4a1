#pragma once
// The gesture recogniser's state for one surface: the candidate recognisers of the gesture under
// way, the pointers that are down with their recent samples, a finished tap waiting for a second
// one, and the press that activates its element when a tap ends inside it. Time is the state's own
// clock (`now`, in milliseconds), advanced only by the per-frame tick.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/input/key_routing.h"

namespace vesk_ui {

enum class RecognizerKind : std::uint8_t { Tap = 0, DoubleTap = 1, LongPress = 2, Pan = 3, PanX = 4, PanY = 5, Pinch = 6 };

struct Recognizer {
  std::string element_key;
  bool failed = false;
  RecognizerKind kind = RecognizerKind::Tap;
  bool operator==(const Recognizer&) const = default;
};

enum class GestureEventKind : std::uint32_t {
  TapEvent = 0,
  DoubleTapEvent = 1,
  LongPressStart = 2,
  LongPressEnd = 3,
  PanStart = 4,
  PanUpdate = 5,
  PanEnd = 6,
  PinchStart = 7,
  PinchUpdate = 8,
  PinchEnd = 9,
};

// The payload by kind: taps and long presses (x, y); PanStart the down point; PanUpdate (x, y, dx,
// dy); PanEnd (vx, vy) in points per second; PinchStart the centroid; PinchUpdate (scale, centroid
// x, centroid y); PinchEnd nothing (zeros).
struct GestureEvent {
  std::string element_key;
  GestureEventKind kind = GestureEventKind::TapEvent;
  std::array<float, 4> payload{};
  bool operator==(const GestureEvent&) const = default;
};

// What an element's gesture slot holds: the recognisers it asks for, in priority order, and the
// callback that hears its events with its laid-out rectangle (zeros when it has none) and the
// host's input environment byte.
using GestureCallback = std::function<void(const GestureEvent& event, const ElementRect& rect, std::uint8_t environment)>;
struct GestureHandler {
  std::vector<RecognizerKind> kinds;
  std::shared_ptr<const GestureCallback> callback;
};

struct PointerSample {
  double time = 0.0;
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const PointerSample&) const = default;
};

inline constexpr std::size_t kPointerSampleLimit = 8;

struct PointerTrack {
  // Oldest first, at most kPointerSampleLimit.
  std::deque<PointerSample> samples;
  float start_x = 0.0f;
  float start_y = 0.0f;
  float last_x = 0.0f;
  float last_y = 0.0f;
};

struct PendingTap {
  std::string double_tap_key;
  std::optional<std::string> tap_key;
  float x = 0.0f;
  float y = 0.0f;
  double time = 0.0;
  bool operator==(const PendingTap&) const = default;
};

struct PressState {
  std::uint32_t pointer = 0;
  // From the root to the pressed element.
  std::vector<std::string> path_keys;
  std::uint8_t role = 0;
  // The address of the press handler's shared closure.
  const void* handler = nullptr;
  // The scope pair of the nearest element on the path, from the pressed element up, that has one.
  std::optional<ScopePair> identity;
  bool operator==(const PressState&) const = default;
};

// An activation by a tap, taken by the host: the keys from the root to the element and the
// record its press handler returned.
using PressActivation = key_route::Activated;

struct GestureState {
  bool active = false;
  std::size_t active_index = 0;
  std::vector<Recognizer> recognizers;
  std::optional<PendingTap> pending_tap;
  bool pinch_started = false;
  float initial_distance = 0.0f;
  double long_press_ms = 500.0;
  double double_tap_ms = 300.0;
  float slop = 8.0f;
  float double_tap_distance = 24.0f;
  double now = 0.0;
  std::map<std::uint32_t, PointerTrack> pointers;
  double gesture_start = 0.0;
  bool second_tap = false;
  std::optional<PressState> press;
  std::optional<PressActivation> pending_activation;
};

// The distance between the first two pointers (by id), at least 1; 0 with fewer than two down.
float pinch_distance(const GestureState& state);
// The mean of the pointers' last positions; (0, 0) with none down.
std::pair<float, float> pointer_centroid(const GestureState& state);
// The recogniser at `index` takes over the gesture: every other one fails and a pending tap goes.
void activate_recognizer(GestureState& state, std::size_t index);
// Points per second over the samples of the last 100 ms before the newest; (0, 0) without a span.
std::pair<float, float> release_velocity(const PointerTrack& track);

}  // namespace vesk_ui
