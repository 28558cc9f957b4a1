#pragma once
// The alpha fade of a window's show and hide: the running fade record and its arithmetic. The
// per-frame advance and the completion live with the window record (host_window_fade.h), which
// knows what finishing a hide means.
#include <chrono>
#include <functional>
#include <optional>

#include "framework/app/shell/window_queries.h"
#include "framework/app/window_description.h"

namespace vesk_app {

// Two fades closer than this in alpha are the same fade: one f32 step at 1.0.
inline constexpr float kFadeAlphaEpsilon = 1.1920929e-7F;

// Applies a clamped alpha to the window it owns; false when the platform refused it, which ends
// the fade at once.
using AlphaSetter = std::function<bool(float)>;

struct RunningFade {
  std::chrono::nanoseconds duration{0};
  // Set by the fade's first frame tick, so that a fade started long before its first frame still
  // runs its whole length on screen.
  std::optional<std::chrono::steady_clock::time_point> started_at;
  float from_alpha = 0.0F;
  bool fading_in = true;
  AlphaSetter set_alpha;
};

// The window's fade slot: none when no fade runs.
using WindowFadeSlot = std::optional<RunningFade>;

inline float fade_target(bool fading_in) { return fading_in ? 1.0F : 0.0F; }

std::chrono::nanoseconds fade_duration(const WindowFade& fade);

// The alpha the fade prescribes at `now`, in f32: the start alpha before its first tick, the
// target once its duration has passed, and a straight line between.
float current_alpha(const RunningFade& fade, std::chrono::steady_clock::time_point now);

// The starting alpha of a show or hide: where a running fade is now, else fully shown or hidden.
float starting_alpha(const WindowFadeSlot& fade, bool visible, std::chrono::steady_clock::time_point now);

// A setter owning the window: clamps to [0, 1] and sets the opacity.
AlphaSetter window_alpha_setter(NativeWindow window);

// Begins or replaces the fade (the replaced one's target is never applied). Without a native
// window nothing changes. A zero duration, or a start already at the target, applies the target
// at once and leaves no fade running.
void start_fade(WindowFadeSlot& fade, const NativeWindow& window, bool fading_in, std::chrono::nanoseconds duration,
                float from_alpha);

}  // namespace vesk_app
