#pragma once
// Whether a window of the real program said it presents through the GPU. Where the pinned WebGPU
// library is installed (always in CI, whose setup installs it beside Mesa's software Vulkan
// driver) every window must: a window that fell back to the CPU fails the test, with the line
// that says why. Without the library a developer's run checks nothing, and CI fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/testing/node_packages.h"
#include "framework/testing/real_components.h"
#include "main/tests/program_runner.h"

namespace murmel_main::testing {

inline void expect_gpu_presenter(const std::vector<std::string>& lines, const std::string& window) {
  const std::filesystem::path library = vesk_testing::npm_package_dir("bun-webgpu-linux-x64") / "libwebgpu_wrapper.so";
  if (!std::filesystem::exists(library)) {
    if (vesk_testing::real_components_required()) ADD_FAILURE() << "the WebGPU library is not installed: " << library;
    return;
  }
  const std::string gpu = "vesk: window `" + window + "`: GPU presenter (vulkan, ";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(gpu); }))
      << "window `" << window << "` does not present through the GPU" << all_lines(lines);
}

}  // namespace murmel_main::testing
