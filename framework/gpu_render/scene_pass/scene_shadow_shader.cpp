#include "framework/gpu_render/scene_pass/scene_depth_shaders.h"

namespace vesk_render {

// One shadow view per dynamic offset of the shadow view block. Opaque casters are built without a
// fragment stage; alpha-masked ones cut the same holes the lit pass cuts.
const std::string_view scene_shadow_wgsl = R"wgsl(#import vesk::scene_view
#import vesk::vertex_pack
#import vesk::instance
#ifdef ALPHA_MASK
#import vesk::brdf
#import vesk::material
#endif
#ifdef MORPH
#import vesk::morph
#endif
#ifdef SKINNED
#import vesk::skin_palette
#endif

struct ShadowView {
  view_proj: mat4x4<f32>,
};
@group(2) @binding(0) var<uniform> shadow_view: ShadowView;

struct CasterOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) uv1: vec2<f32>,
  @location(2) @interpolate(flat, either) texture_id: i32,
  @location(3) @interpolate(flat, either) material_row: u32,
  @location(4) tint_alpha: f32,
};

fn caster_out(model: mat4x4<f32>, position: vec3<f32>, uv_words: vec4<u32>, rect: vec4<f32>, tint: vec4<f32>,
              entry: u32, colour_alpha: f32) -> CasterOut {
  let extra = vesk_instance_extra(entry);
  let world = vesk_bend((model * vec4<f32>(position, 1.0)).xyz);
  let uvs = vesk_unpack_uv(uv_words);
  var out: CasterOut;
  out.clip = shadow_view.view_proj * vec4<f32>(world, 1.0);
  out.uv = mix(rect.xy, rect.zw, uvs.xy) + extra.params.yz;
  out.uv1 = uvs.zw;
  out.texture_id = i32(extra.params.x);
  out.material_row = extra.ids.x;
  out.tint_alpha = tint.a * colour_alpha;
  return out;
}

@vertex
fn vs_main(@builtin(vertex_index) vertex: u32,
           @location(0) position: vec3<f32>,
           @location(2) uv_words: vec4<u32>,
           @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
           @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
#ifdef HAS_VERTEX_COLOR
           @location(15) colour: vec4<f32>,
#endif
           ) -> CasterOut {
  var p = position;
#ifdef MORPH
  let ids = vesk_instance_extra(entry).ids;
  p = vesk_morph(vertex, ids, p, vec3<f32>(0.0), vec3<f32>(0.0), false).position;
#endif
  var colour_alpha = 1.0;
#ifdef HAS_VERTEX_COLOR
  colour_alpha = colour.a;
#endif
  return caster_out(vesk_instance_model(r0, r1, r2), p, uv_words, rect, tint, entry, colour_alpha);
}

#ifdef SKINNED
@vertex
fn vs_skinned(@builtin(vertex_index) vertex: u32,
              @location(0) position: vec3<f32>,
              @location(2) uv_words: vec4<u32>,
              @location(13) joints: vec4<u32>, @location(14) weights: vec4<f32>,
              @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
              @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
              @location(12) pose: vec4<u32>,
#ifdef HAS_VERTEX_COLOR
              @location(15) colour: vec4<f32>,
#endif
              ) -> CasterOut {
  var p = position;
#ifdef MORPH
  let ids = vesk_instance_extra(entry).ids;
  p = vesk_morph(vertex, ids, p, vec3<f32>(0.0), vec3<f32>(0.0), false).position;
#endif
  let skinned = (vesk_skin_matrix(pose, joints, weights) * vec4<f32>(p, 1.0)).xyz;
  var colour_alpha = 1.0;
#ifdef HAS_VERTEX_COLOR
  colour_alpha = colour.a;
#endif
  return caster_out(vesk_instance_model(r0, r1, r2), skinned, uv_words, rect, tint, entry, colour_alpha);
}
#endif

#ifdef ALPHA_MASK
@fragment
fn fs_main(in: CasterOut) {
  let dx = dpdx(in.uv);
  let dy = dpdy(in.uv);
  let uv = VeskUv(in.uv, dx, dy, in.uv1, dpdx(in.uv1), dpdy(in.uv1));
  let id = u32(max(in.texture_id, 0));
  let nearest = textureSampleGrad(albedo_tex_nearest, albedo_samp_nearest, in.uv, vesk_albedo_compact_layer(id), dx, dy).a;
  let linear = textureSampleGrad(albedo_tex_linear, albedo_samp_linear, in.uv, vesk_albedo_detail_layer(id), dx, dy).a;
  let instance_alpha = select(nearest, linear, id >= VESK_ALBEDO_DETAIL_BASE);
  if (instance_alpha < 0.1) {
    discard;
  }
  let m = vesk_material_load(in.material_row);
  if (vesk_material_alpha(m, uv, in.tint_alpha, instance_alpha) < m.alpha_cutoff) {
    discard;
  }
}
#endif
)wgsl";

}  // namespace vesk_render
