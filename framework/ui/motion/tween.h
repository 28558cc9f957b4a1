#pragma once
// A value running from one number to another over a duration with a curve, a spring chasing a
// moving target, and the motion spec that says which of the two (or neither) moves a property.
// The layout animator, screen transitions and keyframes all step these same pieces.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "framework/ui/motion/ease.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

// The style's own timing records under the names the motion code uses.
using DurationSpec = MotionDuration;
using CurveSpec = EasingValue;

enum class TweenRepeat : std::uint8_t { Once = 0, Loop = 1, Alternate = 2 };

struct Tween {
  MotionCurve curve;
  float from = 0.0f;
  float to = 0.0f;
  float duration = 0.0f;  // seconds
  float elapsed = 0.0f;   // seconds
  std::uint32_t cycles = 0;  // saturating
  bool done = false;
  TweenRepeat repeat = TweenRepeat::Once;

  // Advances by dt seconds (a negative dt counts as 0) and gives the value.
  float step(float dt);
  // The value now, without advancing.
  float value() const;
  bool operator==(const Tween&) const = default;
};

// A value chasing `target` with a damped spring; when bounded, the value stays within min..max.
struct SpringFollower {
  bool bounded = false;
  float min = 0.0f;
  float max = 0.0f;
  float value = 0.0f;
  float velocity = 0.0f;
  float target = 0.0f;
  SpringParams params;

  // Advances by dt seconds and gives the value; within 0.002 of the target and slower than 0.02
  // per second it lands exactly on the target, so a settled follower stops changing.
  float step(float dt);
  bool operator==(const SpringFollower&) const = default;
};

// How one animated property moves toward a new target: a tween with a timing, a spring, or at once.
struct MotionSpec {
  struct Spring {
    SpringParams params;
    bool operator==(const Spring&) const = default;
  };
  struct Snap {
    bool operator==(const Snap&) const = default;
  };
  std::variant<StateMotion, Spring, Snap> value;
  bool operator==(const MotionSpec&) const = default;
};

// Byte forms, little-endian. A curve is its kind byte, a second byte (the family, the step position,
// or the token of a curve token, whose kind byte is 255), then four f32 (a step count as u32). A
// duration is its tag byte (0 token, 1 milliseconds), the token byte and the u32 value. A timing is
// its duration then its curve; an absent timing has 2 in the duration's tag byte. A motion spec's
// first byte is the tag: 0 or 1 a tween (the timing's own duration tag), 2 a spring followed by
// stiffness, damping and mass, 255 snap.
inline constexpr std::size_t kCurveSpecBytes = 18;
inline constexpr std::size_t kDurationSpecBytes = 6;
inline constexpr std::size_t kStateMotionBytes = kDurationSpecBytes + kCurveSpecBytes;
inline constexpr std::uint8_t kCurveTokenKind = 255;
inline constexpr std::uint8_t kAbsentMotionTag = 2;
inline constexpr std::uint8_t kSpringSpecTag = 2;
inline constexpr std::uint8_t kSnapSpecTag = 255;

std::array<std::uint8_t, kCurveSpecBytes> curve_spec_bytes(const CurveSpec& curve);
std::optional<CurveSpec> curve_spec_from_bytes(std::span<const std::uint8_t, kCurveSpecBytes> bytes);
std::array<std::uint8_t, kStateMotionBytes> state_motion_bytes(const std::optional<StateMotion>& motion);
// Nothing for an absent timing and for bytes no timing writes (an unknown tag, kind or enum byte).
std::optional<StateMotion> state_motion_from_bytes(std::span<const std::uint8_t, kStateMotionBytes> bytes);
std::array<std::uint8_t, kStateMotionBytes> motion_spec_bytes(const MotionSpec& spec);
std::optional<MotionSpec> motion_spec_from_bytes(std::span<const std::uint8_t, kStateMotionBytes> bytes);

// A tween from the current value to the target with the timing resolved against the theme: the
// milliseconds as seconds, already done when the duration is 0.
Tween start_tween(const StateMotion& motion, const theme::ThemeFields& theme, float from, float to);

}  // namespace vesk_ui
