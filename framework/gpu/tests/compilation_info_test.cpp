// The shader compiler's messages: where each one points in the source, so that callers can
// report a line and column of their own code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace compilation_info_test {

using namespace vesk_gpu;

std::vector<CompilationMessage> errors_of(const Device& device, const std::string& wgsl) {
  device.push_error_scope(ErrorFilter::validation);
  const ShaderModuleHandle module = device.create_shader_module({"compilation-info", wgsl});
  auto info = block_on(device.compilation_info(module));
  auto popped = block_on(device.pop_error_scope());
  EXPECT_TRUE(popped) << popped.error();
  EXPECT_TRUE(info) << info.error();
  std::vector<CompilationMessage> errors;
  if (!info) return errors;
  for (const CompilationMessage& m : *info) {
    if (m.type == CompilationMessageType::error) errors.push_back(m);
  }
  // An invalid module is a validation error of the scope too; a clean one none.
  if (popped) {
    EXPECT_EQ(popped->has_value(), !errors.empty());
  }
  return errors;
}

TEST(GpuCompilationInfo, MessagesCarryTheLineColumnAndOffsetOfTheirSpan) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  const Device& device = gpu->device;

  EXPECT_TRUE(errors_of(device, "fn f() -> f32 {\n  return 1.0;\n}\n").empty());

  // `true` is no f32: the resolver's error points at the returned expression.
  const std::string type_error = "fn f() -> f32 {\n  let a = 1.0;\n  return true;\n}\n";
  const auto type_errors = errors_of(device, type_error);
  ASSERT_FALSE(type_errors.empty());
  const CompilationMessage& e = type_errors[0];
  EXPECT_EQ(e.line, 3u) << e.message;
  // The span is the return statement's keyword; the column counts bytes from its line's start.
  EXPECT_EQ(e.column, 3u) << e.message;
  EXPECT_EQ(type_error.substr(e.offset, e.length), "return") << e.message;
  EXPECT_FALSE(type_errors[0].message.empty()) << type_errors[0].message;

  // A syntax error: the parser stops at the first token it cannot take.
  const auto syntax_errors = errors_of(device, "\n\nfn f( {\n}\n");
  ASSERT_FALSE(syntax_errors.empty());
  EXPECT_EQ(syntax_errors[0].line, 3u);
  EXPECT_GT(syntax_errors[0].column, 0u);
}

// A uniformity error comes with notes that point at its cause: several records in one answer,
// each read at its own position (the record stride holds).
TEST(GpuCompilationInfo, EveryMessageOfOneModuleIsReadWhole) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  const std::string wgsl =
      "@group(0) @binding(0) var t: texture_2d<f32>;\n"
      "@group(0) @binding(1) var s: sampler;\n"
      "@fragment fn main(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {\n"
      "  if (uv.x > 0.5) {\n"
      "    return textureSample(t, s, uv);\n"
      "  }\n"
      "  return vec4<f32>(0.0);\n"
      "}\n";
  const Device& device = gpu->device;
  device.push_error_scope(ErrorFilter::validation);
  const ShaderModuleHandle module = device.create_shader_module({"compilation-info", wgsl});
  auto info = block_on(device.compilation_info(module));
  auto popped = block_on(device.pop_error_scope());
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(popped) << popped.error();
  ASSERT_GE(info->size(), 2u);
  EXPECT_EQ((*info)[0].type, CompilationMessageType::error);
  EXPECT_EQ((*info)[0].line, 5u) << (*info)[0].message;
  for (const CompilationMessage& m : *info) {
    EXPECT_FALSE(m.message.empty());
    EXPECT_GE(m.line, 1u) << m.message;
    EXPECT_LE(m.line, 8u) << m.message;
    EXPECT_LE(m.offset + m.length, wgsl.size()) << m.message;
  }
}

}  // namespace compilation_info_test
