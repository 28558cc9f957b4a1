/*
 * Holds the WGSL of a temporal upscaler in three fragment stages and hands it out as one string.
 * `fs_prepare` writes motion, a disocclusion factor and the nearest depth for each render pixel;
 * `fs_accumulate` resamples the jittered colour around each display pixel and blends it with
 * reprojected history; `fs_rcas` sharpens that result. They run in this order, and one frame's
 * prepared and history textures are inputs of the next. When `asr.jitter.z` is below 0.5 the
 * history is ignored and accumulation starts again from the current colour. Motion is current UV
 * minus previous UV, so lookups into the past subtract it.
 */
#include "framework/gpu_render/post_upscale/upscale_wgsl.h"

#include <string>

#include "framework/gpu_render/post_stack/post_shaders.h"

namespace vesk_render {
namespace upscale_wgsl_file {

// Scene depth is standard (0 near, 1 far). The accumulate alpha is a signed reactive factor: its
// magnitude is how little the history may be trusted, a negative sign marks a pixel that moved
// by 0.1 display pixels or more, which limits its history weight next frame.
constexpr std::string_view kAsrWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth

const EPSILON: f32 = 1e-3;

struct Asr {
  prev_to_cur: mat4x4<f32>,
  reproject: mat4x4<f32>,
  sizes: vec4<f32>,
  jitter: vec4<f32>,
  lens: vec4<f32>,
  tune: vec4<f32>,
};

@group(0) @binding(0) var depth: VeskSceneDepth;
@group(0) @binding(1) var motion: texture_2d<f32>;
@group(0) @binding(2) var prev_prepared: texture_2d<f32>;
@group(0) @binding(3) var scene_color: texture_2d<f32>;
@group(0) @binding(4) var history: texture_2d<f32>;
@group(0) @binding(5) var prepared: texture_2d<f32>;
@group(0) @binding(6) var linear_clamp: sampler;
@group(0) @binding(7) var<uniform> asr: Asr;
@group(0) @binding(8) var accumulated: texture_2d<f32>;

fn depth_at(q: vec2<i32>) -> f32 {
  return vesk_scene_depth(depth, q);
}

fn view_depth(z: f32) -> f32 {
  let near = asr.lens.x;
  let far = asr.lens.y;
  if (asr.lens.z > 0.5) {
    return near + z * (far - near);
  }
  return near * far / max(far - z * (far - near), 1e-9);
}

fn to_ycocg(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

fn from_ycocg(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z);
}

fn max3(c: vec3<f32>) -> f32 {
  return max(c.x, max(c.y, c.z));
}

fn compress(x: vec3<f32>) -> vec3<f32> {
  return x / (max(0.0, max3(x)) + 1.0);
}

fn expand(x: vec3<f32>) -> vec3<f32> {
  return x / max(1e-3, 1.0 - max3(x));
}

// Lanczos-2 of a squared distance, the polynomial form without trigonometry.
fn lanczos2(x2: f32) -> f32 {
  let x = min(x2, 4.0);
  let a = 0.4 * x - 1.0;
  let b = 0.25 * x - 1.0;
  return (1.5625 * a * a - 0.5625) * b * b;
}

fn history_sample(uv: vec2<f32>) -> vec4<f32> {
  return post_history_catmull_rom(history, linear_clamp, uv);
}

fn is_nan(x: f32) -> bool {
  return (bitcast<u32>(x) & 0x7fffffffu) > 0x7f800000u;
}

fn inside_unit(uv: vec2<f32>) -> bool {
  return all(uv >= vec2<f32>(0.0)) && all(uv <= vec2<f32>(1.0));
}

@fragment
fn fs_prepare(i: FullscreenOut) -> @location(0) vec4<f32> {
  let size = asr.sizes.xy;
  let dims = vec2<i32>(size);
  let p = vec2<i32>(floor(i.clip.xy));
  var smallest = 1.0;
  var best = p;
  for (var dy = -1; dy <= 1; dy = dy + 1) {
    for (var dx = -1; dx <= 1; dx = dx + 1) {
      let q = p + vec2<i32>(dx, dy);
      if (any(q < vec2<i32>(0)) || any(q >= dims)) {
        continue;
      }
      let d = depth_at(q);
      if (d < smallest) {
        smallest = d;
        best = q;
      }
    }
  }
  let nearest = max(smallest, 0.0);
  let uv = (vec2<f32>(p) + 0.5) / size;
  var mv = textureLoad(motion, best, 0).xy;
  if (nearest >= 1.0) {
    // No surface: the far plane moves with the camera alone.
    let prev = asr.reproject * vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 1.0, 1.0);
    mv = uv - vec2<f32>(prev.x / prev.w * 0.5 + 0.5, 0.5 - prev.y / prev.w * 0.5);
  }
  var clip = 0.0;
  let previous_uv = uv - mv;
  if (asr.jitter.z > 0.5 && nearest < 1.0 && inside_unit(previous_uv)) {
    let current = view_depth(nearest);
    let pos = previous_uv * size - 0.5;
    let base = floor(pos);
    let f = pos - base;
    var separation = 0.0;
    var weights = 0.0;
    for (var k = 0; k < 4; k = k + 1) {
      let o = vec2<i32>(k % 2, k / 2);
      let q = vec2<i32>(base) + o;
      if (any(q < vec2<i32>(0)) || any(q >= dims)) {
        continue;
      }
      let wx = select(1.0 - f.x, f.x, o.x == 1);
      let wy = select(1.0 - f.y, f.y, o.y == 1);
      let w = wx * wy;
      if (w <= 0.01) {
        continue;
      }
      let prev_depth = textureLoad(prev_prepared, q, 0).a;
      if (prev_depth >= 1.0) {
        continue;
      }
      let quv = (vec2<f32>(q) + 0.5) / size;
      let c = asr.prev_to_cur * vec4<f32>(quv.x * 2.0 - 1.0, 1.0 - quv.y * 2.0, prev_depth, 1.0);
      if (c.w <= 1e-6) {
        continue;
      }
      let prev_view = view_depth(c.z / c.w);
      let diff = current - prev_view;
      if (diff > 0.0) {
        let diag = length(size);
        let needed = 1.37e-5 * asr.lens.w * diag * max(current, prev_view);
        let resolution = clamp(diag / length(vec2<f32>(1920.0, 1080.0)), 0.0, 1.0);
        separation = separation + pow(clamp(needed / diff, 0.0, 1.0), mix(1.0, 3.0, resolution)) * w;
        weights = weights + w;
      }
    }
    if (weights > 0.0) {
      clip = clamp(1.0 - separation / weights, 0.0, 1.0);
    }
  }
  return vec4<f32>(mv, clip, nearest);
}

@fragment
fn fs_accumulate(i: FullscreenOut) -> @location(0) vec4<f32> {
  let internal = asr.sizes.xy;
  let display = asr.sizes.zw;
  let jitter = asr.jitter.xy;
  let q = floor(i.clip.xy);
  let downscale = internal / display;
  let hr_uv = (q + 0.5) / display;
  let source_position = (q + 0.5) * downscale;
  let source_pixel = floor(source_position + jitter);
  let base_offset = (source_pixel + 0.5 - jitter) - source_position;

  let prep = textureSampleLevel(prepared, linear_clamp, hr_uv + jitter / internal, 0.0);
  let mv = prep.xy;
  let depth_clip = clamp(prep.z, 0.0, 1.0);
  let velocity = length(mv * display);
  let reprojected = hr_uv - mv;
  let existing = inside_unit(reprojected);
  let new_sample = !existing || asr.jitter.z < 0.5;

  var history_colour = vec3<f32>(0.0);
  var reactive = 0.0;
  var was_moving = false;
  if (!new_sample) {
    history_colour = max(history_sample(reprojected).rgb, vec3<f32>(0.0));
    let signed_reactive = textureSampleLevel(history, linear_clamp, reprojected, 0.0).a;
    was_moving = signed_reactive < 0.0;
    reactive = abs(signed_reactive);
  }

  let kernel_reactive = max(reactive, select(0.0, 1.0, new_sample));
  let bias_max = min(1.99, 1.0 + (1.0 / downscale.x - 1.0)) * (1.0 - kernel_reactive);
  let bias_min = max(1.0, (1.0 + bias_max) * 0.3);
  let bias = mix(bias_max, bias_min, max(0.0, max(0.25 * depth_clip, kernel_reactive)));
  let rectification_bias = mix(-2.0, -3.0, clamp(velocity / 50.0, 0.0, 1.0));

  var taps = array<vec2<f32>, 9>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0), vec2<f32>(-1.0, 1.0),
                                 vec2<f32>(1.0, 1.0), vec2<f32>(0.0, -1.0), vec2<f32>(-1.0, 0.0),
                                 vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0));
  let last = vec2<i32>(internal) - vec2<i32>(1);
  var sum_colour = vec3<f32>(0.0);
  var sum_weight = 0.0;
  var box_min = vec3<f32>(0.0);
  var box_max = vec3<f32>(0.0);
  var box_centre = vec3<f32>(0.0);
  var box_moment = vec3<f32>(0.0);
  var box_weight = 0.0;
  for (var k = 0; k < 9; k = k + 1) {
    let tap = taps[k];
    let texel = clamp(vec2<i32>(source_pixel + tap), vec2<i32>(0), last);
    let c = to_ycocg(max(textureLoad(scene_color, texel, 0).rgb, vec3<f32>(0.0)));
    let offset = base_offset + tap;
    let scaled = offset * bias;
    let w = lanczos2(dot(scaled, scaled));
    sum_colour = sum_colour + c * w;
    sum_weight = sum_weight + w;
    let b = exp(rectification_bias * dot(offset, offset));
    if (k == 0) {
      box_min = c;
      box_max = c;
      box_centre = c * b;
      box_moment = c * c * b;
      box_weight = b;
    } else {
      box_min = min(box_min, c);
      box_max = max(box_max, c);
      box_centre = box_centre + c * b;
      box_moment = box_moment + c * c * b;
      box_weight = box_weight + b;
    }
  }
  if (abs(box_weight) <= 1e-3) {
    box_weight = 1.0;
  }
  box_centre = box_centre / box_weight;
  let box_spread = sqrt(abs(box_moment / box_weight - box_centre * box_centre));

  var upsampled = box_centre;
  var up_weight = 0.0;
  if (sum_weight > 1e-3) {
    upsampled = clamp(sum_colour / sum_weight, box_min, box_max);
    up_weight = sum_weight / 9.0;
  }

  var accumulation = select(0.0, 1.0, existing) * (1.0 - reactive) * (1.0 - depth_clip);
  accumulation = min(accumulation, mix(accumulation, 10.0 * up_weight,
                                       max(select(0.0, 1.0, was_moving), clamp(10.0 * velocity, 0.0, 1.0))));
  accumulation = min(accumulation, mix(accumulation, up_weight, clamp(velocity / 20.0, 0.0, 1.0)));

  var result = from_ycocg(upsampled);
  if (!new_sample) {
    var h = to_ycocg(history_colour);
    let scale_influence = min(20.0, pow(1.0 / max(downscale.x * downscale.y, 1e-4), 3.0));
    let velocity_factor = clamp(velocity / 20.0, 0.0, 1.0);
    let box_scale = mix(scale_influence, 1.0, max(depth_clip, velocity_factor));
    let lo = max(box_min, box_centre - box_spread * box_scale);
    let hi = min(box_max, box_centre + box_spread * box_scale);
    if (any(h < lo) || any(h > hi)) {
      h = clamp(h, lo, hi);
      accumulation = min(accumulation, 0.1);
    }
    let alpha = up_weight / max(1e-3, accumulation + up_weight);
    result = expand(from_ycocg(mix(to_ycocg(compress(from_ycocg(h))), to_ycocg(compress(from_ycocg(upsampled))), alpha)));
  }
  if (is_nan(result.r) || is_nan(result.g) || is_nan(result.b)) {
    result = vec3<f32>(0.0);
  }
  result = max(result, vec3<f32>(0.0));

  var r = min(0.99, reactive);
  r = max(r, mix(r, 0.4, clamp(velocity, 0.0, 1.0)));
  r = max(r * r, 0.1 * depth_clip);
  if (new_sample) {
    r = 1.0;
  }
  if (clamp(10.0 * velocity, 0.0, 1.0) >= 1.0) {
    r = -max(1e-3, r);
  }
  return vec4<f32>(result, r);
}

