#include "custom_shader_compile.h"

#include <algorithm>
#include <optional>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_front_end.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_measure.h"
#include "framework/render/camera/custom_post_source.h"

namespace vesk_render {

namespace custom_shader_compile_detail {

constexpr std::string_view kDefinePost = "define `fn post(uv: vec2<f32>) -> vec4<f32>`";

// A failure at line `line` of the spliced source: the line within the title's code, which starts
// after the prelude's lines (a line of the prelude gives 0 or less, with the in-title flag clear).
CustomShaderFailed failed_at(std::string message, std::uint32_t line, std::uint32_t column,
                             std::uint32_t prelude_lines) {
  CustomShaderFailed failed;
  failed.message = std::move(message);
  failed.has_location = true;
  failed.line = static_cast<std::int32_t>(line) - static_cast<std::int32_t>(prelude_lines);
  failed.in_title = line > prelude_lines;
  failed.column = column;
  return failed;
}

CustomShaderFailed failed_without_location(std::string message) {
  CustomShaderFailed failed;
  failed.message = std::move(message);
  return failed;
}

// The device's compiler over the spliced source, under a validation error scope: its first error
// message with the line and column it gives, or nothing when the module is valid.
std::optional<CustomShaderFailed> validate_on_device(const vesk_gpu::Device& device, const std::string& source,
                                                     std::uint32_t prelude_lines) {
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const vesk_gpu::ShaderModuleHandle module = device.create_shader_module({"custom-post", source});
  auto info = vesk_gpu::block_on(device.compilation_info(module));
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (info) {
    const auto error = std::ranges::find(*info, vesk_gpu::CompilationMessageType::error,
                                         &vesk_gpu::CompilationMessage::type);
    if (error != info->end()) {
      if (error->line == 0) return failed_without_location(error->message);
      return failed_at(error->message, static_cast<std::uint32_t>(error->line),
                       static_cast<std::uint32_t>(error->column), prelude_lines);
    }
  }
  if (!popped) return failed_without_location(popped.error());
  if (popped->has_value()) return failed_without_location((*popped)->message);
  if (!info) return failed_without_location(info.error());
  return std::nullopt;
}

// What a custom pass may declare: no storage buffers, no bindings beyond the prelude's five, and
// the `post` function the prelude's fragment entry calls.
std::optional<CustomShaderFailed> check_declarations(const wgsl::Module& module) {
  for (const wgsl::GlobalVar& v : module.globals) {
    if (v.address_space == "storage") {
      return failed_without_location("`" + (v.name.empty() ? std::string("?") : v.name) +
                                     "`: storage buffers are outside the WebGL2 contract");
    }
  }
  const auto bound = std::ranges::count_if(module.globals, &wgsl::GlobalVar::has_binding);
  if (bound != 5) {
    return failed_without_location(
        "a custom shader declares no bindings of its own: the prelude provides globals, scene_color, scene_sampler, "
        "scene_depth and params");
  }
  const wgsl::FunctionDecl* post = module.function("post");
  if (post == nullptr || post->params.size() != 1 || !post->result) {
    return failed_without_location(std::string(kDefinePost));
  }
  return std::nullopt;
}

}  // namespace custom_shader_compile_detail

CustomShaderStatus compile_custom_post_source(const vesk_gpu::Device& device, std::string_view title_code) {
  using namespace custom_shader_compile_detail;
  const std::string source = camera::custom_post_source(title_code);
  const std::string_view prelude = camera::custom_post_prelude();
  const auto prelude_lines = static_cast<std::uint32_t>(std::ranges::count(prelude, '\n'));

  auto module = wgsl::parse_and_resolve(source);
  if (!module) {
    const wgsl::Error& error = module.error();
    if (!error.span) return failed_without_location(error.message);
    const wgsl::Location at = wgsl::span_location(source, *error.span);
    // The prelude's fragment entry calls `post`: a title that lacks it fails there, which is the
    // title's omission and not a fault of the prelude.
    if (error.message.find("identifier: `post`") != std::string::npos && at.line <= prelude_lines) {
      return failed_without_location(std::string(kDefinePost));
    }
    return failed_at(error.message, at.line, at.column, prelude_lines);
  }
  if (auto invalid = validate_on_device(device, source, prelude_lines)) return std::move(*invalid);
  if (auto refused = check_declarations(*module)) return std::move(*refused);
  const wgsl::ExpressionCounts counts = wgsl::count_expressions(*module);
  return CustomShaderReady{counts.arithmetic, counts.texture_access};
}

}  // namespace vesk_render
