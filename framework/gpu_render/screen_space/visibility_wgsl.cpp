/*
 * Holds the WGSL for both visibility passes as one string, so they share a uniform block and the
 * depth helpers. `fs_visibility` rebuilds position and normal from depth, then marches outward on
 * both sides of the pixel in several slices, marking covered sectors in two 32-bit masks. The
 * occlusion mask gives the open share in alpha; sectors new to the gather mask weight last frame's
 * reprojected colour into rgb. Marching outward matters, since a nearer sample must claim its
 * sectors before a farther one. `fs_denoise` averages 5 x 5 raw texels, weighted by distance and
 * relative depth difference.
 */
#include "framework/gpu_render/screen_space/visibility_wgsl.h"

namespace vesk_render {
namespace visibility_wgsl_file {

// A sample is a slab of `gi.z` thickness behind its depth, so it covers only the hemisphere
// sectors between its front and back faces and light passes behind thin objects. Sectors are
// spaced by projected solid angle: the share a sample newly covers weights the radiance it
// reflects (last frame's image there). Occlusion and light share one march.
constexpr std::string_view kVisibilityWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth

const PI: f32 = 3.14159265;
const HALF_PI: f32 = 1.5707963;
const SECTORS: u32 = 32u;

struct Visibility {
  inv_proj: mat4x4<f32>,
  reproject: mat4x4<f32>,
  params: vec4<f32>,
  gi: vec4<f32>,
  frame: vec4<f32>,
  counts: vec4<f32>,
};

@group(0) @binding(0) var depth: VeskSceneDepth;
@group(0) @binding(1) var<uniform> g: Visibility;
@group(0) @binding(2) var raw: texture_2d<f32>;
@group(0) @binding(3) var history: texture_2d<f32>;

fn target_size() -> vec2<i32> {
  return max(vec2<i32>(g.frame.xy), vec2<i32>(1));
}

fn depth_at(q: vec2<i32>) -> f32 {
  return vesk_scene_depth(depth, q);
}

fn view_position(p: vec2<i32>) -> vec3<f32> {
  let q = clamp(p, vec2<i32>(0), target_size() - vec2<i32>(1));
  let d = depth_at(q);
  let uv = (vec2<f32>(q) + 0.5) / vec2<f32>(target_size());
  let v = g.inv_proj * vec4<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, d, 1.0);
  return v.xyz / v.w;
}

// The neighbour with the smaller depth step on each axis, so silhouettes do not bend the normal.
// On the image border the missing neighbour would clamp onto the pixel itself (a zero difference
// and no normal): the one that exists is taken.
fn view_normal(p: vec2<i32>, c: vec3<f32>, v: vec3<f32>) -> vec3<f32> {
  let size = target_size();
  let l = view_position(p + vec2<i32>(-1, 0));
  let r = view_position(p + vec2<i32>(1, 0));
  let t = view_position(p + vec2<i32>(0, -1));
  let b = view_position(p + vec2<i32>(0, 1));
  let right = (abs(r.z - c.z) < abs(c.z - l.z) || p.x <= 0) && p.x + 1 < size.x;
  let below = (abs(b.z - c.z) < abs(c.z - t.z) || p.y <= 0) && p.y + 1 < size.y;
  let dx = select(c - l, r - c, right);
  let dy = select(c - t, b - c, below);
  var n = normalize(cross(dy, dx));
  if (dot(n, v) < 0.0) {
    n = -n;
  }
  return n;
}

fn noise(x: vec2<f32>) -> f32 {
  return fract(52.9829189 * fract(dot(x, vec2<f32>(0.06711056, 0.00583715))));
}

// Rounded to the nearest sector edge, so a surface seen edge-on covers none.
fn sectors_between(lo: f32, hi: f32) -> u32 {
  let start = u32(round(clamp(lo, 0.0, 1.0) * 32.0));
  let end = u32(round(clamp(hi, 0.0, 1.0) * 32.0));
  if (end <= start) {
    return 0u;
  }
  let upper = select((1u << end) - 1u, 0xffffffffu, end >= 32u);
  return upper & ~((1u << start) - 1u);
}

// Parallel integer sums: the same code on every back end.
fn sector_count(m: u32) -> u32 {
  var x = m - ((m >> 1u) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2u) & 0x33333333u);
  x = (x + (x >> 4u)) & 0x0f0f0f0fu;
  return (x * 0x01010101u) >> 24u;
}

fn hemisphere_fraction(a: f32, a_n: f32) -> f32 {
  return sin(clamp(a - a_n, -HALF_PI, HALF_PI)) * 0.5 + 0.5;
}

fn last_radiance(x: vec3<f32>) -> vec3<f32> {
  let c = g.reproject * vec4<f32>(x, 1.0);
  if (c.w <= 0.0) {
    return vec3<f32>(0.0);
  }
  let uv = vec2<f32>(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5);
  let size = vec2<i32>(textureDimensions(history, 0));
  let pixel = vec2<i32>(floor(uv * vec2<f32>(size)));
  if (any(uv < vec2<f32>(0.0)) || any(pixel < vec2<i32>(0)) || any(pixel >= size)) {
    return vec3<f32>(0.0);
  }
  return textureLoad(history, pixel, 0).rgb;
}

