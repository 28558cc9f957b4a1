#pragma once
// How much work a module's functions do, counted on our syntax tree: arithmetic expressions (one-
// and two-operand operators, compound assignments and increments, `select`, derivatives, `all` and
// `any`, math built-ins and conversions) and texture accesses (samples, gathers and loads).
//
// A conversion is a call of a scalar type with one argument, `bitcast`, or a call of a vector or
// matrix type with one argument that is not a scalar (a scalar argument splats, which is no
// conversion). Whether the argument is a scalar is read from the declared types of parameters,
// variables, struct members and results; an argument whose shape cannot be read counts as a
// conversion.
#include <cstdint>

#include "framework/gpu_render/custom_post/wgsl/wgsl_syntax.h"

namespace vesk_render::wgsl {

struct ExpressionCounts {
  std::uint32_t arithmetic = 0;
  std::uint32_t texture_access = 0;
  bool operator==(const ExpressionCounts&) const = default;
};

// Over every function of the module, entry points included.
ExpressionCounts count_expressions(const Module& module);

}  // namespace vesk_render::wgsl
