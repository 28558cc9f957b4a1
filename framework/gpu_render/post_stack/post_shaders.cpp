/*
 * Stores the WGSL text of the post passes as string literals and hands out views of them, with no
 * work done apart from joining the TAA text on first use. The texts contain #import and #ifdef
 * lines, which WGSL itself lacks, so a preprocessor has to resolve them before a shader module is
 * made. The passes meet in shared data: the exposure program writes the ExposureState that the
 * tone map reads in its AUTO_EXPOSURE variant, so both copies of that struct must keep the same
 * fields in the same order. The vec4 uniform fields likewise have to match the float arrays built
 * in prepare.cpp, position by position.
 */
#include "framework/gpu_render/post_stack/post_shaders.h"

#include <string>

namespace vesk_render {
namespace {

// The display resolve, per output pixel: lens warp and colour split, bloom mix, exposure, tone
// curve, grading table, vignette, underwater look, film grain and the display dither, then the
// encoding. The sRGB transfer functions here take values already clamped to 0..1.
constexpr std::string_view kPostTonemapWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::color

struct Tonemap {
  params: vec4<f32>,
  water: vec4<f32>,
  tint: vec4<f32>,
  grain: vec4<f32>,
};

struct ExposureState {
  exposure: f32,
  target_exposure: f32,
  average_luminance: f32,
  frames: u32,
};

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var linear_clamp: sampler;
@group(0) @binding(2) var<uniform> tm: Tonemap;
@group(0) @binding(3) var bloom: texture_2d<f32>;
@group(0) @binding(4) var grade_lut: texture_3d<f32>;
#ifdef AUTO_EXPOSURE
@group(0) @binding(5) var<storage, read> exposure_state: ExposureState;
#endif

fn post_srgb_encode(c: vec3<f32>) -> vec3<f32> {
  return select(1.055 * pow(c, vec3<f32>(1.0 / 2.4)) - 0.055, c * 12.92, c <= vec3<f32>(0.0031308));
}

fn post_srgb_decode(c: vec3<f32>) -> vec3<f32> {
  return select(pow((c + 0.055) / 1.055, vec3<f32>(2.4)), c / 12.92, c <= vec3<f32>(0.04045));
}

// A hash of the pixel and the seed in [0, 1), all arithmetic wrapping in 32 bits.
fn grain_noise(p: vec2<u32>, s: u32) -> f32 {
  var v = p.x * 1664525u + p.y * 1013904223u + s * 747796405u;
  v = v * 747796405u + 2891336453u;
  let w = ((v >> ((v >> 28u) + 4u)) ^ v) * 277803737u;
  return f32((w >> 22u) ^ w) / 4294967296.0;
}

fn hdr_at(uv: vec2<f32>) -> vec3<f32> {
  let s = textureSampleLevel(scene, linear_clamp, uv, 0.0).rgb;
  let b = textureSampleLevel(bloom, linear_clamp, uv, 0.0).rgb;
  return s + b * tm.params.y;
}

fn tone_aces(c: vec3<f32>) -> vec3<f32> {
  return clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), vec3<f32>(0.0), vec3<f32>(1.0));
}

