/*
 * Hands out one constant WGSL string for a motion blur in four fragment steps. fs_tile keeps the
 * longest velocity of 16 output pixels along a row, fs_column the longest of 16 such rows, and
 * fs_neighbor the longest over the 3 × 3 tiles around a tile. fs_reconstruct reads that last
 * result to choose the line it samples along, and weighs its taps by depth and speed. The scene
 * binding changes meaning on the way: fs_column and fs_neighbor read velocities from it, while
 * fs_reconstruct reads colour.
 */
#include "framework/gpu_render/post_motion_blur/motion_blur_wgsl.h"

namespace vesk_render {
namespace motion_blur_wgsl_file {

// Velocities are half the displacement over the open shutter, in output pixels, capped to the
// tile size. After upscaling the motion and depth come at the internal resolution: the closest
// surface of the jittered 3 × 3 source footprint stands for the output pixel, so a subpixel
// foreground keeps its own depth and velocity.
constexpr std::string_view kMotionBlurWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth

struct Blur {
  sky_reproject: mat4x4<f32>,
  inverse_projection: mat4x4<f32>,
  params: vec4<f32>,
  jitter: vec4<f32>,
};

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var motion: texture_2d<f32>;
@group(0) @binding(2) var depth: VeskSceneDepth;
@group(0) @binding(3) var linear_clamp: sampler;
@group(0) @binding(4) var<uniform> blur: Blur;
@group(0) @binding(5) var neighbors: texture_2d<f32>;

fn output_size() -> vec2<f32> {
  return blur.params.xy;
}

fn bounded(p: vec2<i32>) -> vec2<i32> {
  return clamp(p, vec2<i32>(0), vec2<i32>(output_size()) - vec2<i32>(1));
}

fn raw_depth(q: vec2<i32>) -> f32 {
  return vesk_scene_depth(depth, q);
}

fn input_pixel(p: vec2<i32>) -> vec2<i32> {
  let d = vec2<i32>(textureDimensions(motion, 0));
  let uv = (vec2<f32>(p) + 0.5) / output_size();
  let centre = clamp(vec2<i32>(floor(uv * vec2<f32>(d) + blur.jitter.xy)), vec2<i32>(0), d - vec2<i32>(1));
  if (all(d == vec2<i32>(output_size()))) {
    return centre;
  }
  var best = centre;
  var best_depth = 2.0;
  for (var y = -1; y <= 1; y = y + 1) {
    for (var x = -1; x <= 1; x = x + 1) {
      let q = clamp(centre + vec2<i32>(x, y), vec2<i32>(0), d - vec2<i32>(1));
      let z = raw_depth(q);
      if (z < best_depth) {
        best_depth = z;
        best = q;
      }
    }
  }
  return best;
}

fn velocity_at(p: vec2<i32>) -> vec2<f32> {
  let q = input_pixel(p);
  var v = textureLoad(motion, q, 0).xy;
  if (raw_depth(q) >= 1.0) {
    let uv = (vec2<f32>(p) + 0.5) / output_size();
    let prev = blur.sky_reproject * vec4<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 1.0, 1.0);
    if (prev.w <= 0.0001) {
      v = vec2<f32>(0.0);
    } else {
      let old_uv = vec2<f32>(prev.x / prev.w * 0.5 + 0.5, -prev.y / prev.w * 0.5 + 0.5);
      v = uv - old_uv;
    }
  }
  v = v * output_size() * (0.5 * blur.params.z);
  return v * min(1.0, blur.params.w / max(length(v), 0.0001));
}

fn largest(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
  return select(a, b, dot(b, b) > dot(a, a));
}

fn eye_depth(p: vec2<i32>) -> f32 {
  let uv = (vec2<f32>(p) + 0.5) / output_size();
  let e = blur.inverse_projection * vec4<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, raw_depth(input_pixel(p)), 1.0);
  return abs(e.z / max(abs(e.w), 0.00001));
}

fn cone(d: f32, s: f32) -> f32 {
  return max(0.0, 1.0 - d / max(s, 0.001));
}

fn cylinder(d: f32, s: f32) -> f32 {
  return 1.0 - smoothstep(0.95 * s, max(1.05 * s, 0.001), d);
}

