/*
 * Checks a run configuration and words the failures. Validation stops at the first broken rule and
 * returns an error that carries the offending values; the text function later turns that error
 * into a message without needing the configuration again. The two bit-pattern helpers decide which
 * doubles are acceptable, and later checks rely on what earlier ones have established.
 */
#include "framework/app/app_config.h"

#include <bit>

#include <fmt/format.h>

#include "framework/app/float_text.h"
#include "framework/base/overloaded.h"

namespace vesk_app {
namespace {

// Positive and finite, read from the bit pattern so that every positive subnormal passes and
// zero, negatives, infinities and NaNs fail without any floating-point comparison.
bool positive_finite(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // As unsigned integers, 0.0 is 0 and the smallest subnormal is 1, while infinity is
  // 0x7FF0000000000000, one above the upper limit. NaNs lie higher still, and a negative sign sets
  // the top bit, so -1.0 is far out of range too.
  return bits >= 1 && bits <= 0x7FEFFFFFFFFFFFFFULL;
}

// Infinities and NaNs have all exponent bits set. Zero and negative values pass here, so the
// caller needs its own lower bound.
bool finite_bits(double value) {
  constexpr std::uint64_t exponent = 0x7FF0000000000000ULL;
  return (std::bit_cast<std::uint64_t>(value) & exponent) != exponent;
}

}  // namespace

std::string_view surface_kind_name(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::Window: return "window";
    case SurfaceKind::Web: return "web";
    case SurfaceKind::Terminal: return "terminal";
    case SurfaceKind::Headless: return "headless";
  }
  // Reached only by a value outside the enumerators, such as one cast from a raw byte.
  return "window";
}

std::string app_config_error_text(const AppConfigError& error) {
  // Every alternative needs a matching lambda: a new error kind without one does not compile.
  return std::visit(
      vesk::Overloaded{
          [](const FixedStepError& e) {
            return fmt::format("fixed_dt must be a positive number of seconds, got {}; use e.g. "
                               "1.0 / 60.0",
                               shortest_float_text(e.fixed_dt));
          },
          [](const FrameTimeBoundError& e) {
            return fmt::format("max_frame_dt ({}) must be at least fixed_dt ({})",
                               shortest_float_text(e.max_frame_dt),
                               shortest_float_text(e.fixed_dt));
          },
          [](const StepCountError&) {
            return std::string("max_steps_per_frame must be at least 1");
          },
          [](const WindowSizeError& e) {
            return fmt::format("window size must be non-zero, got {}x{}", e.width, e.height);
          },
          [](const FrameRateError& e) {
            return fmt::format("target_fps must be positive, got {}",
                               shortest_float_text(e.target_fps));
          },
          [](const ExitAfterFramesError& e) {
            return fmt::format("{} must be a positive frame count, got `{}`", kExitAfterFramesVariable, e.value);
          },
          [](const CaptureWithoutWindowsError& e) {
            return fmt::format("frame capture needs the window host, but this app presents on the "
                               "{} surface; enable the `desktop` feature of vesk or drop the "
                               "capture",
                               surface_kind_name(e.kind));
          },
      },
      error.kind);
}

std::optional<AppConfigError> validate_app_config(const AppConfig& config) {
  if (!positive_finite(config.fixed_dt)) return AppConfigError{FixedStepError{config.fixed_dt}};
  // A NaN would slip through the comparison, since NaN < x is false, so finiteness is tested
  // first. With fixed_dt already positive, this also forces max_frame_dt above zero. Equal values
  // pass; 0.01 against a step of 0.02 fails.
  if (!finite_bits(config.max_frame_dt) || config.max_frame_dt < config.fixed_dt) {
    return AppConfigError{FrameTimeBoundError{config.max_frame_dt, config.fixed_dt}};
  }
  if (config.max_steps_per_frame == 0) return AppConfigError{StepCountError{}};
  if (config.width == 0 || config.height == 0) {
    return AppConfigError{WindowSizeError{config.width, config.height}};
  }
  // An unset rate is valid and skips the check, but an explicit 0.0 is an error.
  if (config.target_fps && !positive_finite(*config.target_fps)) {
    return AppConfigError{FrameRateError{*config.target_fps}};
  }
  // Only the presence of a path counts here, so an empty string also asks for a capture.
  if (config.capture_path && config.surface_kind != SurfaceKind::Window) {
    return AppConfigError{CaptureWithoutWindowsError{config.surface_kind}};
  }
  return std::nullopt;
}

}  // namespace vesk_app