fn tone_agx(c: vec3<f32>) -> vec3<f32> {
  let inset = mat3x3<f32>(
      vec3<f32>(0.842479062253094, 0.0423282422610123, 0.0423756549057051),
      vec3<f32>(0.0784335999999992, 0.878468636469772, 0.0784336),
      vec3<f32>(0.0792237451477643, 0.0791661274605434, 0.879142973793104));
  let outset = mat3x3<f32>(
      vec3<f32>(1.19687900512017, -0.0528968517574562, -0.0529716355144438),
      vec3<f32>(-0.0980208811401368, 1.15190312990417, -0.0980434501171241),
      vec3<f32>(-0.0990297440797205, -0.0989611768448433, 1.15107367264116));
  var v = inset * max(c, vec3<f32>(1e-10));
  v = clamp(log2(v), vec3<f32>(-12.47393), vec3<f32>(4.026069));
  v = (v + 12.47393) / (4.026069 + 12.47393);
  let v2 = v * v;
  let v4 = v2 * v2;
  v = 15.5 * v4 * v2 - 40.14 * v4 * v + 31.96 * v4 - 6.868 * v2 * v + 0.4298 * v2 + 0.1191 * v - 0.00232;
  v = outset * v;
  return pow(max(v, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn tone_neutral(c_in: vec3<f32>) -> vec3<f32> {
  let x = min(c_in.r, min(c_in.g, c_in.b));
  let offset = select(0.04, x - 6.25 * x * x, x < 0.08);
  var c = c_in - offset;
  let peak = max(c.r, max(c.g, c.b));
  if (peak < 0.76) {
    return c;
  }
  let d = 0.24;
  let new_peak = 1.0 - d * d / (peak + d - 0.76);
  c = c * (new_peak / peak);
  let g = 1.0 - 1.0 / (0.15 * (peak - new_peak) + 1.0);
  return mix(c, vec3<f32>(new_peak), g);
}

fn tone(c: vec3<f32>) -> vec3<f32> {
#ifdef TONEMAP_ACES
  return tone_aces(c);
#else
#ifdef TONEMAP_AGX
  return tone_agx(c);
#else
#ifdef TONEMAP_NEUTRAL
  return tone_neutral(c);
#else
  return clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
#endif
#endif
#endif
}

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  var lens_uv = i.uv;
  var split = vec2<f32>(0.0);
  if (tm.grain.z > 0.0 || tm.grain.w != 0.0) {
    let dims = vec2<f32>(textureDimensions(scene, 0));
    let aspect = dims.x / max(dims.y, 1.0);
    let p = i.uv - 0.5;
    let r2 = ((p.x * aspect) * (p.x * aspect) + p.y * p.y) / (0.25 * (aspect * aspect + 1.0));
    lens_uv = 0.5 + p * (1.0 + tm.grain.w * r2 * 0.25);
    split = p * r2 * tm.grain.z * 0.05;
  }
  var hdr = hdr_at(lens_uv);
  if (tm.grain.z > 0.0) {
    hdr.r = hdr_at(lens_uv + split).r;
    hdr.b = hdr_at(lens_uv - split).b;
  }
#ifdef AUTO_EXPOSURE
  let exposure = exposure_state.exposure;
#else
  let exposure = tm.params.x;
#endif
  var rgb = tone(max(hdr * exposure, vec3<f32>(0.0)));

  let strength = clamp(tm.params.w, 0.0, 1.0);
  if (strength > 0.0) {
    let size = max(tm.tint.w, 2.0);
    let e = clamp(post_srgb_encode(clamp(rgb, vec3<f32>(0.0), vec3<f32>(1.0))), vec3<f32>(0.0), vec3<f32>(1.0));
    let table_uv = e * ((size - 1.0) / size) + 0.5 / size;
    let table = clamp(textureSampleLevel(grade_lut, linear_clamp, table_uv, 0.0).rgb, vec3<f32>(0.0), vec3<f32>(1.0));
    rgb = mix(rgb, post_srgb_decode(table), strength);
  }

  let d = distance(i.uv, vec2<f32>(0.5));
  rgb = rgb * (1.0 - smoothstep(0.35, 0.95, d) * clamp(tm.params.z, 0.0, 1.0));

  let water_mix = clamp(tm.water.x, 0.0, 1.0);
  if (water_mix > 0.0) {
    let o = max(tm.water.w, 0.0) * 4.0;
    var wet = rgb * exp(-min(o, 8.0) * vec3<f32>(1.4, 0.55, 0.28));
    wet = mix(wet, tm.tint.rgb, clamp(1.0 - exp(-o), 0.0, 1.0));
    let t = tm.water.z;
    let ripple = sin(i.uv.x * 18.0 + t * 1.7) * sin(i.uv.y * 14.0 - t * 1.3) + sin((i.uv.x + i.uv.y) * 11.0 + t * 0.9);
    let caustic = 1.0 + (clamp(1.0 + ripple * 0.25, 0.5, 1.5) - 1.0) * clamp(tm.water.y, 0.0, 1.0);
    rgb = mix(rgb, wet * caustic, water_mix);
  }

  var encoded = post_srgb_encode(clamp(rgb, vec3<f32>(0.0), vec3<f32>(1.0)));
  let pixel = vec2<u32>(i.clip.xy);
  let grain = clamp(tm.grain.x, 0.0, 1.0);
  if (grain > 0.0) {
    let n = grain_noise(pixel, u32(tm.grain.y)) - 0.5;
    encoded = clamp(encoded + n * grain, vec3<f32>(0.0), vec3<f32>(1.0));
  }
  // The display dither, whatever the grain: it breaks up banding in smooth gradients.
  encoded = clamp(encoded + (grain_noise(pixel, 0u) - 0.5) / 255.0, vec3<f32>(0.0), vec3<f32>(1.0));
#ifdef ENCODE_SRGB
  return vec4<f32>(encoded, 1.0);
#else
  return vec4<f32>(post_srgb_decode(encoded), 1.0);
#endif
}
)wgsl";

// The histogram auto-exposure: "histogram" counts the scene's pixels into 256 log-luminance bins
// (bin 0 holds black, which never counts), "adapt" averages the bins between the percentiles and
// moves the stored exposure toward mid grey at limited speeds, clearing the bins for next frame.
constexpr std::string_view kPostExposureWgsl = R"wgsl(#import vesk::color

struct ExposureParams {
  range: vec4<f32>,
  adapt: vec4<f32>,
};

struct ExposureState {
  exposure: f32,
  target_exposure: f32,
  average_luminance: f32,
  frames: u32,
};

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var<uniform> params: ExposureParams;
@group(0) @binding(2) var<storage, read_write> bins: array<atomic<u32>, 256>;
@group(0) @binding(3) var<storage, read_write> state: ExposureState;

var<workgroup> local_bins: array<atomic<u32>, 256>;
var<workgroup> counts: array<u32, 256>;

@compute @workgroup_size(16, 16)
fn histogram(@builtin(global_invocation_id) gid: vec3<u32>, @builtin(local_invocation_index) li: u32) {
  atomicStore(&local_bins[li], 0u);
  workgroupBarrier();
  let dims = textureDimensions(scene, 0);
  if (gid.x < dims.x && gid.y < dims.y) {
    let luminance = vesk_luminance(textureLoad(scene, vec2<i32>(gid.xy), 0).rgb);
    var bin = 0u;
    if (luminance >= 1e-5) {
      let t = clamp((log2(luminance) - params.range.x) / params.range.y, 0.0, 1.0);
      bin = u32(t * 254.0 + 1.0);
    }
    atomicAdd(&local_bins[bin], 1u);
  }
  workgroupBarrier();
  atomicAdd(&bins[li], atomicLoad(&local_bins[li]));
}

@compute @workgroup_size(256)
fn adapt(@builtin(local_invocation_index) li: u32) {
  counts[li] = atomicLoad(&bins[li]);
  atomicStore(&bins[li], 0u);
  workgroupBarrier();
  if (li != 0u) {
    return;
  }
  var total = 0.0;
  for (var b = 1u; b < 256u; b = b + 1u) {
    total = total + f32(counts[b]);
  }
  let low = total * params.range.z;
  let high = total * params.range.w;
  var seen = 0.0;
  var sum = 0.0;
  var weight = 0.0;
  for (var b = 1u; b < 256u; b = b + 1u) {
    let count = f32(counts[b]);
    let take = max(min(seen + count, high) - max(seen, low), 0.0);
    sum = sum + take * f32(b);
    weight = weight + take;
    seen = seen + count;
  }
  var goal_exposure = state.exposure;
  var average = state.average_luminance;
  if (weight > 0.0) {
    let t = (sum / weight - 1.0) / 254.0;
    average = exp2(params.range.x + t * params.range.y);
    goal_exposure = 0.18 * exp2(params.adapt.w) / average;
  }
  var exposure = goal_exposure;
  if (state.frames > 0u && state.exposure > 0.0) {
    let current = log2(state.exposure);
    let goal = log2(goal_exposure);
    let speed = select(params.adapt.y, params.adapt.x, goal < current);
    let limit = speed * params.adapt.z;
    exposure = exp2(current + clamp(goal - current, -limit, limit));
  }
  state.exposure = exposure;
  state.target_exposure = goal_exposure;
  state.average_luminance = average;
  state.frames = state.frames + 1u;
}
)wgsl";

