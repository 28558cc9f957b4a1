#pragma once
// The run configuration an application hands to the run entry, and its checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app/backdrop_fallback.h"

namespace vesk_app {

// How the application presents; one byte.
enum class SurfaceKind : std::uint8_t { Window = 0, Web = 1, Terminal = 2, Headless = 3 };

// "window", "web", "terminal" or "headless", as messages name the kind.
std::string_view surface_kind_name(SurfaceKind kind);

// The presenters' initial frame-rate settings, copied unchanged into every window host and the
// headless target.
struct PresentSettings {
  std::uint32_t frame_rate_mode = 0;
  std::uint32_t reserved = 0;
  float frames_per_second = 60.0F;
  std::uint8_t flag = 1;
  std::uint8_t optional_byte = 255;  // 255 = none
};

struct AppConfig {
  std::optional<double> target_fps;
  std::optional<std::uint64_t> frame_limit;
  std::string title = "Vesk";
  std::optional<std::string> capture_path;  // path bytes
  PresentSettings present_settings;
  double fixed_dt = 1.0 / 60.0;
  double max_frame_dt = 0.25;
  std::uint32_t width = 960;
  std::uint32_t height = 720;
  std::uint32_t max_steps_per_frame = 5;
  bool root_window_resizable = false;
  bool root_window_visible = true;
  bool show_in_dock = true;
  bool display_pacing = true;
  std::uint8_t window_flag = 0;
  std::uint8_t close_policy = 2;  // 0 exit, 1 keep running, 2 decide automatically
  SurfaceKind surface_kind = SurfaceKind::Window;
  std::uint8_t root_window_backdrop = 255;  // 255 = none
  // Painted where the root window's backdrop would show when the platform refuses it.
  BackdropFallback root_window_backdrop_fallback;

  static AppConfig default_config() { return AppConfig{}; }
};

// One variant per check of `validate_app_config`.
struct FixedStepError {
  double fixed_dt;
};
struct FrameTimeBoundError {
  double max_frame_dt;
  double fixed_dt;
};
struct StepCountError {};
struct WindowSizeError {
  std::uint32_t width;
  std::uint32_t height;
};
struct FrameRateError {
  double target_fps;
};
// An exit-after-frames setting whose text is no positive frame count. The configuration check
// never gives it: it belongs to whoever reads the variable.
struct ExitAfterFramesError {
  std::string value;
};
inline constexpr std::string_view kExitAfterFramesVariable = "VESK_EXIT_AFTER_FRAMES";
struct CaptureWithoutWindowsError {
  SurfaceKind kind;
};

struct AppConfigError {
  std::variant<FixedStepError, FrameTimeBoundError, StepCountError, WindowSizeError, FrameRateError,
               ExitAfterFramesError, CaptureWithoutWindowsError>
      kind;
};

std::string app_config_error_text(const AppConfigError& error);

// The checks in their fixed order; the first failure is returned.
std::optional<AppConfigError> validate_app_config(const AppConfig& config);

}  // namespace vesk_app