fn rcas_tap(p: vec2<i32>, last: vec2<i32>) -> vec3<f32> {
  return compress(textureLoad(accumulated, clamp(p, vec2<i32>(0), last), 0).rgb);
}

fn rcas_luma(x: vec3<f32>) -> f32 {
  return 0.5 * x.b + 0.5 * x.r + x.g;
}

@fragment
fn fs_rcas(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(i.clip.xy));
  let last = vec2<i32>(textureDimensions(accumulated, 0)) - vec2<i32>(1);
  let b = rcas_tap(p + vec2<i32>(0, -1), last);
  let d = rcas_tap(p + vec2<i32>(-1, 0), last);
  let e = rcas_tap(p, last);
  let f = rcas_tap(p + vec2<i32>(1, 0), last);
  let h = rcas_tap(p + vec2<i32>(0, 1), last);
  let mn = min(min(b, d), min(f, h));
  let mx = max(max(b, d), max(f, h));
  let hit_min = min(mn, e) / (4.0 * max(mx, vec3<f32>(1e-5)));
  let hit_max = (vec3<f32>(1.0) - max(mx, e)) / (4.0 * mn - vec3<f32>(4.0));
  let lobe_rgb = max(-hit_min, hit_max);
  let strength = exp2(2.0 * clamp(asr.tune.x, 0.0, 1.0) - 2.0);
  var lobe = max(-0.1875, min(max3(lobe_rgb), 0.0)) * strength;
  let lb = rcas_luma(b);
  let ld = rcas_luma(d);
  let le = rcas_luma(e);
  let lf = rcas_luma(f);
  let lh = rcas_luma(h);
  let luma_max = max(max(max(lb, ld), max(lf, lh)), le);
  let luma_min = min(min(min(lb, ld), min(lf, lh)), le);
  let n = clamp(abs(0.25 * (lb + ld + lf + lh) - le) / max(luma_max - luma_min, 1e-5), 0.0, 1.0);
  lobe = lobe * (1.0 - 0.5 * n);
  let sharp = (lobe * (b + d + h + f) + e) / (4.0 * lobe + 1.0);
  return vec4<f32>(expand(max(sharp, vec3<f32>(0.0))), 1.0);
}
)wgsl";

}  // namespace upscale_wgsl_file