// The mip-chain bloom: a 13-tap downsample (Karis-weighted with the soft-knee threshold on the
// first step), then 3 × 3 tent upsamples that the blend state adds into the larger level.
constexpr std::string_view kPostBloomWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::color

struct Bloom {
  params: vec4<f32>,
  texel: vec4<f32>,
};

@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var linear_clamp: sampler;
@group(0) @binding(2) var<uniform> bloom: Bloom;

fn tap(uv: vec2<f32>, dx: f32, dy: f32) -> vec3<f32> {
  return textureSampleLevel(source, linear_clamp, uv + vec2<f32>(dx, dy) * bloom.texel.xy, 0.0).rgb;
}

struct Boxes {
  g0: vec3<f32>,
  g1: vec3<f32>,
  g2: vec3<f32>,
  g3: vec3<f32>,
  g4: vec3<f32>,
};

fn boxes(uv: vec2<f32>) -> Boxes {
  let a = tap(uv, -2.0, -2.0);
  let b = tap(uv, 0.0, -2.0);
  let c = tap(uv, 2.0, -2.0);
  let d = tap(uv, -2.0, 0.0);
  let e = tap(uv, 0.0, 0.0);
  let f = tap(uv, 2.0, 0.0);
  let g = tap(uv, -2.0, 2.0);
  let h = tap(uv, 0.0, 2.0);
  let k = tap(uv, 2.0, 2.0);
  let j0 = tap(uv, -1.0, -1.0);
  let j1 = tap(uv, 1.0, -1.0);
  let j2 = tap(uv, -1.0, 1.0);
  let j3 = tap(uv, 1.0, 1.0);
  var result: Boxes;
  result.g0 = (j0 + j1 + j2 + j3) * 0.25;
  result.g1 = (a + b + d + e) * 0.25;
  result.g2 = (b + c + e + f) * 0.25;
  result.g3 = (d + e + g + h) * 0.25;
  result.g4 = (e + f + h + k) * 0.25;
  return result;
}

