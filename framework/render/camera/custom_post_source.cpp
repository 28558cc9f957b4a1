/*
 * Holds the WGSL prelude as one string constant and joins a title's code to its end. The prelude
 * calls `post` ahead of the text that defines it, which works because WGSL lets module-scope
 * declarations be used in any order. The number of line feeds in the constant decides where title
 * code begins, so adding or removing a line means changing kCustomPostFirstLine in the header and
 * the figures in the test.
 */
#include "framework/render/camera/custom_post_source.h"

namespace vesk_render::camera {

namespace {

// Kept byte for byte: titles count their error lines from the line after it.
constexpr std::string_view kCustomPostPrelude = R"wgsl(// Engine prelude of a custom post pass. The title's code is spliced after
// it and defines `fn post(uv: vec2<f32>) -> vec4<f32>`.
//
// group(0): engine values, group(1): the pass's resources. Nothing here
// needs a storage buffer or a compute stage, so the pass stays inside the
// WebGL2 contract.
struct Globals {
  resolution: vec2<f32>,
  time: f32,
  pad: f32,
  inverse_projection: mat4x4<f32>,
};

struct Params {
  v: array<vec4<f32>, 16>,
};

@group(0) @binding(0) var<uniform> globals: Globals;
@group(1) @binding(0) var scene_color: texture_2d<f32>;
@group(1) @binding(1) var scene_sampler: sampler;
@group(1) @binding(2) var scene_depth: texture_2d<f32>;
@group(1) @binding(3) var<uniform> params: Params;

// Size of the frame in pixels.
fn resolution() -> vec2<f32> {
  return globals.resolution;
}

// Seconds since the renderer started.
fn time() -> f32 {
  return globals.time;
}

// Inverse of the camera's projection (identity without a 3D camera).
fn inverse_projection() -> mat4x4<f32> {
  return globals.inverse_projection;
}

// The scene color at `uv` (origin top-left), filtered and clamped to the edge.
fn sample_scene(uv: vec2<f32>) -> vec4<f32> {
  return textureSampleLevel(scene_color, scene_sampler, uv, 0.0);
}

// Scene depth at `uv` (0 near, 1 far; 0 where the frame has no depth).
fn sample_depth(uv: vec2<f32>) -> f32 {
  let size = vec2<i32>(textureDimensions(scene_depth));
  let texel = clamp(vec2<i32>(uv * vec2<f32>(size)), vec2<i32>(0), size - vec2<i32>(1));
  return textureLoad(scene_depth, texel, 0).r;
}

// Parameter `i` (0..64) of the pass's `params`.
fn param(i: u32) -> f32 {
  return params.v[i / 4u][i % 4u];
}

struct FullscreenOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_fullscreen(@builtin(vertex_index) vi: u32) -> FullscreenOut {
  let p = vec2<f32>(f32((vi << 1u) & 2u), f32(vi & 2u)) * 2.0 - 1.0;
  var o: FullscreenOut;
  o.clip = vec4<f32>(p, 0.0, 1.0);
  o.uv = vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  return o;
}

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  return post(i.uv);
}
// ---- title code ----
)wgsl";

}  // namespace

// The view refers to a constant with static storage, so it stays valid for the whole run and needs
// no copy.
std::string_view custom_post_prelude() { return kCustomPostPrelude; }

// The title's code is taken as it is; a missing `post` shows up only when the WGSL is compiled.
std::string custom_post_source(std::string_view title_code) {
  std::string source;
  source.reserve(kCustomPostPrelude.size() + title_code.size());
  source.append(kCustomPostPrelude);
  source.append(title_code);
  return source;
}

}  // namespace vesk_render::camera