// Trust in the history recovers gradually after a restart. A new sample stores alpha 1, so on the
// next frame the accumulation is 0 and the blend takes only current colour. For a still,
// unoccluded pixel the stored value then becomes 0.99 squared, 0.9801, then about 0.961, and the
// history gains weight as it falls. History outside the neighbourhood's colour box is clamped to
// it and its accumulation limited to 0.1, which curbs ghosting. The blend runs on compressed
// colours so that one very bright sample does not dominate, and NaN becomes black because the
// history would otherwise carry it into later frames.
std::string_view asr_wgsl() {
  // `history_sample` calls a Catmull-Rom function that the literal does not define, so its source
  // is appended. WGSL allows a function to be used before its declaration, so it can go at the
  // end, leaving the `#import` lines at the top. The static initialiser joins the texts once, on
  // the first call, even if several threads arrive together. The string is never deleted, so code
  // that runs during static destruction can still read it.
  static const std::string* const text =
      new std::string(std::string(upscale_wgsl_file::kAsrWgsl) + std::string(post_history_catmull_rom_wgsl()));
  // The view stays valid for the life of the process. It covers all the stages, whose binding
  // numbers 0 to 8 are repeated in the pass bodies and must change together with them. In the
  // sharpening stage the lobe never goes below -0.1875, which keeps the divisor 4 * lobe + 1 at
  // 0.25 or more; loosening that limit to -0.25 would allow a division by zero. `asr.tune.x` from
  // 0 to 1 scales the strength from 0.25 to 1, so 0 still sharpens a little.
  return *text;
}

}  // namespace vesk_render