fn karis_weight(share: f32, c: vec3<f32>) -> f32 {
  return share / (1.0 + vesk_luminance(c));
}

fn threshold(c: vec3<f32>) -> vec3<f32> {
  let t = bloom.params.x;
  let k = max(bloom.params.y, 1e-4);
  let brightness = max(c.r, max(c.g, c.b));
  var soft = clamp(brightness - t + k, 0.0, 2.0 * k);
  soft = soft * soft / (4.0 * k + 1e-4);
  let w = max(soft, brightness - t) / max(brightness, 1e-4);
  return c * max(w, 0.0);
}

@fragment
fn fs_prefilter(i: FullscreenOut) -> @location(0) vec4<f32> {
  let g = boxes(i.uv);
  let w0 = karis_weight(0.5, g.g0);
  let w1 = karis_weight(0.125, g.g1);
  let w2 = karis_weight(0.125, g.g2);
  let w3 = karis_weight(0.125, g.g3);
  let w4 = karis_weight(0.125, g.g4);
  let sum = g.g0 * w0 + g.g1 * w1 + g.g2 * w2 + g.g3 * w3 + g.g4 * w4;
  return vec4<f32>(threshold(sum / (w0 + w1 + w2 + w3 + w4)), 1.0);
}

@fragment
fn fs_downsample(i: FullscreenOut) -> @location(0) vec4<f32> {
  let g = boxes(i.uv);
  return vec4<f32>(g.g0 * 0.5 + (g.g1 + g.g2 + g.g3 + g.g4) * 0.125, 1.0);
}

