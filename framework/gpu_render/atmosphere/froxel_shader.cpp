/*
 * Holds the fragment shader that integrates one depth slice of the froxel volume per draw. For
 * each pixel it rebuilds the view ray, samples the media at the slice's midpoint, adds up the
 * light scattered there by air and fog, and lays the result behind what the slice before it
 * stored. The rgb it returns is the light gathered from the eye to the slice's far side, and alpha
 * is the transmittance over that stretch, so slices have to be drawn in rising order, each finding
 * its forerunner in `previous`.
 */
#include "framework/gpu_render/atmosphere/froxel_volume.h"

namespace vesk_render {

namespace {

// Volume's five rows mirror the byte offsets written by sky_volume_blocks. Slice 0 spans 0 to
// near; later ones grow exponentially: with near 1, far 256 and 64 slices, slice 32 ends at
// 256^0.5 = 16. A single alpha carries transmittance, so extinction is averaged over the channels,
// and the 1e-7 floor keeps the division finite in an empty medium. With sigma 0.1 and dt 10, t is
// 0.368 and s is 6.32 times in_scatter. At k = 0 acc starts as no light and full transmittance,
// without reading `previous`.
constexpr std::string_view froxel_wgsl = R"wgsl(#import vesk::fullscreen
#import vesk::scene_view
#import vesk::lights
#import vesk::shadows
#import vesk::atmosphere
#import vesk::lut_pack

struct Volume {
  slice: vec4<f32>,
  fog: vec4<f32>,
  albedo: vec4<f32>,
  ambient: vec4<f32>,
  screen_size: vec4<f32>,
};

@group(1) @binding(0) var<uniform> atmo: VeskAtmosphere;
@group(1) @binding(1) var transmittance_lut: texture_2d<f32>;
@group(1) @binding(2) var multiscatter_lut: texture_2d<f32>;
@group(1) @binding(3) var lut_sampler: sampler;
@group(1) @binding(4) var<uniform> vol: Volume;
@group(1) @binding(5) var previous: texture_2d<f32>;

fn slice_distance(k: f32) -> f32 {
  return vol.slice.z * pow(vol.slice.w / vol.slice.z, k / vol.slice.y);
}

@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  let k = vol.slice.x;
  let d0 = select(slice_distance(k - 1.0), 0.0, k < 0.5);
  let d1 = slice_distance(k);
  let dt = d1 - d0;
  let eye = u.camera_pos.xyz;
  let far = u.inv_view_proj * vec4<f32>(in.uv.x * 2.0 - 1.0, 1.0 - in.uv.y * 2.0, 1.0, 1.0);
  let dir = normalize(far.xyz / far.w - eye);
  let p = eye + dir * ((d0 + d1) * 0.5);

  let density = vol.fog.x * exp(-max(p.y - vol.fog.y, 0.0) * vol.fog.z);
  let fog_scattering = vol.albedo.rgb * density;
  var extinction = vec3<f32>(density);
  let sun = normalize(u.key.xyz);
  var sun_radiance = u.key_color.rgb;
  var in_scatter = vec3<f32>(0.0);

  if (vol.albedo.w > 0.5) {
    // The tables' media are per kilometre, the volume per world unit.
    let km = vol.ambient.w;
    let planet = atmo.camera.xyz + (p - eye) * km;
    let r = length(planet);
    let up = planet / r;
    let mu_s = dot(up, sun);
    sun_radiance = textureSampleLevel(transmittance_lut, lut_sampler, vesk_transmittance_uv(atmo, r, mu_s), 0.0).rgb *
                   atmo.sun.w;
    let medium = vesk_atmo_medium(atmo, r - atmo.radii.x);
    let ms = vesk_sky_unpack(
        textureSampleLevel(multiscatter_lut, lut_sampler, vesk_multiscatter_uv(atmo, r, mu_s), 0.0).rgb);
    let cs = dot(dir, sun);
    in_scatter = in_scatter + ((medium.rayleigh * vesk_phase_rayleigh(cs) +
                                vec3<f32>(medium.mie * vesk_phase_mie(cs, atmo.mie.w))) * sun_radiance +
                               medium.scattering * ms * atmo.sun.w) * km;
    extinction = extinction + medium.extinction * km;
  }

  if (density > 0.0) {
    let shade = vesk_key_shadow(p, vec3<f32>(0.0));
    in_scatter = in_scatter +
                 fog_scattering * (sun_radiance * shade * vesk_henyey_greenstein(dot(dir, sun), vol.fog.w) + vol.ambient.rgb);
#ifndef ENCODED_LUTS
    // Devices without float targets draw spot beams as light shafts instead.
    let range = vesk_light_range(in.uv * vol.screen_size.xy, p);
    for (var i = 0u; i < range.count; i = i + 1u) {
      let light = vesk_light_at(range, i);
      let incident = vesk_cluster_light(light, p);
      var visibility = 1.0;
      if (light.outer_kind.z > 0.5) {
        visibility = vesk_local_shadow(u32(light.outer_kind.z) - 1u, light.outer_kind.y > 0.5, light.position_range.xyz, p,
                                       vec3<f32>(0.0));
      }
      in_scatter = in_scatter + fog_scattering * incident.radiance * visibility *
                                vesk_henyey_greenstein(dot(dir, incident.direction), vol.fog.w);
    }
#endif
  }

  // Energy-conserving integration of the slice onto what the slices before it gathered.
  let sigma = max((extinction.r + extinction.g + extinction.b) / 3.0, 1e-7);
  let t = exp(-sigma * dt);
  let s = (in_scatter - in_scatter * t) / sigma;
  var acc = vec4<f32>(0.0, 0.0, 0.0, 1.0);
  if (k >= 0.5) {
    acc = vesk_volume_unpack(textureLoad(previous, vec2<i32>(in.clip.xy), 0));
  }
  return vesk_volume_pack(vec4<f32>(acc.rgb + acc.a * s, acc.a * t), in.clip.xy + vec2<f32>(k * 13.0, 0.0));
}
)wgsl";

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view froxel_shader_source() { return froxel_wgsl; }

}  // namespace vesk_render
