#pragma once
// The recursive-descent parser of our WGSL front end: tokens to the module's syntax tree. It checks
// the grammar only (names are resolved by `resolve_calls`, types by the device's compiler); a
// syntax error stops it with a message and the span of the token it could not take.
#include <expected>
#include <string_view>

#include "framework/gpu_render/custom_post/wgsl/wgsl_span.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_syntax.h"

namespace vesk_render::wgsl {

std::expected<Module, Error> parse_module(std::string_view text);

}  // namespace vesk_render::wgsl