@fragment
fn fs_upsample(i: FullscreenOut) -> @location(0) vec4<f32> {
  let r = bloom.params.z;
  var sum = tap(i.uv, 0.0, 0.0) * 4.0;
  sum = sum + (tap(i.uv, -r, 0.0) + tap(i.uv, r, 0.0) + tap(i.uv, 0.0, -r) + tap(i.uv, 0.0, r)) * 2.0;
  sum = sum + tap(i.uv, -r, -r) + tap(i.uv, r, -r) + tap(i.uv, -r, r) + tap(i.uv, r, r);
  return vec4<f32>(sum / 16.0, 1.0);
}
)wgsl";

// FXAA 3.11 quality on the display-referred image: local contrast, edge orientation, a search
// of ten steps each way along the edge, and a resample across it.
constexpr std::string_view kPostFxaaWgsl = R"wgsl(#import vesk::fullscreen

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var linear_clamp: sampler;

const EDGE_THRESHOLD: f32 = 0.125;
const EDGE_THRESHOLD_MIN: f32 = 0.0312;
const SUBPIXEL: f32 = 0.75;

fn luma(c: vec3<f32>) -> f32 {
  return sqrt(dot(c, vec3<f32>(0.299, 0.587, 0.114)));
}

fn luma_at(uv: vec2<f32>) -> f32 {
  return luma(textureSampleLevel(src, linear_clamp, uv, 0.0).rgb);
}

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  let texel = 1.0 / vec2<f32>(textureDimensions(src, 0));
  let uv = i.uv;
  let centre = textureSampleLevel(src, linear_clamp, uv, 0.0);
  let m = luma(centre.rgb);
  let n = luma_at(uv + vec2<f32>(0.0, -texel.y));
  let s = luma_at(uv + vec2<f32>(0.0, texel.y));
  let e = luma_at(uv + vec2<f32>(texel.x, 0.0));
  let w = luma_at(uv + vec2<f32>(-texel.x, 0.0));
  let hi = max(m, max(max(n, s), max(e, w)));
  let lo = min(m, min(min(n, s), min(e, w)));
  let contrast = hi - lo;
  if (contrast < max(EDGE_THRESHOLD_MIN, hi * EDGE_THRESHOLD)) {
    return centre;
  }
  let ne = luma_at(uv + vec2<f32>(texel.x, -texel.y));
  let nw = luma_at(uv + vec2<f32>(-texel.x, -texel.y));
  let se = luma_at(uv + vec2<f32>(texel.x, texel.y));
  let sw = luma_at(uv + vec2<f32>(-texel.x, texel.y));

  let average = (2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0;
  let sub = clamp(abs(average - m) / contrast, 0.0, 1.0);
  let smoothed = (3.0 - 2.0 * sub) * sub * sub;
  let subpixel_blend = smoothed * smoothed * SUBPIXEL;

  let horizontal = 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e) + abs(nw + sw - 2.0 * w);
  let vertical = 2.0 * abs(e + w - 2.0 * m) + abs(ne + nw - 2.0 * n) + abs(se + sw - 2.0 * s);
  let is_horizontal = horizontal >= vertical;

  let positive = select(e, s, is_horizontal);
  let negative = select(w, n, is_horizontal);
  var step_length = select(texel.x, texel.y, is_horizontal);
  let gradient_positive = abs(positive - m);
  let gradient_negative = abs(negative - m);
  var opposite = positive;
  var gradient = gradient_positive;
  if (gradient_positive < gradient_negative) {
    step_length = -step_length;
    opposite = negative;
    gradient = gradient_negative;
  }
  let across = select(vec2<f32>(step_length, 0.0), vec2<f32>(0.0, step_length), is_horizontal);
  let along = select(vec2<f32>(0.0, texel.y), vec2<f32>(texel.x, 0.0), is_horizontal);
  let edge_uv = uv + across * 0.5;
  let edge_luma = (m + opposite) * 0.5;
  let threshold = gradient * 0.25;

  var p = edge_uv + along;
  var q = edge_uv - along;
  var delta_p = luma_at(p) - edge_luma;
  var delta_q = luma_at(q) - edge_luma;
  var done_p = abs(delta_p) >= threshold;
  var done_q = abs(delta_q) >= threshold;
  var steps = array<f32, 10>(1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 4.0, 8.0);
  for (var k = 0u; k < 10u; k = k + 1u) {
    if (done_p && done_q) {
      break;
    }
    if (!done_p) {
      p = p + along * steps[k];
      delta_p = luma_at(p) - edge_luma;
      done_p = abs(delta_p) >= threshold;
    }
    if (!done_q) {
      q = q - along * steps[k];
      delta_q = luma_at(q) - edge_luma;
      done_q = abs(delta_q) >= threshold;
    }
  }

  let dp = select(p.y - uv.y, p.x - uv.x, is_horizontal);
  let dq = select(uv.y - q.y, uv.x - q.x, is_horizontal);
  let nearest = min(dp, dq);
  let end_positive = select(delta_q >= 0.0, delta_p >= 0.0, dp <= dq);
  var edge_blend = 0.0;
  if (end_positive != (m - edge_luma >= 0.0)) {
    edge_blend = 0.5 - nearest / (dp + dq);
  }
  let blend = max(edge_blend, subpixel_blend);
  return textureSampleLevel(src, linear_clamp, uv + across * blend, 0.0);
}
)wgsl";

