/*
 * Hands out one constant WGSL string holding the three steps of the depth of field. The prefilter
 * stores scene colour with a signed blur radius in alpha. The gather walks rings of taps over that
 * texture and writes two fields: the far one, whose alpha is the magnitude of the centre radius,
 * and the near one, whose alpha is coverage. The composite mixes the sharp pixel with the far
 * field by its own blur, then lays the near field over that. So binding 4 carries a signed radius
 * in the gather but an unsigned one in the composite.
 */
#include "framework/gpu_render/post_dof/dof_wgsl.h"

namespace vesk_render {
namespace dof_wgsl_file {

// Radii are signed circles of confusion in gather pixels, negative in front of the focus plane.
// The gather uses texel fetches, so no radius is interpolated across a depth edge.
constexpr std::string_view kDofWgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_depth
#import vesk::color

const TAU: f32 = 6.2831853;

struct Dof {
  unproject: vec4<f32>,
  lens: vec4<f32>,
  size: vec4<f32>,
};

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var depth: VeskSceneDepth;
@group(0) @binding(2) var<uniform> dof: Dof;
@group(0) @binding(3) var linear_clamp: sampler;
@group(0) @binding(4) var field: texture_2d<f32>;
@group(0) @binding(5) var near_field: texture_2d<f32>;

fn scene_pixel(q: vec2<i32>) -> vec2<i32> {
  return clamp(q, vec2<i32>(0), vec2<i32>(dof.size.xy) - vec2<i32>(1));
}

fn depth_at(q: vec2<i32>) -> f32 {
  return vesk_scene_depth(depth, scene_pixel(q));
}

// Fraction of the view height.
fn coc_at(q: vec2<i32>) -> f32 {
  let d = depth_at(q);
  let u = dof.unproject;
  let dist = max(-(u.x * d + u.y) / (u.z * d + u.w), 1e-4);
  return clamp(dof.lens.x * (1.0 - dof.lens.y / dist), -dof.lens.z, dof.lens.z);
}

fn field_at(g: vec2<i32>) -> vec4<f32> {
  return textureLoad(field, clamp(g, vec2<i32>(0), vec2<i32>(dof.size.zw) - vec2<i32>(1)), 0);
}

// How many kernel taps a disc of radius r reaches; the rim ring counts by its one-texel ramp.
fn kernel_taps(r: f32, s: f32, rings: f32) -> f32 {
  let m = min(floor(r / s), rings);
  var n = 1.0 + 3.0 * m * (m + 1.0);
  if (m < rings) {
    n = n + 6.0 * (m + 1.0) * clamp(r - (m + 1.0) * s + 1.0, 0.0, 1.0);
  }
  return n;
}

@fragment
fn fs_prefilter(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(i.clip.xy));
#ifdef DOF_HALF
  var colours: array<vec3<f32>, 4>;
  var radii: array<f32, 4>;
  var nearest = 0.0;
  var farthest = 0.0;
  for (var k = 0; k < 4; k = k + 1) {
    let q = scene_pixel(2 * p + vec2<i32>(k % 2, k / 2));
    colours[k] = textureLoad(scene, q, 0).rgb;
    radii[k] = coc_at(q) * dof.size.w;
    nearest = min(nearest, radii[k]);
    farthest = max(farthest, radii[k]);
  }
  // The largest magnitude, so a thin near edge still blurs; the far side wins a tie.
  let radius = select(nearest, farthest, farthest >= -nearest);
  var sum = vec3<f32>(0.0);
  var weights = 0.0;
  for (var k = 0; k < 4; k = k + 1) {
    let w = clamp(1.0 - abs(radii[k] - radius), 0.0, 1.0) / (1.0 + vesk_luminance(colours[k]));
    sum = sum + colours[k] * w;
    weights = weights + w;
  }
  return vec4<f32>(sum / max(weights, 1e-4), radius);
#else
  return vec4<f32>(textureLoad(scene, scene_pixel(p), 0).rgb, coc_at(p) * dof.size.w);
#endif
}

struct Fields {
  @location(0) far: vec4<f32>,
  @location(1) near: vec4<f32>,
};

@fragment
fn fs_gather(i: FullscreenOut) -> Fields {
  let pixel = floor(i.clip.xy);
  let centre = field_at(vec2<i32>(pixel));
  let largest = max(dof.lens.z * dof.size.w, 1.0);
  let rings = i32(dof.lens.w);
  let ring_count = f32(max(rings, 1));
  let spacing = largest / ring_count;
  let near_centre = centre.a < -0.5;
  var far_sum = vec4<f32>(0.0);
  var near_sum = vec4<f32>(0.0);
  for (var k = 0; k <= rings; k = k + 1) {
    let taps = max(6 * k, 1);
    let ring_radius = largest * f32(k) / ring_count;
    for (var j = 0; j < taps; j = j + 1) {
      let angle = (f32(j) + 0.5 * f32(k % 2)) * TAU / f32(taps);
      let at = pixel + 0.5 + vec2<f32>(cos(angle), sin(angle)) * ring_radius;
      let s = field_at(vec2<i32>(floor(at)));
      let near_radius = -s.a;
      var far_weight = 0.0;
      if (near_centre) {
        if (near_radius <= 0.5) {
          far_weight = clamp(-centre.a - ring_radius + 1.0, 0.0, 1.0);
        }
      } else {
        let far_radius = max(min(centre.a, s.a), 0.0);
        far_weight = clamp(far_radius - ring_radius + 1.0, 0.0, 1.0);
      }
      far_sum = far_sum + vec4<f32>(s.rgb, 1.0) * far_weight;
      if (near_radius > 0.5) {
        let reach = clamp(near_radius - ring_radius + 1.0, 0.0, 1.0);
        let w = reach / kernel_taps(near_radius, spacing, f32(rings));
        near_sum = near_sum + vec4<f32>(s.rgb, 1.0) * w;
      }
    }
  }
  var out: Fields;
  var far_colour = centre.rgb;
  if (far_sum.a > 1e-3) {
    far_colour = far_sum.rgb / max(far_sum.a, 1e-4);
  }
  out.far = vec4<f32>(far_colour, abs(centre.a));
  out.near = vec4<f32>(near_sum.rgb / max(near_sum.a, 1e-4), clamp(near_sum.a, 0.0, 1.0));
  return out;
}

@fragment
fn fs_composite(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(i.clip.xy));
  let uv = i.clip.xy / dof.size.xy;
  let source = textureLoad(scene, scene_pixel(p), 0);
  let h = 0.5 / dof.size.zw;
  let front = 0.25 * (textureSampleLevel(near_field, linear_clamp, uv + vec2<f32>(h.x, h.y), 0.0) +
                      textureSampleLevel(near_field, linear_clamp, uv + vec2<f32>(-h.x, h.y), 0.0) +
                      textureSampleLevel(near_field, linear_clamp, uv + vec2<f32>(h.x, -h.y), 0.0) +
                      textureSampleLevel(near_field, linear_clamp, uv + vec2<f32>(-h.x, -h.y), 0.0));
  let blur = smoothstep(1.0, 2.0, abs(coc_at(p)) * dof.size.y);
  // Bilateral far upsample: a tent times how blurred the texel is, so in-focus texels do not halo.
  let c = vec2<i32>(floor(uv * dof.size.zw));
  var sum = source.rgb * 1e-3;
  var weights = 1e-3;
  for (var oy = -1; oy <= 1; oy = oy + 1) {
    for (var ox = -1; ox <= 1; ox = ox + 1) {
      let t = field_at(c + vec2<i32>(ox, oy));
      let w = (2.0 - abs(f32(ox))) * (2.0 - abs(f32(oy))) * smoothstep(0.25, 1.0, t.a);
      sum = sum + t.rgb * w;
      weights = weights + w;
    }
  }
  let base = mix(source.rgb, sum / weights, blur);
  return vec4<f32>(mix(base, front.rgb, front.a), source.a);
}
)wgsl";

}  // namespace dof_wgsl_file

// The text still holds #import and #ifdef lines, so it must be preprocessed before it is valid
// WGSL. In the gather, kernel_taps spreads a near sample over the taps its disc reaches: with a
// largest radius of 12 and 3 rings the spacing is 4, and a sample of radius 8 gives m = 2 and 1 +
// 3·2·3 = 19 taps, the third ring adding clamp(8 − 12 + 1) = 0. A tap then weighs 1/19, so a
// uniformly near area sums to a coverage of 1. Zero rings leave one centre tap, with max(rings, 1)
// keeping the divisions defined.
std::string_view dof_wgsl() { return dof_wgsl_file::kDofWgsl; }

}  // namespace vesk_render
