/*
 * Runs validate_app_config over a table of changes to the default configuration, then checks the
 * texts that surface_kind_name and run_error_text give. Each table row changes a fresh default
 * config, so rows cannot affect one another and may be reordered freely. Texts are compared whole:
 * a new wording, or another way of printing a double, fails here.
 */
#include "framework/app/app_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/app/run_error.h"

namespace vesk_app {
namespace {

struct ConfigCase {
  std::string name;
  std::function<void(AppConfig&)> change;
  std::string expected;  // empty: passes
};

TEST(AppConfigTest, ValidationTable) {
  // The lambdas that read this value capture it, since a const double that is not constexpr cannot
  // be read in a lambda without a capture.
  const double inf = std::numeric_limits<double>::infinity();
  // The offending value is printed between head and tail with enough digits to tell it apart: -1.0
  // / 60.0 appears as -0.016666666666666666, while 0.0 is just 0.
  const std::string step_text_head = "fixed_dt must be a positive number of seconds, got ";
  const std::string step_text_tail = "; use e.g. 1.0 / 60.0";
  const std::vector<ConfigCase> cases = {
      {"default", [](AppConfig&) {}, ""},
      {"zero step", [](AppConfig& c) { c.fixed_dt = 0.0; }, step_text_head + "0" + step_text_tail},
      {"negative step", [](AppConfig& c) { c.fixed_dt = -1.0 / 60.0; },
       step_text_head + "-0.016666666666666666" + step_text_tail},
      {"infinite step", [inf](AppConfig& c) { c.fixed_dt = inf; },
       step_text_head + "inf" + step_text_tail},
      {"NaN step", [](AppConfig& c) { c.fixed_dt = std::numeric_limits<double>::quiet_NaN(); },
       step_text_head + "NaN" + step_text_tail},
      {"subnormal step",
       [](AppConfig& c) { c.fixed_dt = std::numeric_limits<double>::denorm_min(); }, ""},
      {"bound equal to step", [](AppConfig& c) { c.max_frame_dt = c.fixed_dt; }, ""},
      {"infinite bound", [inf](AppConfig& c) { c.max_frame_dt = inf; },
       "max_frame_dt (inf) must be at least fixed_dt (0.016666666666666666)"},
      {"bound below step", [](AppConfig& c) { c.max_frame_dt = 0.01; },
       "max_frame_dt (0.01) must be at least fixed_dt (0.016666666666666666)"},
      {"bound below a 0.02 step",
       [](AppConfig& c) {
         // Both fields move here so that the message has to quote the configured step, 0.02, and
         // not the default one that the previous row shows.
         c.fixed_dt = 0.02;
         c.max_frame_dt = 0.01;
       },
       "max_frame_dt (0.01) must be at least fixed_dt (0.02)"},
      {"no steps", [](AppConfig& c) { c.max_steps_per_frame = 0; },
       "max_steps_per_frame must be at least 1"},
      {"zero width", [](AppConfig& c) { c.width = 0; },
       "window size must be non-zero, got 0x720"},
      {"zero fps", [](AppConfig& c) { c.target_fps = 0.0; }, "target_fps must be positive, got 0"},
      {"negative infinite fps", [inf](AppConfig& c) { c.target_fps = -inf; },
       "target_fps must be positive, got -inf"},
      {"capture headless",
       [](AppConfig& c) {
         // The path alone is no error, as the next row shows by keeping the default surface kind;
         // it is the pairing with Headless that is refused.
         c.capture_path = "/tmp/frame.png";
         c.surface_kind = SurfaceKind::Headless;
       },
       "frame capture needs the window host, but this app presents on the headless surface; "
       "enable the `desktop` feature of vesk or drop the capture"},
      {"capture window", [](AppConfig& c) { c.capture_path = "/tmp/frame.png"; }, ""},
      {"first failure wins",
       [](AppConfig& c) {
         // The zero width would fail by itself, as in its own row above, so this expected text
         // fixes the order of checks: the step comes before the window size.
         c.fixed_dt = 0.0;
         c.width = 0;
       },
       step_text_head + "0" + step_text_tail},
  };
  for (const auto& test_case : cases) {
    AppConfig config = AppConfig::default_config();
    test_case.change(config);
    const auto error = validate_app_config(config);
    if (test_case.expected.empty()) {
      // The streamed message is evaluated only when the expectation fails, which is when error
      // holds a value, so *error is not read while empty.
      EXPECT_FALSE(error.has_value()) << test_case.name << ": " << app_config_error_text(*error);
    } else {
      // An assertion, because the next line dereferences error; a row that fails here ends the
      // test and the rows after it do not run.
      ASSERT_TRUE(error.has_value()) << test_case.name;
      EXPECT_EQ(app_config_error_text(*error), test_case.expected) << test_case.name;
    }
  }
}

TEST(AppConfigTest, SurfaceKindNames) {
  EXPECT_EQ(surface_kind_name(SurfaceKind::Window), "window");
  EXPECT_EQ(surface_kind_name(SurfaceKind::Web), "web");
  EXPECT_EQ(surface_kind_name(SurfaceKind::Terminal), "terminal");
  EXPECT_EQ(surface_kind_name(SurfaceKind::Headless), "headless");
}

TEST(RunErrorTest, PrintedForms) {
  // PresentRunError and HostRunError share the prefix "host loop failed: ". A launch error prints
  // its second field before its first, so "invalid_window" precedes the sentence about window
  // names.
  const struct {
    RunError error;
    std::string expected;
  } cases[] = {
      {RunError{PresentRunError{"lost device"}}, "host loop failed: lost device"},
      {RunError{AppConfigError{StepCountError{}}},
       "invalid app config: max_steps_per_frame must be at least 1"},
      {RunError{AppConfigError{ExitAfterFramesError{"abc"}}},
       "invalid app config: VESK_EXIT_AFTER_FRAMES must be a positive frame count, got `abc`"},
      {RunError{LaunchSpecError{"window names must be non-empty", "invalid_window"}},
       "launch failed: invalid_window: window names must be non-empty"},
      {RunError{SurfaceUnavailableError{SurfaceKind::Web, "build with web"}},
       "web surface is not available in this build; build with web"},
      {RunError{HostRunError{"headless surface: gone"}}, "host loop failed: headless surface: gone"},
  };
  for (const auto& test_case : cases) EXPECT_EQ(run_error_text(test_case.error), test_case.expected);
}

}  // namespace
}  // namespace vesk_app