// The history filter of the temporal passes: Catmull-Rom from five bilinear taps over all four
// channels (the four corner taps of the full filter dropped), without a final clamp.
constexpr std::string_view kPostHistoryCatmullRomWgsl = R"wgsl(
fn post_history_catmull_rom(image: texture_2d<f32>, taps: sampler, uv: vec2<f32>) -> vec4<f32> {
  let size = vec2<f32>(textureDimensions(image, 0));
  let pos = uv * size;
  let centre = floor(pos - 0.5) + 0.5;
  let f = pos - centre;
  let w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
  let w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
  let w2 = f * (0.5 + f * (2.0 - 1.5 * f));
  let w3 = f * f * (-0.5 + 0.5 * f);
  let w12 = w1 + w2;
  let t12 = (centre + w2 / w12) / size;
  let t0 = (centre - 1.0) / size;
  let t3 = (centre + 2.0) / size;
  let k0 = w12.x * w0.y;
  let k1 = w0.x * w12.y;
  let k2 = w12.x * w12.y;
  let k3 = w3.x * w12.y;
  let k4 = w12.x * w3.y;
  let sum = textureSampleLevel(image, taps, vec2<f32>(t12.x, t0.y), 0.0) * k0 +
            textureSampleLevel(image, taps, vec2<f32>(t0.x, t12.y), 0.0) * k1 +
            textureSampleLevel(image, taps, vec2<f32>(t12.x, t12.y), 0.0) * k2 +
            textureSampleLevel(image, taps, vec2<f32>(t3.x, t12.y), 0.0) * k3 +
            textureSampleLevel(image, taps, vec2<f32>(t12.x, t3.y), 0.0) * k4;
  return sum / (k0 + k1 + k2 + k3 + k4);
}
)wgsl";

// TAA on the HDR scene colour: motion-dilated reprojection, a five-tap Catmull-Rom history,
// variance clipping in YCoCg and a luminance-weighted blend. With LAYERS the history alpha keeps
// the covering camera's id, so a pixel only ever takes history of its own camera.
constexpr std::string_view kPostTaaWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth
#import vesk::color

struct Taa {
  reproject: mat4x4<f32>,
  params: vec4<f32>,
};

@group(0) @binding(0) var current: texture_2d<f32>;
@group(0) @binding(1) var history: texture_2d<f32>;
@group(0) @binding(2) var motion: texture_2d<f32>;
@group(0) @binding(3) var depth: VeskSceneDepth;
@group(0) @binding(4) var linear_clamp: sampler;
@group(0) @binding(5) var<uniform> taa: Taa;
#ifdef LAYERS
@group(0) @binding(6) var layer_ids: texture_2d<u32>;
#endif

struct TaaOut {
  @location(0) image: vec4<f32>,
#ifdef LAYERS
  @location(1) history: vec4<f32>,
#endif
};

