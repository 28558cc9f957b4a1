/*
 * Holds the sky's WGSL. The fragment stage unprojects its pixel at the far plane to get a view
 * direction, then picks the stylised sky if `style.params.w` exceeds 0.5, else the sky-view table
 * plus the sun disc if `atmo.sun.w` is above 0, else no sky. The last fog slice goes over the
 * result: with a sky, alpha 0 makes the blend of `sky_pipeline_desc` drop the background; without
 * one, the fog's own alpha scales the background. The limb factor dims the disc from 1 at its
 * centre to 0.4 at its rim.
 */
#include "framework/gpu_render/sky/sky_pass.h"

namespace vesk_render {

namespace {

// The frame block's `u` is the only group-0 binding the sky reads.
constexpr std::string_view sky_wgsl = R"wgsl(#import vesk::scene_view
#import vesk::atmosphere
#import vesk::stylised_sky
#import vesk::lut_pack

@group(1) @binding(0) var<uniform> atmo: VeskAtmosphere;
@group(1) @binding(1) var transmittance_lut: texture_2d<f32>;
@group(1) @binding(2) var skyview_lut: texture_2d<f32>;
@group(1) @binding(3) var lut_sampler: sampler;
@group(1) @binding(4) var volume: texture_2d_array<f32>;
@group(1) @binding(5) var<uniform> style: VeskStylisedSky;

struct SkyOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

// One triangle at the far plane covering the target.
@vertex
fn vs_sky(@builtin(vertex_index) i: u32) -> SkyOut {
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  var out: SkyOut;
  out.clip = vec4<f32>(p, 1.0, 1.0);
  out.uv = vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  return out;
}

// The cosine between the view and the sun projected onto the horizontal plane; 1 when either
// projection vanishes (looking at the zenith, or the sun overhead).
fn sky_light_view_cos(dir: vec3<f32>, up: vec3<f32>, sun: vec3<f32>) -> f32 {
  let view_h = dir - up * dot(dir, up);
  let sun_h = sun - up * dot(sun, up);
  let vv = dot(view_h, view_h);
  let ss = dot(sun_h, sun_h);
  if (vv <= 1e-8 || ss <= 1e-8) {
    return 1.0;
  }
  return clamp(dot(view_h, sun_h) / sqrt(vv * ss), -1.0, 1.0);
}

fn sky_sun_disc(dir: vec3<f32>, sun: vec3<f32>, r: f32, zenith_cos: f32) -> vec3<f32> {
  let c = dot(dir, sun);
  let angular_cos = atmo.camera.w;
  if (c <= angular_cos || vesk_ray_sphere(atmo.camera.xyz, dir, atmo.radii.x) >= 0.0) {
    return vec3<f32>(0.0);
  }
  let transmittance =
      textureSampleLevel(transmittance_lut, lut_sampler, vesk_transmittance_uv(atmo, r, zenith_cos), 0.0).rgb;
  let solid_angle = 2.0 * VESK_ATMO_PI * (1.0 - angular_cos);
  let edge = clamp((1.0 - c) / max(1.0 - angular_cos, 1e-6), 0.0, 1.0);
  let limb = 1.0 - 0.6 * (1.0 - sqrt(max(1.0 - edge, 0.0)));
  return transmittance * atmo.sun.w / solid_angle * limb;
}

@fragment
fn fs_sky(in: SkyOut) -> @location(0) vec4<f32> {
  let h = u.inv_view_proj * vec4<f32>(in.uv.x * 2.0 - 1.0, 1.0 - in.uv.y * 2.0, 1.0, 1.0);
  let dir = normalize(h.xyz / h.w - u.camera_pos.xyz);
  let layers = textureNumLayers(volume);
  // Never 1 in practice: keeps the branch conditions from being folded at compile time.
  let zero = select(0.0, 1.0, layers == 0u);
  let stylised_on = style.params.w + zero > 0.5;
  let sun_on = atmo.sun.w + zero > 0.0;
  var color = vec3<f32>(0.0);
  if (stylised_on) {
    color = vesk_sky_stylised(style, dir);
  } else if (sun_on) {
    let r = length(atmo.camera.xyz);
    let up = atmo.camera.xyz / r;
    let zenith_cos = dot(dir, up);
    let sun = normalize(atmo.sun.xyz);
    let uv = vesk_skyview_uv(atmo, r, zenith_cos, sky_light_view_cos(dir, up, sun));
    color = vesk_sky_unpack(textureSampleLevel(skyview_lut, lut_sampler, uv, 0.0).rgb);
    color = color + sky_sun_disc(dir, sun, r, zenith_cos);
  }
  let last = i32(max(layers, 1u)) - 1;
  let fog = vesk_volume_unpack(textureSampleLevel(volume, lut_sampler, in.uv, last, 0.0));
  if (stylised_on || sun_on) {
    // Alpha 0: the blend replaces the background with the sky seen through the fog.
    return vec4<f32>(color * fog.a + fog.rgb + vec3<f32>(vesk_display_dither(in.clip.xy)), 0.0);
  }
  // No sky: the fog over the clear colour.
  return vec4<f32>(fog.rgb, fog.a);
}
)wgsl";

}  // namespace

// Gives the text with its `#import` lines unresolved, unlike `sky_cube_source`, so it has to be
// preprocessed before a device can compile it. The view points at a string literal and stays valid
// for the whole run; `sky_pipeline_desc` copies it into a string. `ENCODED_LUTS` does not occur in
// this text, so the define can act only through the imported libraries.
std::string_view sky_shader_source() { return sky_wgsl; }

}  // namespace vesk_render
