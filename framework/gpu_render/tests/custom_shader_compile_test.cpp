// Compiling a title's custom post shader through Dawn: the failures a title sees (with the line
// and column of its own code) and the counts of a ready one.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "framework/gpu_render/custom_post/custom_shader_compile.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace custom_shader_compile_test {

using vesk_render::compile_custom_post_source;
using vesk_render::CustomShaderFailed;
using vesk_render::CustomShaderReady;
using vesk_render::CustomShaderStatus;

const std::string kDefinePost = "define `fn post(uv: vec2<f32>) -> vec4<f32>`";

struct Expected {
  std::string message;  // empty: any message
  bool has_location = false;
  std::int32_t line = 0;
  std::uint32_t column = 0;
  bool in_title = false;
};

TEST(CustomShaderCompile, TitleCodeThatAPassMayNotRunFailsWithItsReason) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    const char* name;
    std::string title;
    Expected expected;
  };
  const Case cases[] = {
      // The prelude's call of `post` has nothing to call: the title is told to define it.
      {"lacks post", "fn other(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv); }\n", {kDefinePost}},
      {"syntax error on its first line",
       "fn post(uv vec2<f32>) -> vec4<f32> {\n  return sample_scene(uv);\n}\n",
       {"expected `:`, found `vec2`", true, 1, 12, true}},
      // Our front end's own resolution, at the title's line: only the prelude's call of `post`
      // is turned into the request to define it.
      {"a call of an undefined function",
       "fn post(uv: vec2<f32>) -> vec4<f32> {\n  return blur(uv);\n}\n",
       {"no definition in scope for identifier: `blur`", true, 2, 10, true}},
      {"one extra uniform with its own group and binding",
       "@group(1) @binding(4) var<uniform> tint: vec4<f32>;\n"
       "fn post(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv) * tint; }\n",
       {"a custom shader declares no bindings of its own: the prelude provides globals, scene_color, scene_sampler, "
        "scene_depth and params"}},
      {"a storage variable named data",
       "@group(2) @binding(0) var<storage, read> data: array<vec4<f32>>;\n"
       "fn post(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv) * data[0]; }\n",
       {"`data`: storage buffers are outside the WebGL2 contract"}},
      // The front end takes it; Dawn's type check finds the fault, at the title's own line.
      {"a type error found by Dawn",
       "fn post(uv: vec2<f32>) -> vec4<f32> {\n  let c = sample_scene(uv);\n  return c.r;\n}\n",
       {"", true, 3, 3, true}},
      // Dawn validates before the module checks: the prelude's use of the missing result fails
      // first, at a line of the prelude.
      {"post without a result", "fn post(uv: vec2<f32>) {\n}\n", {"", true, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CustomShaderStatus status = compile_custom_post_source(gpu.device, c.title);
    ASSERT_TRUE(std::holds_alternative<CustomShaderFailed>(status));
    const auto& failed = std::get<CustomShaderFailed>(status);
    if (!c.expected.message.empty()) {
      EXPECT_EQ(failed.message, c.expected.message);
    } else {
      EXPECT_FALSE(failed.message.empty());
    }
    EXPECT_EQ(failed.has_location, c.expected.has_location) << failed.message;
    if (!c.expected.has_location) continue;
    EXPECT_EQ(failed.in_title, c.expected.in_title) << failed.message;
    if (c.expected.line <= 0) {
      EXPECT_LE(failed.line, 0) << failed.message;
      continue;
    }
    EXPECT_EQ(failed.line, c.expected.line) << failed.message;
    EXPECT_EQ(failed.column, c.expected.column) << failed.message;
  }
}

// The counts walk every function of the spliced module: the prelude's helpers and entry points
// (19 arithmetic expressions, a sample and a load) and the title's own.
TEST(CustomShaderCompile, AReadySourceCarriesItsArithmeticAndTextureCounts) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    const char* title;
    CustomShaderReady counts;
  };
  const Case cases[] = {
      {"fn post(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv); }\n", {19, 2}},
      // Two operators and a conversion of a vector, smoothstep with a conversion and a product,
      // four operators in the result, and one sample of its own.
      {"fn post(uv: vec2<f32>) -> vec4<f32> {\n"
       "  let c = sample_scene(uv);\n"
       "  let d = sample_depth(uv);\n"
       "  let px = vec2<u32>(uv * resolution());\n"
       "  let edge = smoothstep(0.0, 1.0, f32(px.x) * param(1u));\n"
       "  let raw = textureSampleLevel(scene_color, scene_sampler, uv, 0.0);\n"
       "  return vec4<f32>(c.rgb * (1.0 - d) + raw.rgb * edge, 1.0);\n"
       "}\n",
       {19 + 9, 3}},
  };
  for (const Case& c : cases) {
    const CustomShaderStatus status = compile_custom_post_source(gpu.device, c.title);
    ASSERT_TRUE(std::holds_alternative<CustomShaderReady>(status))
        << std::get<CustomShaderFailed>(status).message << " at " << std::get<CustomShaderFailed>(status).line;
    const auto& ready = std::get<CustomShaderReady>(status);
    EXPECT_EQ(ready.arithmetic_count, c.counts.arithmetic_count) << c.title;
    EXPECT_EQ(ready.texture_access_count, c.counts.texture_access_count) << c.title;
  }
}

}  // namespace custom_shader_compile_test