fn depth_at(p: vec2<i32>) -> f32 {
  return vesk_scene_depth(depth, p);
}

fn to_ycocg(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

fn from_ycocg(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z);
}

fn clamp_pixel(p: vec2<i32>, dims: vec2<i32>) -> vec2<i32> {
  return clamp(p, vec2<i32>(0), dims - vec2<i32>(1));
}

fn history_sample(uv: vec2<f32>) -> vec3<f32> {
  return max(post_history_catmull_rom(history, linear_clamp, uv).rgb, vec3<f32>(0.0));
}

fn taa_out(c: vec3<f32>, id: u32) -> TaaOut {
  var result: TaaOut;
  result.image = vec4<f32>(c, 1.0);
#ifdef LAYERS
  result.history = vec4<f32>(c, f32(id) / 255.0);
#endif
  return result;
}

@fragment
fn fs_main(i: FullscreenOut) -> TaaOut {
  let dims = vec2<i32>(textureDimensions(current, 0));
  let p = clamp_pixel(vec2<i32>(i.clip.xy), dims);
  let uv = i.uv;
  var centre_id = 0u;
#ifdef LAYERS
  centre_id = textureLoad(layer_ids, p, 0).r;
#endif
  var m1 = vec3<f32>(0.0);
  var m2 = vec3<f32>(0.0);
  var closest = 1.0;
  var closest_pixel = p;
  for (var dy = -1; dy <= 1; dy = dy + 1) {
    for (var dx = -1; dx <= 1; dx = dx + 1) {
      let q = clamp_pixel(p + vec2<i32>(dx, dy), dims);
      let c = to_ycocg(textureLoad(current, q, 0).rgb);
      m1 = m1 + c;
      m2 = m2 + c * c;
      let d = depth_at(q);
      var same_camera = true;
#ifdef LAYERS
      same_camera = textureLoad(layer_ids, q, 0).r == centre_id;
#endif
      if (same_camera && d < closest) {
        closest = d;
        closest_pixel = q;
      }
    }
  }
  let cur = textureLoad(current, p, 0).rgb;
  var v = textureLoad(motion, closest_pixel, 0).xy;
  if (closest >= 1.0) {
    // No surface around: the far plane moves with the camera alone.
    let ndc = vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 1.0, 1.0);
    let prev = taa.reproject * ndc;
    let prev_uv = vec2<f32>(prev.x / prev.w * 0.5 + 0.5, 0.5 - prev.y / prev.w * 0.5);
    v = uv - prev_uv;
  }
#ifdef LAYERS
  if (centre_id != 0u) {
    v = textureLoad(motion, p, 0).xy;
  }
#endif
  let previous_uv = uv - v;
  if (taa.params.w <= 0.5 || any(previous_uv < vec2<f32>(0.0)) || any(previous_uv > vec2<f32>(1.0))) {
    return taa_out(cur, centre_id);
  }
#ifdef LAYERS
  let history_dims = vec2<i32>(textureDimensions(history, 0));
  let hp = clamp_pixel(vec2<i32>(floor(previous_uv * vec2<f32>(history_dims))), history_dims);
  if (u32(round(textureLoad(history, hp, 0).a * 255.0)) != centre_id) {
    return taa_out(cur, centre_id);
  }
#endif
  let mean = m1 / 9.0;
  let sigma = sqrt(max(m2 / 9.0 - mean * mean, vec3<f32>(0.0)));
  let hist = to_ycocg(history_sample(previous_uv));
  let offset = hist - mean;
  let reach = abs(offset / max(sigma, vec3<f32>(1e-5)));
  let u = max(reach.x, max(reach.y, reach.z));
  var clipped = hist;
  if (u > 1.0) {
    clipped = mean + offset / u;
  }
  let h = from_ycocg(clipped);
  let a = taa.params.z;
  let wc = a / (1.0 + vesk_luminance(cur));
  let wh = (1.0 - a) / (1.0 + vesk_luminance(h));
  return taa_out((cur * wc + h * wh) / (wc + wh), centre_id);
}
)wgsl";

}  // namespace

