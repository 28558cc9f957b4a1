/*
 * Holds the shader that paints the stylised sky into one cube face at a time, and the CPU twin of
 * its texel-to-direction mapping. `sky_cube_source` composes the text on its first call and hands
 * out the same string afterwards; `sky_cube_shader_source` forwards to it. The face table stands
 * twice, in the WGSL `vesk_sky_cube_direction` and in `cubemap_face_direction`, and the two must
 * change together or they disagree about where a texel points.
 */
#include "framework/gpu_render/sky/sky_cube.h"

#include <algorithm>
#include <cmath>

#include "framework/base/fatal.h"
#include "framework/gpu_render/shader_defs.h"

namespace vesk_render {

namespace {

// Vertex indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
// target.
constexpr std::string_view sky_cube_wgsl = R"wgsl(#import vesk::stylised_sky

struct SkyCubeParams {
  face_size: vec4<u32>,
};

@group(0) @binding(0) var<uniform> cube: SkyCubeParams;
@group(0) @binding(1) var<uniform> style: VeskStylisedSky;

struct SkyCubeOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_sky_cube(@builtin(vertex_index) vi: u32) -> SkyCubeOut {
  let p = vec2<f32>(f32((vi << 1u) & 2u), f32(vi & 2u)) * 2.0 - 1.0;
  var out: SkyCubeOut;
  out.clip = vec4<f32>(p.x, p.y, 0.0, 1.0);
  out.uv = vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  return out;
}

fn vesk_sky_cube_direction(face: u32, u: f32, v: f32) -> vec3<f32> {
  let uc = 2.0 * u - 1.0;
  let vc = 2.0 * v - 1.0;
  var d: vec3<f32>;
  switch (face % 6u) {
    case 0u: { d = vec3<f32>(1.0, -vc, -uc); }
    case 1u: { d = vec3<f32>(-1.0, -vc, uc); }
    case 2u: { d = vec3<f32>(uc, 1.0, vc); }
    case 3u: { d = vec3<f32>(uc, -1.0, -vc); }
    case 4u: { d = vec3<f32>(uc, -vc, 1.0); }
    default: { d = vec3<f32>(-uc, -vc, -1.0); }
  }
  return normalize(d);
}

@fragment
fn fs_sky_cube(in: SkyCubeOut) -> @location(0) vec4<f32> {
  return vec4<f32>(vesk_sky_stylised(style, vesk_sky_cube_direction(cube.face_size.x, in.uv.x, in.uv.y)), 1.0);
}
)wgsl";

}  // namespace

const std::string& sky_cube_source() {
  // A function-local static: concurrent first callers wait for the one composition.
  static const std::string composed = [] {
    auto text = preprocess_shader(sky_cube_wgsl, ShaderDefs());
    if (!text) {
      vesk::fatal("stylised_sky_cube.wgsl composes (see the_stylised_sky_rule_lives_in_one_library): " +
                  to_string(text.error()));
    }
    return std::move(*text);
  }();
  return composed;
}

const std::string& sky_cube_shader_source() { return sky_cube_source(); }

// For example face 0 at (1, 0.5) has uc 1 and vc 0, so d is (1, 0, -1) and the result about
// (0.707, 0, -0.707).
std::array<float, 3> cubemap_face_direction(std::uint8_t face, float u, float v) {
  const float uc = 2.0f * u - 1.0f;
  const float vc = 2.0f * v - 1.0f;
  std::array<float, 3> d{};
  switch (face % 6) {
    case 0: d = {1.0f, -vc, -uc}; break;
    case 1: d = {-1.0f, -vc, uc}; break;
    case 2: d = {uc, 1.0f, vc}; break;
    case 3: d = {uc, -1.0f, -vc}; break;
    case 4: d = {uc, -vc, 1.0f}; break;
    default: d = {-uc, -vc, -1.0f}; break;
  }
  // One component is 1 or -1, so the length is at least 1 and the floor does not take effect.
  const float length = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-8f);
  return {d[0] / length, d[1] / length, d[2] / length};
}

}  // namespace vesk_render
