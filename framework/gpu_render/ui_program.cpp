/*
 * Holds the shader of the UI program as text. The vertex stage stretches six vertices over an
 * instance's rectangle, maps device pixels to clip space and passes the other fields on flat. The
 * fragment stage takes the pixel's centre, lets the kind code choose a coverage and colour rule,
 * and either discards the pixel or returns premultiplied colour, which clip coverage and the
 * mask's alpha then scale. REPLACE swaps that path for backdrop, tilt and flat fills; EMISSIVE
 * turns the result into linear light scaled by the instance's intensity.
 */
#include "framework/gpu_render/ui_program.h"

namespace vesk_render {

namespace {

// Every kind's pixel rule is the software canvas's, evaluated at the pixel centre, so the GPU
// frame equals the CPU frame up to rounding. Textures are read with textureLoad only (no
// sampler, no storage buffer), so the program also runs on WebGL2-class back ends.
constexpr std::string_view kUiProgramWgsl = R"wgsl(
#import vesk::ui_instance_kind

struct Frame {
  size: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var glyphs: texture_2d<f32>;
@group(0) @binding(2) var image: texture_2d<f32>;
@group(0) @binding(3) var page: texture_2d<f32>;
@group(0) @binding(4) var ramps: texture_2d<f32>;
@group(0) @binding(5) var fields: texture_2d<f32>;
@group(0) @binding(6) var clip_table: texture_2d<f32>;
@group(0) @binding(7) var colors: texture_2d<f32>;

const F_MASK: u32 = 1u;
const F_NEAREST: u32 = 2u;
const F_CLIPS: u32 = 4u;
const F_MSDF_TRUE_DISTANCE: u32 = 8u;
const F_MSDF_GRADIENT: u32 = 16u;

struct InstanceIn {
  @location(0) rect: vec4<f32>,
  @location(1) color: vec4<f32>,
  @location(2) p0: vec4<f32>,
  @location(3) p1: vec4<f32>,
  @location(4) p2: vec4<f32>,
  @location(5) p3: vec4<f32>,
  @location(6) kind: vec4<u32>,
  @location(7) depth: f32,
};

// Flat values are the same at every vertex of an instance, so any vertex may provide them:
// "either" sampling is what OpenGL ES (the compatibility feature level) can do.
struct VertexOut {
  @builtin(position) position: vec4<f32>,
  @location(0) @interpolate(flat, either) rect: vec4<f32>,
  @location(1) @interpolate(flat, either) color: vec4<f32>,
  @location(2) @interpolate(flat, either) p0: vec4<f32>,
  @location(3) @interpolate(flat, either) p1: vec4<f32>,
  @location(4) @interpolate(flat, either) p2: vec4<f32>,
  @location(5) @interpolate(flat, either) p3: vec4<f32>,
  @location(6) @interpolate(flat, either) kind: vec4<u32>,
};

@vertex
fn vs_main(@builtin(vertex_index) vi: u32, inst: InstanceIn) -> VertexOut {
  // Bit masks instead of an indexed local array: one GLES 3.0 translator mistranslates dynamic
  // indexing of a local array and every quad comes out degenerate.
  let corner = vec2<f32>(f32((22u >> vi) & 1u), f32((52u >> vi) & 1u));
  let p = mix(inst.rect.xy, inst.rect.zw, corner);
  let size = max(frame.size.xy, vec2<f32>(1.0, 1.0));
  var out: VertexOut;
  out.position = vec4<f32>(p.x / size.x * 2.0 - 1.0, 1.0 - p.y / size.y * 2.0, inst.depth, 1.0);
  out.rect = inst.rect;
  out.color = inst.color;
  out.p0 = inst.p0;
  out.p1 = inst.p1;
  out.p2 = inst.p2;
  out.p3 = inst.p3;
  out.kind = inst.kind;
  return out;
}

fn premul(c: vec4<f32>, a: f32) -> vec4<f32> {
  let alpha = clamp(a, 0.0, 1.0);
  return vec4<f32>(clamp(c.rgb, vec3<f32>(0.0), vec3<f32>(1.0)) * alpha, alpha);
}

// Edges included; the corner circle is the one on the side of the low edge plus the radius.
fn point_in_round_rect(p: vec2<f32>, r: vec4<f32>, rad: f32) -> bool {
  if (p.x < r.x || p.y < r.y || p.x > r.x + r.z || p.y > r.y + r.w) {
    return false;
  }
  if ((r.x + rad <= p.x && p.x <= r.x + r.z - rad) || (r.y + rad <= p.y && p.y <= r.y + r.w - rad)) {
    return true;
  }
  let cx = select(r.x + r.z - rad, r.x + rad, p.x < r.x + rad);
  let cy = select(r.y + r.w - rad, r.y + rad, p.y < r.y + rad);
  let d = p - vec2<f32>(cx, cy);
  return dot(d, d) <= rad * rad;
}

// The canvas's fill rule: a radius up to half a pixel covers the whole snapped quad.
fn fill_covers(c: vec2<f32>, r: vec4<f32>, rad: f32) -> bool {
  return rad <= 0.5 || point_in_round_rect(c, r, rad);
}

fn segment_candidate(best: f32, num: f32, den: f32, u: f32, v: f32, du: f32, dv: f32) -> f32 {
  if (!(abs(den) > 1e-12)) {
    return best;
  }
  let t = num / den;
  if (t >= 0.0 && t <= 1.0) {
    return min(best, max(abs(u + du * t), abs(v + dv * t)));
  }
  return best;
}

// The twin of the canvas's Chebyshev distance from a point to a segment.
fn linf_distance_to_segment(c: vec2<f32>, s: vec4<f32>) -> f32 {
  let u = s.x - c.x;
  let v = s.y - c.y;
  let du = s.z - s.x;
  let dv = s.w - s.y;
  var best = min(max(abs(u), abs(v)), max(abs(u + du), abs(v + dv)));
  best = segment_candidate(best, -u, du, u, v, du, dv);
  best = segment_candidate(best, -v, dv, u, v, du, dv);
  best = segment_candidate(best, v - u, du - dv, u, v, du, dv);
  best = segment_candidate(best, -(u + v), du + dv, u, v, du, dv);
  return best;
}

fn ramp(row: f32, t: f32) -> vec4<f32> {
  let x = t * 255.0;
  let i0 = min(floor(x), 255.0);
  let f = x - i0;
  let y = i32(row);
  let a = textureLoad(ramps, vec2<i32>(i32(i0), y), 0);
  let b = textureLoad(ramps, vec2<i32>(i32(min(i0 + 1.0, 255.0)), y), 0);
  return mix(a, b, f);
}

fn erf_approx(x: f32) -> f32 {
  let s = sign(x);
  let a = abs(x);
  let y = 1.0 + (0.278393 + (0.230389 + 0.078108 * a * a) * a) * a;
  let y2 = y * y;
  return s - s / (y2 * y2);
}

fn gaussian(y: f32, sigma: f32) -> f32 {
  return exp(-(y * y) / (2.0 * sigma * sigma)) / (2.5066282746 * sigma);
}

fn shadow_x(x: f32, y: f32, half: vec2<f32>, corner: f32, sigma: f32) -> f32 {
  let delta = min(half.y - corner - abs(y), 0.0);
  let curved = half.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
  let hi = 0.5 + 0.5 * erf_approx((x + curved) * 0.70710678 / sigma);
  let lo = 0.5 + 0.5 * erf_approx((x - curved) * 0.70710678 / sigma);
  return hi - lo;
}

// The rounded rectangle blurred by a Gaussian: exact across x through erf, four steps down y.
fn blurred_round_rect(c: vec2<f32>, r: vec4<f32>, corner: f32, sigma: f32) -> f32 {
  let half = r.zw / 2.0;
  let q = c - r.xy - half;
  let lo = clamp(-3.0 * sigma, q.y - half.y, q.y + half.y);
  let hi = clamp(3.0 * sigma, q.y - half.y, q.y + half.y);
  let step = (hi - lo) / 4.0;
  var sum = 0.0;
  for (var i = 0u; i < 4u; i = i + 1u) {
    let y = lo + (f32(i) + 0.5) * step;
    sum = sum + shadow_x(q.x, q.y - y, half, corner, sigma) * gaussian(y, sigma) * step;
  }
  return sum;
}

fn radial_falloff(c: vec2<f32>, centre: vec2<f32>, radii: vec2<f32>, inner: f32, slices: f32, alpha: f32) -> f32 {
  if (!(radii.x > 0.0) || !(radii.y > 0.0)) {
    return 0.0;
  }
  let n = (c - centre) / radii;
  let t = length(n);
  if (t >= 1.0) {
    return 0.0;
  }
  let core = clamp(inner, 0.0, 1.0);
  var ramp_v = 1.0;
  if (t > core) {
    ramp_v = clamp(1.0 - (t - core) / (1.0 - core), 0.0, 1.0);
  }
  var ray = 1.0;
  if (slices > 0.0) {
    let s = sin(slices * atan2(n.y, n.x));
    ray = s * s;
  }
  return clamp(alpha * ramp_v * ray, 0.0, 1.0);
}

fn lin2srgb(x: f32) -> f32 {
  if (x <= 0.0031308) {
    return 12.92 * x;
  }
  return 1.055 * pow(x, 1.0 / 2.4) - 0.055;
}

fn text_alpha(cov: f32, color: vec4<f32>) -> f32 {
  let k = clamp(cov, 0.0, 1.0);
  let luma = clamp(0.2126 * color.r + 0.7152 * color.g + 0.0722 * color.b, 0.0, 1.0);
  let dark = 1.0 - lin2srgb(1.0 - k);
  let light = lin2srgb(k);
  return (dark + (light - dark) * luma) * clamp(color.a, 0.0, 1.0);
}

fn load_clamped(t: texture_2d<f32>, p: vec2<f32>, lo: vec2<f32>, hi: vec2<f32>) -> vec4<f32> {
  return textureLoad(t, vec2<i32>(clamp(p, lo, hi)), 0);
}

fn premul_texel(s: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(s.rgb * s.a, s.a);
}

// Premultiplied colour of the bound image at texel position f, inside the inclusive bounds.
fn sample_image(f: vec2<f32>, bounds: vec4<f32>, nearest: bool) -> vec4<f32> {
  if (nearest) {
    return premul_texel(load_clamped(image, floor(f), bounds.xy, bounds.zw));
  }
  let t = clamp(f - 0.5, bounds.xy, bounds.zw);
  let t0 = floor(t);
  let t1 = min(t0 + 1.0, bounds.zw);
  let w = t - t0;
  let a = premul_texel(textureLoad(image, vec2<i32>(t0), 0));
  let b = premul_texel(textureLoad(image, vec2<i32>(i32(t1.x), i32(t0.y)), 0));
  let c = premul_texel(textureLoad(image, vec2<i32>(i32(t0.x), i32(t1.y)), 0));
  let d = premul_texel(textureLoad(image, vec2<i32>(t1), 0));
  return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

fn tinted(c: vec4<f32>, tint: vec4<f32>) -> vec4<f32> {
  if (c.a <= 0.0) {
    return vec4<f32>(0.0);
  }
  let a = c.a * clamp(tint.a, 0.0, 1.0);
  let rgb = clamp(c.rgb / c.a * clamp(tint.rgb, vec3<f32>(0.0), vec3<f32>(1.0)), vec3<f32>(0.0), vec3<f32>(1.0));
  return vec4<f32>(rgb * a, a);
}

fn blur_texel(far: bool, t: vec2<i32>) -> vec4<f32> {
  if (far) {
    return textureLoad(page, t, 0);
  }
  return textureLoad(image, t, 0);
}

// A blur result of `far ? page : image` at the pixel, written with origin `origin` and
// downsample factor `factor` into a texture whose valid part is `size` texels.
fn blurred_sample(far: bool, px: vec2<f32>, c: vec2<f32>, origin: vec2<f32>, factor: f32, size: vec2<f32>) -> vec4<f32> {
  let hi = vec2<i32>(size) - vec2<i32>(1, 1);
  if (factor <= 1.0) {
    return blur_texel(far, clamp(vec2<i32>(px - origin), vec2<i32>(0, 0), hi));
  }
  let q = (c - origin) / factor - 0.5;
  let base = vec2<i32>(floor(q));
  let w = q - floor(q);
  let t00 = blur_texel(far, clamp(base, vec2<i32>(0, 0), hi));
  let t10 = blur_texel(far, clamp(base + vec2<i32>(1, 0), vec2<i32>(0, 0), hi));
  let t01 = blur_texel(far, clamp(base + vec2<i32>(0, 1), vec2<i32>(0, 0), hi));
  let t11 = blur_texel(far, clamp(base + vec2<i32>(1, 1), vec2<i32>(0, 0), hi));
  return mix(mix(t00, t10, w.x), mix(t01, t11, w.x), w.y);
}

fn srgb_decode(x: vec3<f32>) -> vec3<f32> {
  return select(pow((x + 0.055) / 1.055, vec3<f32>(2.4)), x / 12.92, x <= vec3<f32>(0.04045));
}

// Emitted light: linear, scaled by the intensity in the flags' upper half (negative counts as 0).
fn emissive(c: vec4<f32>, flags: u32) -> vec4<f32> {
  if (c.a <= 0.0) {
    return vec4<f32>(0.0);
  }
  let k = max(unpack2x16float(flags).y, 0.0);
  let straight = clamp(c.rgb / c.a, vec3<f32>(0.0), vec3<f32>(1.0));
  return vec4<f32>(srgb_decode(straight) * k * c.a, c.a);
}

// The twin of the vector layer's analytic clip coverage, over at most eight records.
fn clip_coverage(c: vec2<f32>, head: u32) -> f32 {
  var cov = 1.0;
  var slot = i32(head);
  for (var n = 0u; n < 8u; n = n + 1u) {
    let x = (slot % 256) * 3;
    let y = slot / 256;
    let a = textureLoad(clip_table, vec2<i32>(x, y), 0);
    let b = textureLoad(clip_table, vec2<i32>(x + 1, y), 0);
    let e = textureLoad(clip_table, vec2<i32>(x + 2, y), 0);
    let q = abs(vec2<f32>(a.x * c.x + a.y * c.y + b.x, a.z * c.x + a.w * c.y + b.y));
    let d = q - (b.zw - e.x);
    let dist = length(max(d, vec2<f32>(0.0))) + min(max(d.x, d.y), 0.0) - e.x;
    cov = cov * clamp(0.5 - dist, 0.0, 1.0);
    if (e.y < 0.0) {
      break;
    }
    slot = i32(e.y);
  }
  return cov;
}

fn stroke_covers(in: VertexOut, c: vec2<f32>, px: vec2<f32>) -> bool {
  if (in.p1.z > 0.5) {
    let r = in.p0;
    let rad = in.p1.x;
    let half = in.p1.y / 2.0;
    let outer = vec4<f32>(r.x - half, r.y - half, r.z + in.p1.y, r.w + in.p1.y);
    if (!point_in_round_rect(c, outer, rad + half)) {
      return false;
    }
    let inner = vec4<f32>(r.x + half, r.y + half, max(r.z - in.p1.y, 0.0), max(r.w - in.p1.y, 0.0));
    if (inner.z <= 0.0 || inner.w <= 0.0) {
      return true;
    }
    return !point_in_round_rect(c, inner, max(rad - half, 0.0));
  }
  let n = in.p1.w;
  let q = in.p2;
  return px.x < q.x + n || px.y < q.y + n || px.x + n >= q.z || px.y + n >= q.w;
}

fn msdf_color(in: VertexOut, c: vec2<f32>) -> vec4<f32> {
  let t = (c - in.p0.xy) / in.p0.z - in.p2.xy;
  let last = in.p1.zw - 1.0;
  let tt = clamp(t - 0.5, vec2<f32>(0.0), last);
  let t0 = floor(tt);
  let t1 = min(t0 + 1.0, last);
  let w = tt - t0;
  let o = in.p1.xy;
  let a = textureLoad(fields, vec2<i32>(o + t0), 0);
  let b = textureLoad(fields, vec2<i32>(o + vec2<f32>(t1.x, t0.y)), 0);
  let cc = textureLoad(fields, vec2<i32>(o + vec2<f32>(t0.x, t1.y)), 0);
  let d = textureLoad(fields, vec2<i32>(o + t1), 0);
  let s = mix(mix(a, b, w.x), mix(cc, d, w.x), w.y);
  let m = max(min(s.r, s.g), min(max(s.r, s.g), s.b));
  var distance = m;
  var dilate = 0.0;
  if ((in.kind.y & F_MSDF_TRUE_DISTANCE) != 0u) {
    distance = s.a;
    dilate = in.p2.z;
  }
  let cov = clamp((distance - 0.5) * 2.0 * in.p0.w * in.p0.z + dilate + 0.5, 0.0, 1.0);
  var color = in.color;
  if ((in.kind.y & F_MSDF_GRADIENT) != 0u) {
    color = mix(in.color, in.p3, clamp((c.y - in.p2.z) / max(in.p2.w - in.p2.z, 0.0001), 0.0, 1.0));
  }
  return premul(color, text_alpha(cov, color));
}

fn image_color(in: VertexOut, c: vec2<f32>) -> vec4<f32> {
  let r = in.p0;
  var uv = vec2<f32>(0.0);
  if (in.p1.w >= 0.0) {
    let quarter = u32(in.p1.w);
    let upright = vec2<f32>(r.z * abs(in.p1.z), r.w);
    let size = select(upright, upright.yx, (quarter & 1u) == 1u);
    let origin = r.xy + (r.zw - size) / 2.0;
    if (any(c < origin) || any(c >= origin + size)) {
      discard;
    }
    let p = (c - origin) / size;
    if (quarter == 0u) {
      uv = p;
    } else if (quarter == 1u) {
      uv = vec2<f32>(p.y, 1.0 - p.x);
    } else if (quarter == 2u) {
      uv = vec2<f32>(1.0 - p.x, 1.0 - p.y);
    } else {
      uv = vec2<f32>(1.0 - p.y, p.x);
    }
  } else {
    let d = c - (r.xy + r.zw / 2.0);
    let s = in.p1.x;
    let k = in.p1.y;
    let l = vec2<f32>((k * d.x + s * d.y) / abs(in.p1.z), -s * d.x + k * d.y);
    uv = l / r.zw + 0.5;
    if (any(uv < vec2<f32>(0.0)) || any(uv >= vec2<f32>(1.0))) {
      discard;
    }
  }
  if (in.p1.z < 0.0) {
    uv.x = 1.0 - uv.x;
  }
  let f = in.p2.xy + uv * in.p2.zw;
  return tinted(sample_image(f, in.p3, (in.kind.y & F_NEAREST) != 0u), in.color);
}

fn tri_color(in: VertexOut, c: vec2<f32>) -> vec4<f32> {
  let a = in.p0.xy;
  let b = in.p0.zw;
  let p2 = in.p1.xy;
  let den = (b.y - p2.y) * (a.x - p2.x) + (p2.x - b.x) * (a.y - p2.y);
  let w0 = ((b.y - p2.y) * (c.x - p2.x) + (p2.x - b.x) * (c.y - p2.y)) / den;
  let w1 = ((p2.y - a.y) * (c.x - p2.x) + (a.x - p2.x) * (c.y - p2.y)) / den;
  let w2 = 1.0 - w0 - w1;
  if (w0 < -1e-4 || w1 < -1e-4 || w2 < -1e-4) {
    discard;
  }
  let uv = w0 * in.p2.xy + w1 * in.p2.zw + w2 * in.p3.xy;
  let origin = in.p3.zw;
  let texel = clamp(floor(uv + origin), origin, origin + in.p1.zw - 1.0);
  return tinted(premul_texel(textureLoad(image, vec2<i32>(texel), 0)), in.color);
}

// Pixel by pixel, the kind's rule; a pixel the rule does not cover is discarded.
fn kind_color(in: VertexOut, px: vec2<f32>, c: vec2<f32>) -> vec4<f32> {
  let kind = in.kind.x;
  if (kind == K_RECT) {
    if (!fill_covers(c, in.p0, in.p1.x)) {
      discard;
    }
    return premul(in.color, in.color.a);
  }
  if (kind == K_STROKE) {
    if (!stroke_covers(in, c, px)) {
      discard;
    }
    return premul(in.color, in.color.a);
  }
  if (kind == K_LINE) {
    if (!(linf_distance_to_segment(c, in.p0) < in.p1.x)) {
      discard;
    }
    return premul(in.color, in.color.a);
  }
  if (kind == K_GRADIENT) {
    if (!fill_covers(c, in.p0, in.p1.x)) {
      discard;
    }
    let d = in.p2.zw - in.p2.xy;
    var t = 1.0;
    if (in.p1.y > 0.5) {
      if (in.p1.w < 0.5) {
        t = length(c - in.p2.xy) / length(d);
      }
    } else {
      t = dot(c - in.p2.xy, d) / dot(d, d);
    }
    let g = ramp(in.p1.z, clamp(t, 0.0, 1.0));
    return premul(g, g.a);
  }
  if (kind == K_SHADOW) {
    var m = 0.0;
    if (in.p1.y <= 0.0) {
      m = select(0.0, 1.0, fill_covers(c, in.p0, in.p1.x));
    } else {
      m = blurred_round_rect(c, in.p0, in.p1.x, in.p1.y);
    }
    return premul(in.color, m * in.color.a);
  }
  if (kind == K_RADIAL) {
    if (!point_in_round_rect(c, in.p0, in.p1.x)) {
      discard;
    }
    let a = radial_falloff(c, in.p1.yz, in.p2.xy, in.p2.z, in.p2.w, in.p1.w);
    return premul(in.color, a);
  }
  if (kind == K_GLYPH) {
    let t = vec2<i32>(in.p0.xy + (px - in.rect.xy) * in.p1.xy);
    let cov = textureLoad(glyphs, t, 0).r;
    return premul(in.color, text_alpha(cov, in.color));
  }
  if (kind == K_COLOR) {
    let t = vec2<i32>(in.p0.xy + (px - in.rect.xy) * in.p1.xy);
    let s = textureLoad(colors, t, 0);
    return vec4<f32>(s.rgb * s.a, s.a) * clamp(in.color.a, 0.0, 1.0);
  }
  if (kind == K_MSDF) {
    return msdf_color(in, c);
  }
  if (kind == K_IMAGE) {
    return image_color(in, c);
  }
  if (kind == K_TRI) {
    return tri_color(in, c);
  }
  if (kind == K_LAYER) {
    return textureLoad(page, vec2<i32>(px + in.p0.xy), 0);
  }
  if (kind == K_EFFECT) {
    return textureLoad(image, vec2<i32>(px - in.p0.xy), 0);
  }
  return premul(in.color, in.color.a);
}

fn tilt_color(in: VertexOut, px: vec2<f32>, c: vec2<f32>) -> vec4<f32> {
  let d = abs((c.y - in.p1.y) * in.p1.w - (c.x - in.p1.x) * in.p1.z) - in.p2.x;
  var t = 0.0;
  if (in.p2.y > 0.0) {
    t = smoothstep(0.0, 1.0, clamp(d / in.p2.y, 0.0, 1.0));
  } else if (d > 0.0) {
    t = 1.0;
  }
  let origin = in.p3.xy;
  let factor = max(in.p3.z, 1.0);
  let sharp = textureLoad(glyphs, vec2<i32>(px - origin), 0);
  let half_blur = blurred_sample(false, px, c, origin, factor, in.p2.zw);
  let full_blur = blurred_sample(true, px, c, origin, factor, in.p2.zw);
  if (t < 0.5) {
    return mix(sharp, half_blur, t * 2.0);
  }
  return mix(half_blur, full_blur, t * 2.0 - 1.0);
}

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
  let px = floor(in.position.xy);
  let c = px + 0.5;
  let kind = in.kind.x;
#ifdef REPLACE
  if (kind == K_BACKDROP) {
    if (!point_in_round_rect(c, in.p0, in.p1.x)) {
      discard;
    }
    return blurred_sample(false, px, c, in.p1.yz, max(in.p1.w, 1.0), in.p2.xy);
  }
  if (kind == K_TILT) {
    return tilt_color(in, px, c);
  }
  var out = premul(in.color, in.color.a);
#ifdef EMISSIVE
  out = emissive(out, in.kind.y);
#endif
  return out;
#else
  var out = kind_color(in, px, c);
  if ((in.kind.y & F_CLIPS) != 0u) {
    out = out * clip_coverage(c, in.kind.z);
  }
  if ((in.kind.y & F_MASK) != 0u) {
    let offset = vec2<i32>(bitcast<i32>(in.kind.z), bitcast<i32>(in.kind.w));
    out = out * textureLoad(page, vec2<i32>(px) + offset, 0).a;
  }
#ifdef EMISSIVE
  if (kind == K_EFFECT) {
    return out;
  }
  out = emissive(out, in.kind.y);
#endif
  return out;
#endif
}
)wgsl";

}  // namespace

// The view refers to a constant and stays valid for the whole run. Its #import and #ifdef lines
// are not WGSL, so the text must be preprocessed before compiling. The K_ codes come from the
// import, but the F_ constants are repeated by hand and must equal those in ui_instance.h. F_CLIPS
// and F_MASK both read kind.z, as clip head and as x offset, so an instance can use only one of
// them. Clip records take three texels, 256 records a row: head 300 starts at x = 44 * 3 = 132, y
// = 1.
std::string_view ui_program_wgsl() { return kUiProgramWgsl; }

}  // namespace vesk_render
