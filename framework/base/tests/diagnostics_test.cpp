/*
 * Checks that a diagnostic reaches standard error and the installed log as the same single line.
 */
#include "framework/base/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// A function-local static, because the log callback captures nothing and needs somewhere to write.
// It outlives a test run, hence the `clear` at the start.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(Diagnostics, OneLineToStandardErrorAndTheSameToTheLog) {
  logged().clear();
  set_diagnostic_log([](std::string_view line) { logged().emplace_back(line); });
  ::testing::internal::CaptureStderr();
  diagnostic("vesk: window `main`: GPU presenter (vulkan, llvmpipe)\n");
  // The inner line break becomes a space next to the one already there, so two are expected; the
  // final break adds no second line.
  diagnostic("vesk: gpu presenter: validation error:\n - While configuring the surface\n");
  // With the log removed, the third message must show up on standard error alone.
  set_diagnostic_log(nullptr);
  diagnostic("vesk: after the log went");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: window `main`: GPU presenter (vulkan, llvmpipe)\n"
            "vesk: gpu presenter: validation error:  - While configuring the surface\n"
            "vesk: after the log went\n");
  EXPECT_EQ(logged(), (std::vector<std::string>{"vesk: window `main`: GPU presenter (vulkan, llvmpipe)",
                                                "vesk: gpu presenter: validation error:  - While configuring the surface"}));
}

}  // namespace
}  // namespace vesk
