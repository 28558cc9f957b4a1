/*
 * Sorts WGSL's predeclared names by plain string comparison: a called name goes through three
 * tables to its kind of work, and a type name through character tests to the shape of its values.
 * The two routes are independent, keep no state and view the caller's text without copying it. A
 * name neither route knows gives `none` or `unknown`, which callers use to tell the module's own
 * names from WGSL's. Names are matched without their template arguments, so `vec4<f32>` is looked
 * up as `vec4`.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_builtins.h"

#include <algorithm>
#include <array>

namespace vesk_render::wgsl {

namespace wgsl_builtins_detail {

// The shape inference in wgsl_measure.cpp also relies on this table: a name here takes its first
// argument's shape unless an earlier rule there claims it. A new entry whose result has another
// shape needs such a rule.
constexpr auto kArithmetic = std::to_array<std::string_view>({
    "abs", "acos", "acosh", "all", "any", "asin", "asinh", "atan", "atan2", "atanh", "bitcast", "ceil", "clamp", "cos",
    "cosh", "countLeadingZeros", "countOneBits", "countTrailingZeros", "cross", "degrees", "determinant", "distance",
    "dot", "dot4I8Packed", "dot4U8Packed", "dpdx", "dpdxCoarse", "dpdxFine", "dpdy", "dpdyCoarse", "dpdyFine", "exp",
    "exp2", "extractBits", "faceForward", "firstLeadingBit", "firstTrailingBit", "floor", "fma", "fract", "frexp",
    "fwidth", "fwidthCoarse", "fwidthFine", "insertBits", "inverseSqrt", "ldexp", "length", "log", "log2", "max", "min",
    "mix", "modf", "normalize", "pack2x16float", "pack2x16snorm", "pack2x16unorm", "pack4x8snorm", "pack4x8unorm",
    "pack4xI8", "pack4xI8Clamp", "pack4xU8", "pack4xU8Clamp", "pow", "quantizeToF16", "radians", "reflect", "refract",
    "reverseBits", "round", "saturate", "select", "sign", "sin", "sinh", "smoothstep", "sqrt", "step", "tan", "tanh",
    "transpose", "trunc", "unpack2x16float", "unpack2x16snorm", "unpack2x16unorm", "unpack4x8snorm", "unpack4x8unorm",
    "unpack4xI8", "unpack4xU8",
});

constexpr auto kTextureAccess = std::to_array<std::string_view>({
    "textureGather", "textureGatherCompare", "textureLoad", "textureSample", "textureSampleBaseClampToEdge",
    "textureSampleBias", "textureSampleCompare", "textureSampleCompareLevel", "textureSampleGrad", "textureSampleLevel",
});

// These names add to no count, yet they must be listed: call resolution reports a name of kind
// `none` as undefined.
constexpr auto kOther = std::to_array<std::string_view>({
    "arrayLength", "atomicAdd", "atomicAnd", "atomicCompareExchangeWeak", "atomicExchange", "atomicLoad", "atomicMax",
    "atomicMin", "atomicOr", "atomicStore", "atomicSub", "atomicXor", "storageBarrier", "textureBarrier",
    "textureDimensions", "textureNumLayers", "textureNumLevels", "textureNumSamples", "textureStore",
    "workgroupBarrier", "workgroupUniformLoad", "subgroupAdd", "subgroupAll", "subgroupAnd", "subgroupAny",
    "subgroupBallot", "subgroupBroadcast", "subgroupBroadcastFirst", "subgroupElect", "subgroupExclusiveAdd",
    "subgroupExclusiveMul", "subgroupInclusiveAdd", "subgroupInclusiveMul", "subgroupMax", "subgroupMin",
    "subgroupMul", "subgroupOr", "subgroupShuffle", "subgroupShuffleDown", "subgroupShuffleUp", "subgroupShuffleXor",
    "subgroupXor", "quadBroadcast", "quadSwapDiagonal", "quadSwapX", "quadSwapY",
});

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& sorted_or_not, std::string_view name) {
  // A linear search, so the tables may stay in any order.
  return std::find(sorted_or_not.begin(), sorted_or_not.end(), name) != sorted_or_not.end();
}

bool is_scalar_name(std::string_view n) { return n == "bool" || n == "i32" || n == "u32" || n == "f32" || n == "f16"; }

// `vec2`..`vec4`, optionally followed by one of the alias suffixes i, u, f, h.
bool is_vector_name(std::string_view n) {
  // The length test comes first because it keeps `n[3]` in range. `vec3f` has length 5, the digit
  // 3 and the suffix f, so it passes; `vec5` fails on its digit.
  if (n.size() < 4 || !n.starts_with("vec") || n[3] < '2' || n[3] > '4') return false;
  return n.size() == 4 || (n.size() == 5 && (n[4] == 'i' || n[4] == 'u' || n[4] == 'f' || n[4] == 'h'));
}

// `matCxR` with C and R in 2..4, optionally followed by f or h.
bool is_matrix_name(std::string_view n) {
  // Six characters must exist before `n[4]` and `n[5]` are read. In `mat4x3f` these are `x` and
  // `3`, and `n[6]` is the suffix.
  if (n.size() < 6 || !n.starts_with("mat") || n[4] != 'x') return false;
  if (n[3] < '2' || n[3] > '4' || n[5] < '2' || n[5] > '4') return false;
  return n.size() == 6 || (n.size() == 7 && (n[6] == 'f' || n[6] == 'h'));
}

}  // namespace wgsl_builtins_detail

BuiltinKind builtin_function_kind(std::string_view name) {
  using namespace wgsl_builtins_detail;
  if (contains(kArithmetic, name)) return BuiltinKind::arithmetic;
  if (contains(kTextureAccess, name)) return BuiltinKind::texture_access;
  if (contains(kOther, name)) return BuiltinKind::other;
  return BuiltinKind::none;
}

Shape predeclared_type_shape(std::string_view name) {
  using namespace wgsl_builtins_detail;
  if (is_scalar_name(name)) return Shape::scalar;
  if (is_vector_name(name)) return Shape::vector;
  if (is_matrix_name(name)) return Shape::matrix;
  if (name == "array" || name == "atomic" || name == "ptr" || name == "sampler" || name == "sampler_comparison" ||
      name.starts_with("texture_")) {
    return Shape::other;
  }
  return Shape::unknown;
}

bool is_constructible_type(std::string_view name) {
  const Shape shape = predeclared_type_shape(name);
  // `array` shares the shape `other` with atomics, pointers, samplers and textures, which have no
  // constructor, so it is admitted by name.
  return shape == Shape::scalar || shape == Shape::vector || shape == Shape::matrix || name == "array";
}

}  // namespace vesk_render::wgsl
