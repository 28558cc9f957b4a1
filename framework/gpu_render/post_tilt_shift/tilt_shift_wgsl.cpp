#include "framework/gpu_render/post_tilt_shift/tilt_shift_wgsl.h"

namespace vesk_render {
namespace tilt_shift_wgsl_file {

// The radius follows `TiltShift::radius_at` of the CPU reference; both passes use the same
// radius, so the blur is separable. A pixel inside the band has radius 0 and reads its own texel
// on every tap.
constexpr std::string_view kTiltShiftWgsl = R"wgsl(#import vesk::fullscreen

const TAPS: f32 = 8.0;

struct TiltShift {
  band: vec4<f32>,
  blur: vec4<f32>,
  grade: vec4<f32>,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var<uniform> u: TiltShift;
@group(0) @binding(2) var linear_clamp: sampler;

fn blur_radius(uv: vec2<f32>) -> f32 {
  let p = vec2<f32>((uv.x - u.band.x) * u.blur.y, uv.y - u.band.y);
  let across = abs(-p.x * u.blur.z + p.y * u.blur.w);
  let past = max(across - u.band.z, 0.0);
  let t = clamp(past / max(u.band.w, 1e-4), 0.0, 1.0);
  return u.blur.x * t * t * (3.0 - 2.0 * t) * u.grade.z;
}

fn gather(uv: vec2<f32>, axis: vec2<f32>) -> vec4<f32> {
  let stride = blur_radius(uv) / TAPS / vec2<f32>(u.grade.y, u.grade.z);
  var sum = vec4<f32>(0.0);
  var weights = 0.0;
  for (var i = -8; i <= 8; i = i + 1) {
    let k = f32(i) / 8.0;
    let w = exp(-4.5 * k * k);
    sum = sum + textureSampleLevel(src, linear_clamp, uv + axis * stride * f32(i), 0.0) * w;
    weights = weights + w;
  }
  return sum / weights;
}

@fragment
fn fs_horizontal(i: FullscreenOut) -> @location(0) vec4<f32> {
  return gather(i.uv, vec2<f32>(1.0, 0.0));
}

@fragment
fn fs_vertical(i: FullscreenOut) -> @location(0) vec4<f32> {
  var c = gather(i.uv, vec2<f32>(0.0, 1.0));
  if (u.grade.x != 0.0) {
    let luma = dot(c.rgb, vec3<f32>(0.2126, 0.7152, 0.0722));
    c = vec4<f32>(vec3<f32>(luma) + (c.rgb - vec3<f32>(luma)) * (1.0 + u.grade.x), c.a);
  }
  return c;
}
)wgsl";

}  // namespace tilt_shift_wgsl_file

std::string_view tilt_shift_wgsl() { return tilt_shift_wgsl_file::kTiltShiftWgsl; }

}  // namespace vesk_render
