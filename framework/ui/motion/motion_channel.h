#pragma once
// One animated number: idle, or running a tween or a spring toward its target. The animator keeps
// six per node for the visual values and two for the slide between layout positions.
#include <array>
#include <cstddef>
#include <variant>

#include "framework/ui/motion/tween.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

struct MotionChannel {
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  std::variant<Idle, Tween, SpringFollower> kind;
  float current = 0.0f;
  float target = 0.0f;

  // A channel at rest on `value`.
  static MotionChannel at(float value) { return MotionChannel{Idle{}, value, value}; }
  bool idle() const { return std::holds_alternative<Idle>(kind); }
  // Starts moving from the current value toward `target` with `motion`: a tween from the current
  // value; a spring from the current value, keeping the velocity of a spring already running and
  // at rest otherwise; snap lands on the target at once and leaves the channel idle.
  void retarget(float new_target, const MotionSpec& motion, const theme::ThemeFields& theme);
  // Lands on the target and stops.
  void finish();
  // Advances by dt seconds; a finished tween or a settled spring leaves the channel idle on its
  // target.
  void step(float dt);
  bool operator==(const MotionChannel&) const = default;
};

// The six visual values, always in this order.
enum class VisualChannel : std::size_t { Opacity, Rotation, Scale, TranslateX, TranslateY, Reveal };
inline constexpr std::size_t kVisualChannelCount = 6;
using VisualValues = std::array<float, kVisualChannelCount>;
using VisualChannels = std::array<MotionChannel, kVisualChannelCount>;

constexpr std::size_t channel_index(VisualChannel channel) { return static_cast<std::size_t>(channel); }

VisualValues current_values(const VisualChannels& channels);
bool all_idle(const VisualChannels& channels);

}  // namespace vesk_ui