@fragment
fn fs_tile(i: FullscreenOut) -> @location(0) vec4<f32> {
  let cell = vec2<i32>(floor(i.clip.xy));
  let origin = vec2<i32>(16 * cell.x, cell.y);
  var v = vec2<f32>(0.0);
  for (var k = 0; k < 16; k = k + 1) {
    v = largest(v, velocity_at(bounded(origin + vec2<i32>(k, 0))));
  }
  return vec4<f32>(v, 0.0, 1.0);
}

@fragment
fn fs_column(i: FullscreenOut) -> @location(0) vec4<f32> {
  let cell = vec2<i32>(floor(i.clip.xy));
  let origin = vec2<i32>(cell.x, 16 * cell.y);
  let last = vec2<i32>(textureDimensions(scene, 0)) - vec2<i32>(1);
  var v = vec2<f32>(0.0);
  for (var k = 0; k < 16; k = k + 1) {
    v = largest(v, textureLoad(scene, min(origin + vec2<i32>(0, k), last), 0).xy);
  }
  return vec4<f32>(v, 0.0, 1.0);
}

@fragment
fn fs_neighbor(i: FullscreenOut) -> @location(0) vec4<f32> {
  let cell = vec2<i32>(floor(i.clip.xy));
  let last = vec2<i32>(textureDimensions(scene, 0)) - vec2<i32>(1);
  var v = vec2<f32>(0.0);
  for (var y = -1; y <= 1; y = y + 1) {
    for (var x = -1; x <= 1; x = x + 1) {
      v = largest(v, textureLoad(scene, clamp(cell + vec2<i32>(x, y), vec2<i32>(0), last), 0).xy);
    }
  }
  return vec4<f32>(v, 0.0, 1.0);
}

@fragment
fn fs_reconstruct(i: FullscreenOut) -> @location(0) vec4<f32> {
  let size = output_size();
  let p = bounded(vec2<i32>(floor(i.clip.xy)));
  let centre = textureLoad(scene, p, 0);
  let tiles = vec2<i32>(textureDimensions(neighbors, 0)) - vec2<i32>(1);
  let vmax = textureLoad(neighbors, min(p / 16, tiles), 0).xy;
  if (length(vmax) < 0.5) {
    return centre;
  }
  let uv = (vec2<f32>(p) + 0.5) / size;
  let v = velocity_at(p);
  let speed = length(v);
  let z = eye_depth(p);
  var sum = centre.rgb / max(speed, 1.0);
  var weight = 1.0 / max(speed, 1.0);
  // Fixed per pixel: stratified taps without frame-to-frame noise after a temporal resolve.
  let jitter = fract(52.9829189 * fract(dot(vec2<f32>(p), vec2<f32>(0.06711056, 0.00583715))));
  for (var tap = 0; tap < 16; tap = tap + 1) {
    let t = ((f32(tap) + jitter) / 16.0) * 2.0 - 1.0;
    let offset = vmax * t;
    let sample_uv = uv + offset / size;
    if (any(sample_uv < vec2<f32>(0.0)) || any(sample_uv > vec2<f32>(1.0))) {
      continue;
    }
    let q = bounded(vec2<i32>(sample_uv * size));
    let sample_speed = length(velocity_at(q));
    let sample_z = eye_depth(q);
    let foreground = clamp((z - sample_z) / max(0.01 * z, 0.001), 0.0, 1.0);
    let background = clamp((sample_z - z) / max(0.01 * sample_z, 0.001), 0.0, 1.0);
    let d = length(offset);
    let w = foreground * cone(d, sample_speed) + background * cone(d, speed) +
            2.0 * cylinder(d, min(speed, sample_speed));
    sum = sum + textureSampleLevel(scene, linear_clamp, sample_uv, 0.0).rgb * w;
    weight = weight + w;
  }
  return vec4<f32>(sum / weight, centre.a);
}
)wgsl";

}  // namespace motion_blur_wgsl_file

std::string_view motion_blur_wgsl() { return motion_blur_wgsl_file::kMotionBlurWgsl; }

}  // namespace vesk_render
