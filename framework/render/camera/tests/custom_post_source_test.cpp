/*
 * Pins the prelude's size, line count and both ends, then checks that spliced title code begins at
 * kCustomPostFirstLine, so an edit that shifts the lines fails here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/render/camera/custom_post_source.h"

namespace vesk_render::camera {
namespace {

TEST(CustomPostSource, ThePreludeAndWhereTheTitleCodeStarts) {
  const std::string_view prelude = custom_post_prelude();
  EXPECT_EQ(prelude.size(), 2150u);
  EXPECT_EQ(std::count(prelude.begin(), prelude.end(), '\n'), 74);
  EXPECT_TRUE(prelude.starts_with("// Engine prelude of a custom post pass."));
  EXPECT_TRUE(prelude.ends_with("\n}\n// ---- title code ----\n"));

  const std::string code = "fn post(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv); }";
  const std::string source = custom_post_source(code);
  EXPECT_EQ(source.size(), 2150u + code.size());
  EXPECT_TRUE(source.starts_with(prelude));
  // The title's code opens line 75.
  std::size_t line = 1;
  std::size_t at = 0;
  while (line < kCustomPostFirstLine) {
    at = source.find('\n', at) + 1;
    ++line;
  }
  EXPECT_EQ(source.substr(at), code);
  EXPECT_EQ(custom_post_source(""), prelude);
}

}  // namespace
}  // namespace vesk_render::camera
