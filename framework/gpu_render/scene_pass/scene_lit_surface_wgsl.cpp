/*
 * Supplies WGSL that prepares a surface before it is lit. lit_decals lays the range's decals over
 * the base colour in row order, so a later decal covers an earlier one. lit_uv1_frame builds a
 * tangent frame whose third column is the normal, as lit_mapped_normal expects of both frames it
 * is given: that function picks the frame by the UV set the map samples and returns the third
 * column of the UV0 frame when the slot has no map. lit_light2d reads the 2D light array and
 * clamps the index to its last element in both variants.
 */
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render::scene_lit_parts {

// A decal covers the box from -0.5 to 0.5 in its local space; its fade runs from 0 at the facing
// threshold to 1 head on, so threshold 0.5 and a cosine of 0.75 give 0.5. Texture gradients come
// from the position derivatives through the same rows, since implicit derivatives are unreliable
// inside a loop that branches per pixel. lit_uv1_frame solves dp = T du + B dv; uv steps (1, 0)
// and (0, 1) give T = e1 and B = e2. It needs a unit n, and `handed` flips the bitangent for
// mirrored UVs. In lit_mapped_normal the scale acts on x and y but not z.
const std::string_view surface = R"wgsl(
// Projected decals over the base colour. A decal's first row carries the world-to-decal rows in
// its colour, direction and kind vectors; its second the texture id (position x), the facing
// threshold (position y) and the colour.
fn lit_decals(range: VeskLightRange, base_in: vec3<f32>, p: vec3<f32>, n: vec3<f32>, dpx: vec3<f32>,
              dpy: vec3<f32>) -> vec3<f32> {
  var base = base_in;
  let ph = vec4<f32>(p, 1.0);
  for (var k = 0u; k < range.decals; k = k + 1u) {
    let row = vesk_decal_row(range, k);
    let placement = vesk_light_row(row);
    let look = vesk_light_row(row + 1u);
    let local = vec3<f32>(dot(placement.color_intensity, ph), dot(placement.direction_inner, ph),
                          dot(placement.outer_kind, ph));
    if (any(abs(local) > vec3<f32>(0.5))) {
      continue;
    }
    let facing = look.position_range.y;
    let axis = placement.outer_kind.xyz / max(length(placement.outer_kind.xyz), 1e-8);
    let fade = clamp((dot(n, axis) - facing) / max(1.0 - facing, 1e-4), 0.0, 1.0);
    let st = vec2<f32>(local.x + 0.5, 0.5 - local.y);
    let st_dx = vec2<f32>(dot(placement.color_intensity.xyz, dpx), -dot(placement.direction_inner.xyz, dpx));
    let st_dy = vec2<f32>(dot(placement.color_intensity.xyz, dpy), -dot(placement.direction_inner.xyz, dpy));
    let id = u32(round(max(look.position_range.x, 0.0)));
    let texel = vesk_material_sample(VeskMapUv(st, st_dx, st_dy, id, false));
    let colour = look.color_intensity;
    base = mix(base, colour.rgb * texel.rgb, clamp(colour.a * texel.a * fade, 0.0, 1.0));
  }
  return base;
}

// The tangent frame of the second UV set from screen derivatives (meshes carry tangents for UV0
// only). Derivatives are rescaled by their largest component first, so that tiny triangles do
// not fall under the degeneracy tests; degenerate mappings keep the UV0 frame.
fn lit_uv1_frame(n: vec3<f32>, dpx: vec3<f32>, dpy: vec3<f32>, uv_dx: vec2<f32>, uv_dy: vec2<f32>,
                 uv0_frame: mat3x3<f32>) -> mat3x3<f32> {
  let uv_scale = max(max(abs(uv_dx.x), abs(uv_dx.y)), max(abs(uv_dy.x), abs(uv_dy.y)));
  let p_scale = max(max(max(abs(dpx.x), abs(dpx.y)), abs(dpx.z)), max(max(abs(dpy.x), abs(dpy.y)), abs(dpy.z)));
  if (uv_scale <= 0.0 || p_scale <= 0.0) {
    return uv0_frame;
  }
  let a = uv_dx / uv_scale;
  let b = uv_dy / uv_scale;
  let e1 = dpx / p_scale;
  let e2 = dpy / p_scale;
  let det = a.x * b.y - a.y * b.x;
  if (det * det <= 1e-12 * dot(a, a) * dot(b, b)) {
    return uv0_frame;
  }
  let raw_tangent = (e1 * b.y - e2 * a.y) / det;
  let raw_bitangent = (e2 * a.x - e1 * b.x) / det;
  let projected = raw_tangent - n * dot(n, raw_tangent);
  let projected2 = dot(projected, projected);
  if (projected2 <= 1e-12 * dot(raw_tangent, raw_tangent)) {
    return uv0_frame;
  }
  let t = projected / sqrt(projected2);
  let b_axis = cross(n, t);
  let handed = select(1.0, -1.0, dot(b_axis, raw_bitangent) < 0.0);
  return mat3x3<f32>(t, b_axis * handed, n);
}

// A normal map slot in the frame of the UV set it samples; the geometric normal without a map.
fn lit_mapped_normal(m: VeskMaterial, slot: u32, scale: f32, map_uv: VeskUv, uv0_frame: mat3x3<f32>,
                     uv1_frame: mat3x3<f32>) -> vec3<f32> {
  if (!vesk_material_has(m, slot)) {
    return uv0_frame[2];
  }
  let t = vesk_material_data_uv(m, slot, map_uv);
  let local = vec3<f32>((t.xy * 2.0 - 1.0) * scale, t.z * 2.0 - 1.0);
  if (vesk_material_uses_uv1(m, slot)) {
    return normalize(uv1_frame * local);
  }
  return normalize(uv0_frame * local);
}

const LIT_LIGHT2D_LAST: u32 = #{LIGHT2D_MAX}u - 1u;

// 2D light i. The clustered programs read their uniform arrays with constant indices only (their
// loop bounds come from storage buffers).
fn lit_light2d(i: u32) -> Light2dGpu {
#ifdef CLUSTERED
  switch (i) {
    case 0u: { return vesk_lights.lights[min(0u, LIT_LIGHT2D_LAST)]; }
    case 1u: { return vesk_lights.lights[min(1u, LIT_LIGHT2D_LAST)]; }
    case 2u: { return vesk_lights.lights[min(2u, LIT_LIGHT2D_LAST)]; }
    case 3u: { return vesk_lights.lights[min(3u, LIT_LIGHT2D_LAST)]; }
    case 4u: { return vesk_lights.lights[min(4u, LIT_LIGHT2D_LAST)]; }
    case 5u: { return vesk_lights.lights[min(5u, LIT_LIGHT2D_LAST)]; }
    case 6u: { return vesk_lights.lights[min(6u, LIT_LIGHT2D_LAST)]; }
    case 7u: { return vesk_lights.lights[min(7u, LIT_LIGHT2D_LAST)]; }
    case 8u: { return vesk_lights.lights[min(8u, LIT_LIGHT2D_LAST)]; }
    case 9u: { return vesk_lights.lights[min(9u, LIT_LIGHT2D_LAST)]; }
    case 10u: { return vesk_lights.lights[min(10u, LIT_LIGHT2D_LAST)]; }
    case 11u: { return vesk_lights.lights[min(11u, LIT_LIGHT2D_LAST)]; }
    case 12u: { return vesk_lights.lights[min(12u, LIT_LIGHT2D_LAST)]; }
    case 13u: { return vesk_lights.lights[min(13u, LIT_LIGHT2D_LAST)]; }
    case 14u: { return vesk_lights.lights[min(14u, LIT_LIGHT2D_LAST)]; }
    default: { return vesk_lights.lights[min(15u, LIT_LIGHT2D_LAST)]; }
  }
#else
  return vesk_lights.lights[min(i, LIT_LIGHT2D_LAST)];
#endif
}
)wgsl";

}  // namespace vesk_render::scene_lit_parts
