/*
 * Builds WGSL source for mixing two sRGB colours as pigments, once per process, and hands out the
 * same string afterwards. The text holds the base reflectance and CIE tables, the XYZ matrix and
 * the reflectance floor, followed by functions that refer to those constants by name. In the
 * shader, vesk_pigment_mix splits both colours into seven base weights, mixes absorption over
 * scattering in each of 38 bands, and sums the resulting reflectances to XYZ before converting
 * back to sRGB.
 */
#include "framework/math/pigment.h"

#include <string_view>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/math/pigment_tables.h"
#include "framework/math/wgsl_literal.h"

namespace vesk_math {
namespace {

// Must stay above zero because vesk_pigment_ks divides by twice the reflectance. At this floor the
// ratio is about 0.9998 / 0.0002 = 4999, large but finite.
constexpr double kMinReflectance = 0.0001;

// Gives the shader the exact f32 that C++ holds, with no decimal rounding in between. The
// dereference relies on fatal not returning when there is no literal.
std::string hex(float x) {
  auto literal = wgsl_hex_f32(x);
  if (!literal) vesk::fatal("pigment constant is not a normal f32");
  return *literal;
}

// The functions, with every constant that is not a small integer as an exact hex literal.
// Named arguments: {lin_max} 0.04045, {srgb_max} 0.0031308, {slope} 12.92, {offset} 0.055,
// {scale} 1.055, {gamma} 2.4, {inv_gamma} 1/2.4, {tiny} 1e-12.
constexpr std::string_view kFunctions = R"(
fn vesk_pigment_to_linear(x: f32) -> f32 {{
  if (x <= {lin_max}) {{
    return x / {slope};
  }}
  return pow((x + {offset}) / {scale}, {gamma});
}}

fn vesk_pigment_to_srgb(x: f32) -> f32 {{
  if (x <= {srgb_max}) {{
    return {slope} * x;
  }}
  return {scale} * pow(x, {inv_gamma}) - {offset};
}}

// Linear sRGB split into white and the six primaries, as amounts of the base reflectances.
fn vesk_pigment_weights(srgb: vec3<f32>) -> array<f32, 7> {{
  let c = clamp(srgb, vec3<f32>(0.0), vec3<f32>(1.0));
  let l = vec3<f32>(vesk_pigment_to_linear(c.r), vesk_pigment_to_linear(c.g), vesk_pigment_to_linear(c.b));
  let w = min(l.r, min(l.g, l.b));
  let v = l - vec3<f32>(w);
  return array<f32, 7>(
    w,
    min(v.g, v.b),
    min(v.r, v.b),
    min(v.r, v.g),
    min(max(0.0, v.r - v.b), max(0.0, v.r - v.g)),
    min(max(0.0, v.g - v.b), max(0.0, v.g - v.r)),
    min(max(0.0, v.b - v.g), max(0.0, v.b - v.r))
  );
}}

// Reflectance of the weighted bases in band i, never below the minimum (ks divides by it).
fn vesk_pigment_band(k: array<f32, 7>, i: u32) -> f32 {{
  var r = 0.0;
  for (var j = 0u; j < 7u; j++) {{
    r += k[j] * VESK_PIGMENT_BASES[i][j];
  }}
  return max(r, VESK_PIGMENT_MIN_REFLECTANCE);
}}

// Absorption over scattering of a reflectance, and back.
fn vesk_pigment_ks(r: f32) -> f32 {{
  let d = 1.0 - r;
  return d * d / (2.0 * r);
}}

fn vesk_pigment_reflectance(ks: f32) -> f32 {{
  return 1.0 / (1.0 + ks + sqrt(ks * ks + 2.0 * ks));
}}

// Mixes `amount` of `paint` into `base` (both sRGB); each colour's share is weighted by its
// luminance so a dark pigment does not vanish in a light one.
fn vesk_pigment_mix(base: vec3<f32>, paint: vec3<f32>, amount: f32) -> vec3<f32> {{
  let f = clamp(amount, 0.0, 1.0);
  let k1 = vesk_pigment_weights(base);
  let k2 = vesk_pigment_weights(paint);
  var s1 = 0.0;
  var s2 = 0.0;
  for (var i = 0u; i < 38u; i++) {{
    s1 += vesk_pigment_band(k1, i) * VESK_PIGMENT_CIE[i].y;
    s2 += vesk_pigment_band(k2, i) * VESK_PIGMENT_CIE[i].y;
  }}
  let ca = (1.0 - f) * (1.0 - f) * s1;
  let cb = f * f * s2;
  let total = max(ca + cb, {tiny});
  var xyz = vec3<f32>(0.0);
  for (var i = 0u; i < 38u; i++) {{
    let ks = (vesk_pigment_ks(vesk_pigment_band(k1, i)) * ca + vesk_pigment_ks(vesk_pigment_band(k2, i)) * cb) / total;
    xyz += vesk_pigment_reflectance(ks) * VESK_PIGMENT_CIE[i];
  }}
  let linear = max(VESK_PIGMENT_XYZ_TO_RGB * xyz, vec3<f32>(0.0));
  let srgb = vec3<f32>(vesk_pigment_to_srgb(linear.r), vesk_pigment_to_srgb(linear.g), vesk_pigment_to_srgb(linear.b));
  return clamp(srgb, vec3<f32>(0.0), vec3<f32>(1.0));
}}
)";

// N follows the table's row, but the element count inside `open` is plain text, so the two must be
// changed together. The comma after the last row is legal in a WGSL argument list.
template <std::size_t N>
void append_row(std::string& out, std::string_view open, const std::array<double, N>& row) {
  out += "  ";
  out += open;
  for (std::size_t j = 0; j < N; ++j) {
    if (j > 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "{:.16f}", row[j]);
  }
  out += "),\n";
}

std::string build() {
  std::string out;
  out.reserve(16384);
  out += "const VESK_PIGMENT_BASES: array<array<f32, 7>, 38> = array<array<f32, 7>, 38>(\n";
  // The 38 in the declarations and in the loops of kFunctions is written by hand and must equal
  // the number of rows in both tables.
  for (const auto& row : kPigmentBases) append_row(out, "array<f32, 7>(", row);
  out += ");\n";
  out += "const VESK_PIGMENT_CIE: array<vec3<f32>, 38> = array<vec3<f32>, 38>(\n";
  for (const auto& row : kPigmentCie) append_row(out, "vec3<f32>(", row);
  out += ");\n";
  // WGSL matrices are built column by column; the table is row-major.
  out += "const VESK_PIGMENT_XYZ_TO_RGB: mat3x3<f32> = mat3x3<f32>(";
  // Walks down each column first, so the output starts with [0][0], [1][0], [2][0], then [0][1].
  // Swapping the loops would emit the transpose and give wrong colours without a shader error.
  for (std::size_t column = 0; column < 3; ++column) {
    for (std::size_t row = 0; row < 3; ++row) {
      if (column + row > 0) out += ", ";
      fmt::format_to(std::back_inserter(out), "{}", kPigmentXyzToRgb[row][column]);
    }
  }
  out += ");\n";
  fmt::format_to(std::back_inserter(out), "const VESK_PIGMENT_MIN_REFLECTANCE: f32 = {};\n", kMinReflectance);
  // kFunctions is a format string: a literal WGSL brace has to be doubled there, and a single pair
  // names an argument from this list. 1/2.4 is divided in f32 before it is printed, so the shader
  // receives that rounded quotient.
  fmt::format_to(std::back_inserter(out), kFunctions, fmt::arg("lin_max", hex(0.04045f)),
                 fmt::arg("srgb_max", hex(0.0031308f)), fmt::arg("slope", hex(12.92f)), fmt::arg("offset", hex(0.055f)),
                 fmt::arg("scale", hex(1.055f)), fmt::arg("gamma", hex(2.4f)), fmt::arg("inv_gamma", hex(1.0f / 2.4f)),
                 fmt::arg("tiny", hex(1e-12f)));
  return out;
}

}  // namespace

// The reference stays valid until static destruction at program exit, and callers share one
// string.
const std::string& pigment_wgsl_source() {
  // A function-local static is initialised once; concurrent first callers wait for it.
  static const std::string text = build();
  return text;
}

}  // namespace vesk_math
