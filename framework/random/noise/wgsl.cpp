/*
 * Builds the shader text once and hands out a shared reference to it: generated constants and
 * tables first, then the fixed kernel body. The body refers to the generated names by spelling
 * alone, so renaming a constant or table on one side still compiles as C++ and fails only when the
 * shader is compiled. Float values pass through one literal function, which ends the program
 * rather than emit an inexact value.
 */
#include "framework/random/noise/wgsl.h"

#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/math/decimal.h"
#include "framework/math/wgsl_literal.h"
#include "framework/random/noise/constants.h"
#include "framework/random/noise/tables.h"

namespace vesk_random {

extern const std::string_view kNoiseWgslBody;

namespace {

// The whole text (tables and body are about 60 KB) fits without regrowing.
constexpr std::size_t kInitialRoom = 98304;

// The length comes from the array type, so the declared count and the number of values written
// cannot drift apart.
template <std::size_t N>
void append_table(std::string& out, std::string_view name, const std::array<float, N>& table) {
  fmt::format_to(std::back_inserter(out), "var<private> VESK_NOISE_{}: array<f32, {}> = array<f32, {}>(", name, N, N);
  for (std::size_t i = 0; i < N; ++i) {
    if (i % 8 == 0) out += "\n    ";
    out += noise_f32_literal(table[i]);
    // The last value gets a comma too, since WGSL accepts a trailing comma in an argument list.
    out += ", ";
  }
  out += "\n);\n";
}

std::string build() {
  std::string out;
  out.reserve(kInitialRoom);
  for (const auto& c : noise_constants::kIntConstants) {
    fmt::format_to(std::back_inserter(out), "const VESK_NOISE_{}: i32 = {}i;\n", c.name, c.value);
  }
  for (const auto& c : noise_constants::kFloatConstants) {
    fmt::format_to(std::back_inserter(out), "const VESK_NOISE_{}: f32 = {};\n", c.name, noise_f32_literal(c.value));
  }
  fmt::format_to(std::back_inserter(out), "const VESK_NOISE_F32_MAX: f32 = {};\n",
                 noise_f32_literal(noise_constants::kF32Max));
  append_table(out, "GRADIENTS_2D", kGradients2d);
  append_table(out, "RAND_VECS_2D", kRandVecs2d);
  append_table(out, "GRADIENTS_3D", kGradients3d);
  append_table(out, "RAND_VECS_3D", kRandVecs3d);
  out += kNoiseWgslBody;
  return out;
}

}  // namespace

std::string noise_f32_literal(float value) {
  auto literal = vesk_math::wgsl_hex_f32(value);
  if (!literal) vesk::fatal(fmt::format("noise constant {} is not a normal f32", vesk_math::f32_decimal(value)));
  // Dereferencing the optional gives an lvalue, so the move is what avoids copying the string.
  return std::move(*literal);
}

const std::string& noise_wgsl_source() {
  // A function-local static is initialised once; concurrent first callers wait for it.
  static const std::string text = build();
  return text;
}

}  // namespace vesk_random