// The uniform follows tonemap_uniform: sixteen floats as params, water, tint and grain, with the
// table size in tint.w. Grading looks the table up by encoded colour and squeezes the coordinate
// onto texel centres: with size 32, 0 maps to 0.5/32 = 0.015625 and 1 to 0.984375, so the ends are
// not blurred by the border. In the lens step r2 is 1 at the corners, so a warp of 1 scales the
// offset there by 1.25. Grain and dither are added to the encoded value, and without ENCODE_SRGB
// the result is decoded again so that the target receives linear colour.
std::string_view post_tonemap_wgsl() { return kPostTonemapWgsl; }
// Histogram must run before adapt, which zeroes the bins as it reads them; without that, counts
// would pile up over frames. Each of the 256 invocations owns one bin of the workgroup copy, and
// the barriers separate clearing, counting and merging. With a range starting at -8 and 16 wide,
// luminance 1 gives t = 0.5 and bin 128, and adapt turns 128 back into (128 - 1) / 254 = 0.5,
// hence luminance 1 and a goal of 0.18 without compensation. An all-black frame keeps the stored
// exposure, and the first adapted frame jumps straight to its goal because there is no earlier
// value to move from.
std::string_view post_exposure_wgsl() { return kPostExposureWgsl; }
// The thirteen taps form five overlapping 2 × 2 boxes, the centre one weighted 0.5 and the others
// 0.125, which sum to 1. The prefilter also divides each box's weight by one plus its luminance,
// so a single very bright pixel cannot dominate and flicker, and then divides by the weight sum.
// The threshold fades in from threshold minus knee: with threshold 1 and knee 0.5, brightness 1
// gives soft = 0.25 / 2 = 0.125, so an eighth of the colour passes. The upsample weights 4, 2 and
// 1 add up to 16. Tap offsets are in units of texel.xy, taken from the pass's ring entry.
std::string_view post_bloom_wgsl() { return kPostBloomWgsl; }
// Flat areas return early, when contrast is below 0.0312 or an eighth of the brightest neighbour,
// so hi = 0.8 needs at least 0.1; this also keeps the later division by contrast away from zero.
// The walk samples half a texel across the edge, where the linear sampler averages both sides, and
// reaches at most 1 + 23.5 = 24.5 texels each way. With the ends 2 and 6 texels off, the shift is
// 0.5 - 2/8 = 0.25 texel, applied only if the nearer end changes to the other side from the
// centre. Explicit-level sampling is needed here, as WGSL allows implicit derivatives only in
// uniform control flow.
std::string_view post_fxaa_wgsl() { return kPostFxaaWgsl; }
std::string_view post_history_catmull_rom_wgsl() { return kPostHistoryCatmullRomWgsl; }
// The motion vector comes from the nearest depth in the 3 × 3 block, so the pixels around a moving
// silhouette follow the foreground; if all depths are 1, the far plane is reprojected through the
// matrix instead. The current colour is returned alone when params.w is not above 0.5 or the
// reprojected position leaves the image. History is pulled towards the neighbourhood mean: with
// mean 0.5, sigma 0.1 and history 0.8 the reach is 3, and the clipped value is 0.6. With LAYERS
// the id is read from history alpha by an unfiltered load, since filtering would mix ids of
// different cameras.
std::string_view post_taa_wgsl() {
  // The TAA program calls post_history_catmull_rom without declaring it, so the filter text is
  // appended here. It may follow its caller because WGSL resolves module-scope names regardless of
  // their order, and appending keeps the #import lines at the head of the text. The join happens
  // on the first call, and C++ makes the initialisation of a local static happen once even if
  // several threads arrive together. The string is allocated and deliberately not deleted: views
  // of it stay valid until the process ends, including while other static objects are being
  // destroyed.
  static const std::string* const text =
      new std::string(std::string(kPostTaaWgsl) + std::string(kPostHistoryCatmullRomWgsl));
  // The view points into the one stored string, so repeated calls give the same address and length
  // and callers may keep the result. Returning a view of a string built inside the call would
  // instead leave it pointing at freed memory.
  return *text;
}

}  // namespace vesk_render
