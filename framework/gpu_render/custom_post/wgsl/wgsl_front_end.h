#pragma once
// Our WGSL front end: parse a module to a syntax tree with byte spans, and resolve the names it
// calls.
//
// Why our own: the project needs to parse a title's custom post shader (to report its errors at a
// line and column of the title's code, and to check and measure what it declares) and there is no
// C++ WGSL parser in the project or among the distribution's packages. So the front end is ours,
// kept to the grammar: it builds the tree, resolves each called name against the module's
// functions, structs and aliases and WGSL's built-in functions and types, and leaves type checking
// and the rest of validation to the device's shader compiler (Dawn), which reports its messages
// with their lines and columns. Product code runs no JavaScript; the tests hold the declaration
// lists against a JavaScript WGSL parser.
#include <expected>
#include <optional>
#include <string_view>

#include "framework/gpu_render/custom_post/wgsl/wgsl_span.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_syntax.h"

namespace vesk_render::wgsl {

// The first call (by position) whose name has no definition: "no definition in scope for
// identifier: `{}`" with the span of the name. Type constructors count as defined.
std::optional<Error> resolve_calls(const Module& module);

// Parses `text` and resolves its calls; the first failure of either.
std::expected<Module, Error> parse_and_resolve(std::string_view text);

}  // namespace vesk_render::wgsl
