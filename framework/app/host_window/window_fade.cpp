/*
 * Computes a window's opacity over time and starts the fades that drive it. `start_fade` fills the
 * slot with a record whose clock has not begun; a later tick sets `started_at`, and from then on
 * `current_alpha` moves along the line. Turning a fade around takes `starting_alpha` first, while
 * the slot still holds the old fade, and passes the result on as `from_alpha`.
 */
#include "framework/app/host_window/window_fade.h"

#include <algorithm>
#include <cmath>

namespace vesk_app {

using std::chrono::steady_clock;

std::chrono::nanoseconds fade_duration(const WindowFade& fade) {
  // Durations beyond what the steady clock can count saturate rather than wrap into a negative.
  constexpr auto max_seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max()).count() - 1;
  // The spare second leaves room for the nanoseconds: 9223372035 s plus 999'999'999 ns still fits
  // the 64-bit count.
  const auto seconds = std::min<std::uint64_t>(fade.seconds, static_cast<std::uint64_t>(max_seconds));
  return std::chrono::seconds(seconds) + std::chrono::nanoseconds(std::min<std::uint32_t>(fade.nanoseconds, 999'999'999));
}

float current_alpha(const RunningFade& fade, steady_clock::time_point now) {
  if (!fade.started_at) return fade.from_alpha;
  const auto elapsed = now > *fade.started_at ? now - *fade.started_at : steady_clock::duration::zero();
  const float target = fade_target(fade.fading_in);
  if (fade.duration.count() == 0 || elapsed >= fade.duration) return target;
  const auto seconds_of = [](auto d) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9F;
  };
  const float e = seconds_of(elapsed);
  const float d = seconds_of(fade.duration);
  // A quarter of the way into a fade-in from 0.2: 0.2 + 0.25 * (1.0 - 0.2) = 0.4.
  return fade.from_alpha + (e / d) * (target - fade.from_alpha);
}

float starting_alpha(const WindowFadeSlot& fade, bool visible, steady_clock::time_point now) {
  if (fade) return current_alpha(*fade, now);
  return visible ? 1.0F : 0.0F;
}

AlphaSetter window_alpha_setter(NativeWindow window) {
  return [window = std::move(window)](float alpha) {
    window->set_opacity(std::clamp(alpha, 0.0F, 1.0F));
    return true;
  };
}

void start_fade(WindowFadeSlot& fade, const NativeWindow& window, bool fading_in, std::chrono::nanoseconds duration,
                float from_alpha) {
  if (!window) return;
  // The replaced fade's setter goes first; its target is never applied.
  fade.reset();
  const float target = fade_target(fading_in);
  if (duration.count() == 0 || std::fabs(from_alpha - target) <= kFadeAlphaEpsilon) {
    window->set_opacity(target);
    return;
  }
  // The first tick may come much later, so the window takes the start alpha now instead of keeping
  // its previous opacity until then.
  window->set_opacity(std::clamp(from_alpha, 0.0F, 1.0F));
  fade = RunningFade{duration, std::nullopt, from_alpha, fading_in, window_alpha_setter(window)};
}

}  // namespace vesk_app
