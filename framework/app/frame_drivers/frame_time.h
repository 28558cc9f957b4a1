#pragma once
// The per-frame timing a window's UI runs on: the frame interval turned into fixed simulation
// steps with an interpolation alpha, the rate-settings change check, and the smooth scroll of the
// document toward its target. Pure arithmetic, so the frame update stays a sequence of calls.
#include <cstdint>

#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/base/type_identity.h"

namespace vesk_time {

// Inserted into every hosted world each frame, replacing the previous one.
struct FrameTime {
  std::uint64_t frame = 0;         // the frame counter before this frame
  double fixed_step = 0.0;         // seconds
  double interval = 0.0;           // seconds, clamped, not scaled
  double alpha = 0.0;              // in [0, kLargestAlpha]
  float time_scale = 1.0F;
  std::uint32_t steps = 0;         // simulation steps to run this frame
  bool operator==(const FrameTime&) const = default;
};

}  // namespace vesk_time

namespace vesk_app {

// The largest double below 1: an alpha never reaches the next step.
inline constexpr double kLargestAlpha = 0.9999999999999998;
// Remaining scroll distance shrinks by e^(-rate·dt); closer than the snap distance it lands.
inline constexpr double kSmoothScrollRate = 12.0;
inline constexpr double kSmoothScrollSnap = 0.1;

// Takes the shared rate settings over into the driver's copy when they changed (see
// rate_settings_changed); sets the driver's rate-changed flag then. True on a change.
bool take_rate_settings(FrameDriver& driver);
// Exactly one side following the display is a change; with neither following it, the mode, the
// fixed rate, either byte or (in mode 1) the parameter. The u16 is carried, never compared.
bool rate_settings_changed(const RateSettings& copy, const RateSettings& settings);

// The frame interval the driver accepts: max(dt, 0) capped at max(maximum, 0); non-finite gives 0.
double clamp_frame_interval(double dt, double maximum);

// The timing half of a frame: clamps and scales the interval, runs the accumulator forward and
// returns this frame's timing. The accumulator keeps only the remainder of a backlog larger than
// the step limit allows, so a long pause never turns into a catch-up burst. Leaves the frame
// counter alone.
vesk_time::FrameTime advance_frame_time(FrameDriver& driver, double dt);

// One frame of the document's smooth scroll from `current` toward `target`.
float smooth_scroll_toward(float current, float target, double dt, bool reduced_motion);

}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_time::FrameTime> : vesk::NamedAs<"vesk_time::FrameTime"> {};