@fragment
fn fs_visibility(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(i.clip.xy));
  let pos = view_position(p);
  let orthographic = g.params.w > 0.5;
  var v = vec3<f32>(0.0, 0.0, 1.0);
  if (!orthographic) {
    v = normalize(-pos);
  }
  let n = view_normal(p, pos, v);
  let radius = g.gi.x;
  var depth_scale = 1.0;
  if (!orthographic) {
    depth_scale = max(-pos.z, 1e-4);
  }
  let radius_pixels = radius * g.params.z / depth_scale;
  if (!(radius_pixels >= 1.0)) {
    return vec4<f32>(0.0, 0.0, 0.0, 1.0);
  }
  let occlusion_on = g.counts.y > 0.5;
  let gather_on = g.gi.w > 0.5;
  let occlusion_radius = g.params.x;
  let thickness = g.gi.z;
  let slices = max(u32(g.counts.x), 1u);
  let steps = max(u32(g.frame.w), 1u);
  let f = g.frame.z;
  let x = floor(i.clip.xy) + 0.5;
  let slice_noise = noise(x + vec2<f32>(5.588238 * f, 5.588238 * f));
  let step_noise = fract(noise(x + vec2<f32>(17.0, 11.0)) + 0.618034 * f);
  var open = 0.0;
  var light = vec3<f32>(0.0);
  var weight = 0.0;
  for (var s = 0u; s < slices; s = s + 1u) {
    let phi = (f32(s) + slice_noise) / f32(slices) * PI;
    let omega = vec2<f32>(cos(phi), sin(phi));
    let direction = vec3<f32>(omega.x, -omega.y, 0.0);
    let ortho_direction = normalize(direction - dot(direction, v) * v);
    let axis = cross(direction, v);
    let projected = n - axis * dot(n, axis);
    let projected_length = length(projected);
    let cos_n = clamp(dot(projected, v) / max(projected_length, 1e-5), -1.0, 1.0);
    let normal_angle = sign(dot(projected, ortho_direction)) * acos(cos_n);
    var occlusion_mask = 0u;
    var gather_mask = 0u;
    var slice_light = vec3<f32>(0.0);
    for (var j = 0u; j < steps; j = j + 1u) {
      let t = pow((f32(j) + step_noise) / f32(steps), 2.0);
      let offset = vec2<i32>(round(omega * max(t * radius_pixels, f32(j + 1u))));
      for (var side = 0; side < 2; side = side + 1) {
        let sgn = select(-1.0, 1.0, side == 0);
        let q = select(p - offset, p + offset, side == 0);
        if (any(q < vec2<i32>(0)) || any(q >= target_size())) {
          continue;
        }
        let sample_pos = view_position(q);
        let delta = sample_pos - pos;
        let dist = length(delta);
        if (dist < 1e-5 || dist > radius) {
          continue;
        }
        let front = sgn * acos(clamp(dot(delta / dist, v), -1.0, 1.0));
        let back = sgn * acos(clamp(dot(normalize(delta - v * thickness), v), -1.0, 1.0));
        let a = hemisphere_fraction(front, normal_angle);
        let b = hemisphere_fraction(back, normal_angle);
        let covered = sectors_between(min(a, b), max(a, b));
        if (occlusion_on && dist <= occlusion_radius) {
          occlusion_mask = occlusion_mask | covered;
        }
        if (gather_on) {
          let fresh = covered & ~gather_mask;
          if (fresh != 0u) {
            slice_light = slice_light + (f32(sector_count(fresh)) / 32.0) * last_radiance(sample_pos);
          }
          gather_mask = gather_mask | covered;
        }
      }
    }
    open = open + projected_length * (1.0 - f32(sector_count(occlusion_mask)) / 32.0);
    light = light + projected_length * slice_light;
    weight = weight + projected_length;
  }
  let w = max(weight, 1e-5);
  var ao = 1.0;
  if (occlusion_on) {
    ao = pow(clamp(open / w, 0.0, 1.0), max(g.params.y, 0.0));
  }
  return vec4<f32>(light / w * g.gi.y, ao);
}

@fragment
fn fs_denoise(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(i.clip.xy));
  let z = view_position(p).z;
  var sum = vec4<f32>(0.0);
  var weight = 0.0;
  for (var y = -2; y <= 2; y = y + 1) {
    for (var x = -2; x <= 2; x = x + 1) {
      let q = clamp(p + vec2<i32>(x, y), vec2<i32>(0), target_size() - vec2<i32>(1));
      let dz = abs(view_position(q).z - z) / max(abs(z), 1e-3);
      let w = exp(-f32(x * x + y * y) / 4.5) * exp(-40.0 * dz);
      sum = sum + textureLoad(raw, q, 0) * w;
      weight = weight + w;
    }
  }
  return sum / max(weight, 1e-5);
}
)wgsl";

}  // namespace visibility_wgsl_file

// The view points at a constant, so it stays valid for the whole program. The uniform buffer must
// match `Visibility`: two matrices and four vectors, 192 bytes. `sectors_between(0.25, 0.5)` gives
// start 8 and end 16, so 0xffff without its low 8 bits is 0xff00, 8 of 32 sectors. End 32 is
// chosen apart because WGSL takes a shift count modulo 32, which would leave an empty mask. A
// radius under one pixel returns no light and full visibility, and the negated test catches NaN
// too. In the denoise, a 5% depth difference scales a weight by exp(-2), about 0.14.
std::string_view visibility_wgsl() { return visibility_wgsl_file::kVisibilityWgsl; }

}  // namespace vesk_render
