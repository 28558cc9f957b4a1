/*
 * Supplies WGSL for toon shading, where light picks a position on a ramp instead of scaling the
 * colour smoothly. lit_toon turns the key light into a coordinate with lit_toon_coordinate,
 * colours it through lit_toon_ramp, then adds the highlight, the irradiance and the clustered
 * lights, which pass through the same two functions. The matcap then multiplies that sum and the
 * rim is added last, so the matcap does not tint the rim. An authored colour skips the irradiance
 * and the clustered lights but still gets matcap and rim.
 */
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render::scene_lit_parts {

// Half-Lambert puts N·L 0 at ramp position 0.5. With thresholds on, N·L 0.3, threshold 0.5 and a
// map value of 0.8 give 0.3 + 0.3 > 0.5, so the coordinate is 1. Visibility multiplies after the
// step, so shadow slides the point down the ramp. Without a ramp map, clustered lights use a black
// shadow tint and add nothing on their dark side. Their outer_kind.z holds the shadow index plus
// one: 3 reads shadow 2, and 0 means unshadowed. A zero highlight exponent is answered with 1
// directly, because pow(0, 0) is not defined.
const std::string_view toon = R"wgsl(
// A colour map looked up at one point, without derivatives (ramps and matcaps are indexed by
// shading values, not by the surface).
fn lit_toon_lookup(m: VeskMaterial, slot: u32, at: vec2<f32>) -> vec3<f32> {
  let none = vec2<f32>(0.0);
  return vesk_material_map(m, slot, VeskUv(at, none, none, at, none, none)).rgb;
}

fn lit_toon_ramp(m: VeskMaterial, t: f32, shadow_tint: vec3<f32>) -> vec3<f32> {
  if (vesk_material_has(m, VESK_MAP_TOON_RAMP)) {
    return lit_toon_lookup(m, VESK_MAP_TOON_RAMP, vec2<f32>(t, 0.5));
  }
  return mix(shadow_tint, vec3<f32>(1.0), smoothstep(0.48, 0.52, t));
}

// Where a light falls on the ramp: a hard step at the threshold when thresholds are on, else the
// half-Lambert term; `bands` is texel 49 of the row.
fn lit_toon_coordinate(n_dot_l: f32, visibility: f32, bands: vec4<f32>, offset: f32) -> f32 {
  var t = n_dot_l * 0.5 + 0.5;
  if (bands.y > 0.5) {
    t = select(0.0, 1.0, max(n_dot_l, 0.0) + offset > bands.x);
  }
  return t * visibility;
}

struct LitToonInputs {
  base: vec3<f32>,
  n: vec3<f32>,
  v: vec3<f32>,
  p: vec3<f32>,
  geometric: vec3<f32>,
  ao: f32,
  visibility: f32,
  irradiance: vec3<f32>,
};

fn lit_toon(m: VeskMaterial, map_uv: VeskUv, range: VeskLightRange, s: LitToonInputs) -> vec3<f32> {
  let tint_rim = vesk_material_texel(m.row, 8u);
  let rim_matcap = vesk_material_texel(m.row, 9u);
  let bands = vesk_material_texel(m.row, VESK_TOON_TEXEL);
  let highlight = vesk_material_texel(m.row, VESK_TOON_TEXEL + 1u);
  var offset = 0.0;
  if (vesk_material_has(m, VESK_MAP_TOON_THRESHOLD)) {
    offset = vesk_material_data_uv(m, VESK_MAP_TOON_THRESHOLD, map_uv).r - 0.5;
  }
  // An authored colour is final: no light colour, ambient or environment tints it.
  let authored = highlight.z > 0.5;
  let ambient = u.ambient_toon.x;
  let key = normalize(u.key.xyz);
  let coordinate = lit_toon_coordinate(dot(s.n, key), s.visibility, bands, offset);
  let energy = select(ambient * s.ao + (1.0 - ambient) * u.key_color.rgb, vec3<f32>(1.0), authored);
  var colour = s.base * lit_toon_ramp(m, coordinate, tint_rim.rgb) * energy;

  if (bands.z > 0.0) {
    let mask = vesk_material_data_uv(m, VESK_MAP_TOON_HIGHLIGHT, map_uv);
    let exponent = highlight.x * mask.r;
    let power = select(pow(max(dot(s.n, s.v), 0.0), exponent), 1.0, exponent == 0.0);
    if (power > bands.w && mask.g > highlight.y) {
      var lift = s.base * bands.z * coordinate;
      if (!authored) {
        lift = lift * u.key_color.rgb * (1.0 - ambient);
      }
      colour = colour + lift;
    }
  }

  if (!authored) {
    colour = colour + s.irradiance * max(u.env_sky.w, 0.0) * s.ao * s.base;
    for (var k = 0u; k < range.count; k = k + 1u) {
      let light = vesk_light_at(range, k);
      let incident = vesk_cluster_light(light, s.p);
      var visibility = 1.0;
      if (light.outer_kind.z > 0.5) {
        visibility = vesk_local_shadow(u32(light.outer_kind.z - 0.5), light.outer_kind.y > 0.5,
                                       light.position_range.xyz, s.p, s.geometric);
      }
      let t = lit_toon_coordinate(dot(s.n, incident.direction), visibility, bands, offset);
      colour = colour + s.base * incident.radiance * lit_toon_ramp(m, t, vec3<f32>(0.0));
    }
  }

  let right = normalize(u.inv_view_proj[0].xyz);
  let up = normalize(u.inv_view_proj[1].xyz);
  let matcap_uv = vec2<f32>(dot(s.n, right), -dot(s.n, up)) * 0.5 + 0.5;
  colour = colour * mix(vec3<f32>(1.0), lit_toon_lookup(m, VESK_MAP_TOON_MATCAP, matcap_uv), rim_matcap.w);
  colour = colour + rim_matcap.rgb * smoothstep(1.0 - tint_rim.w, 1.0, 1.0 - max(dot(s.n, s.v), 0.0));
  return colour;
}
)wgsl";

}  // namespace vesk_render::scene_lit_parts
