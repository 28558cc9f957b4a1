#include "framework/gpu_render/scene_pass/scene_depth_shaders.h"

namespace vesk_render {

// The opaque depth the lit pass tests against, cut exactly where the lit pass cuts; optionally
// each pixel's motion since last frame and the camera layer that covered it.
const std::string_view scene_prepass_wgsl = R"wgsl(#import vesk::scene_view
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

#ifdef SKINNED
#ifdef MOTION_VECTORS
#ifdef MORPH
fn prepass_prev_joint(i: u32) -> mat4x4<f32> {
  return vesk_morph_joint(i, true);
}
#else
#ifdef SKIN_PALETTE_TEXTURE
@group(1) @binding(2) var vesk_prev_palette: texture_2d<f32>;
fn prepass_prev_texel(index: u32) -> vec4<f32> {
  let width = max(textureDimensions(vesk_prev_palette).x, 1u);
  return textureLoad(vesk_prev_palette, vec2<u32>(index % width, index / width), 0);
}
fn prepass_prev_joint(i: u32) -> mat4x4<f32> {
  return mat4x4<f32>(prepass_prev_texel(4u * i), prepass_prev_texel(4u * i + 1u), prepass_prev_texel(4u * i + 2u),
                     prepass_prev_texel(4u * i + 3u));
}
#else
@group(1) @binding(2) var<storage, read> vesk_prev_palette: array<mat4x4<f32>>;
fn prepass_prev_joint(i: u32) -> mat4x4<f32> {
  return vesk_prev_palette[i];
}
#endif
#endif

// The same blend as this frame's, over last frame's palette.
fn prepass_prev_blend(base: u32, joints: vec4<u32>, weights: vec4<f32>) -> mat4x4<f32> {
  let sum = weights.x + weights.y + weights.z + weights.w;
  if (sum == 0.0) {
    return mat4x4<f32>(vec4<f32>(0.0), vec4<f32>(0.0), vec4<f32>(0.0), vec4<f32>(0.0));
  }
  let w = weights / sum;
  return prepass_prev_joint(base + joints.x) * w.x + prepass_prev_joint(base + joints.y) * w.y +
         prepass_prev_joint(base + joints.z) * w.z + prepass_prev_joint(base + joints.w) * w.w;
}
#endif
#endif

struct PrepassOut {
  @builtin(position) @invariant clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) uv1: vec2<f32>,
  @location(2) @interpolate(flat, either) texture_id: i32,
  @location(3) @interpolate(flat, either) material_row: u32,
  @location(4) tint_alpha: f32,
  // x marker, y tile size, zw UV scroll
  @location(5) tile: vec4<f32>,
  @location(6) world_normal: vec3<f32>,
  @location(7) world_position: vec3<f32>,
#ifdef MOTION_VECTORS
  @location(8) current: vec4<f32>,
  @location(9) previous: vec4<f32>,
#endif
};

// Normals under non-uniform scale: each axis divided by its scale twice.
fn prepass_world_normal(model: mat4x4<f32>, n: vec3<f32>) -> vec3<f32> {
  let s = max(vec3<f32>(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz)), vec3<f32>(1e-5));
  let raw = model[0].xyz / s.x * (n.x / s.x) + model[1].xyz / s.y * (n.y / s.y) + model[2].xyz / s.z * (n.z / s.z);
  return raw / max(length(raw), 1e-5);
}

fn prepass_out(model: mat4x4<f32>, position: vec3<f32>, normal: vec3<f32>, uv_words: vec4<u32>, rect: vec4<f32>,
               tint: vec4<f32>, entry: u32, colour_alpha: f32, tile_uv: vec2<f32>) -> PrepassOut {
  let extra = vesk_instance_extra(entry);
  let world = vesk_bend((model * vec4<f32>(position, 1.0)).xyz);
  let uvs = vesk_unpack_uv(uv_words);
  var out: PrepassOut;
  out.clip = vesk_jittered(u.view_proj * vec4<f32>(world, 1.0));
  out.uv = select(mix(rect.xy, rect.zw, uvs.xy) + extra.params.yz, uvs.xy, tile_uv.x > 0.5);
  out.uv1 = uvs.zw;
  out.texture_id = i32(extra.params.x);
  out.material_row = extra.ids.x;
  out.tint_alpha = tint.a * colour_alpha;
  out.tile = vec4<f32>(tile_uv, extra.params.yz);
  out.world_normal = prepass_world_normal(model, normal);
  out.world_position = world;
#ifdef MOTION_VECTORS
  out.current = u.view_proj * vec4<f32>(world, 1.0);
  out.previous = out.current;
#endif
  return out;
}

@vertex
fn vs_main(@builtin(vertex_index) vertex: u32,
           @location(0) position: vec3<f32>,
           @location(1) normal_oct: vec2<f32>,
           @location(2) uv_words: vec4<u32>,
#ifdef HAS_VERTEX_COLOR
           @location(12) colour: vec4<f32>,
#else
           @location(12) frame_word: vec2<f32>,
#endif
           @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
           @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
#ifdef MOTION_VECTORS
           @location(3) p0: vec4<f32>, @location(13) p1: vec4<f32>, @location(14) p2: vec4<f32>,
           @location(15) p3: vec4<f32>,
#endif
           ) -> PrepassOut {
  var p = position;
  var n = vesk_oct_unpack(normal_oct);
  var colour_alpha = 1.0;
  var tile_uv = vec2<f32>(0.0);
#ifdef HAS_VERTEX_COLOR
  colour_alpha = colour.a;
#else
  let frame = vesk_unpack_frame(frame_word);
  n = n * frame.baked;
  tile_uv = frame.tile_uv;
#endif
  var previous_p = position;
#ifdef MORPH
  let ids = vesk_instance_extra(entry).ids;
  let morphed = vesk_morph(vertex, ids, p, n, vec3<f32>(0.0), false);
  p = morphed.position;
  n = morphed.normal;
#ifdef MOTION_VECTORS
  previous_p = vesk_morph(vertex, ids, position, n, vec3<f32>(0.0), true).position;
#endif
#endif
  let model = vesk_instance_model(r0, r1, r2);
  var out = prepass_out(model, p, n, uv_words, rect, tint, entry, colour_alpha, tile_uv);
#ifdef MOTION_VECTORS
  let previous_model = mat4x4<f32>(p0, p1, p2, p3);
  out.previous = u.prev_view_proj * vec4<f32>(vesk_bend((previous_model * vec4<f32>(previous_p, 1.0)).xyz), 1.0);
#endif
  return out;
}

#ifdef SKINNED
@vertex
fn vs_skinned(@builtin(vertex_index) vertex: u32,
              @location(0) position: vec3<f32>,
              @location(1) normal_oct: vec2<f32>,
              @location(2) uv_words: vec4<u32>,
              @location(13) joints: vec4<u32>, @location(14) weights: vec4<f32>,
              @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
              @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
              @location(12) pose: vec4<u32>,
#ifdef HAS_VERTEX_COLOR
              @location(15) colour: vec4<f32>,
#endif
              ) -> PrepassOut {
  var p = position;
  var n = vesk_oct_unpack(normal_oct);
  var previous_p = position;
#ifdef MORPH
  let ids = vesk_instance_extra(entry).ids;
  let morphed = vesk_morph(vertex, ids, p, n, vec3<f32>(0.0), false);
  p = morphed.position;
  n = morphed.normal;
#ifdef MOTION_VECTORS
  previous_p = vesk_morph(vertex, ids, position, n, vec3<f32>(0.0), true).position;
#endif
#endif
  let skin = vesk_skin_matrix(pose, joints, weights);
  let skinned_p = (skin * vec4<f32>(p, 1.0)).xyz;
  let skinned_n = (skin * vec4<f32>(n, 0.0)).xyz;
  var colour_alpha = 1.0;
#ifdef HAS_VERTEX_COLOR
  colour_alpha = colour.a;
#endif
  let model = vesk_instance_model(r0, r1, r2);
  var out = prepass_out(model, skinned_p, skinned_n, uv_words, rect, tint, entry, colour_alpha, vec2<f32>(0.0));
#ifdef MOTION_VECTORS
  var previous_world: vec3<f32>;
  if (pose.y == 0u) {
    // A palette draw: last frame's matrices already carry last frame's model.
    previous_world = (prepass_prev_blend(pose.z, joints, weights) * vec4<f32>(previous_p, 1.0)).xyz;
  } else if ((pose.y & 0x80000000u) != 0u) {
    // A baked draw with history: last frame's placement of this frame's pose.
    let last = prepass_prev_joint(pose.y & 0x7fffffffu);
    previous_world = (last * (skin * vec4<f32>(previous_p, 1.0))).xyz;
  } else {
    // No history: the object stands still and only the camera moves.
    previous_world = (model * (skin * vec4<f32>(previous_p, 1.0))).xyz;
  }
  out.previous = u.prev_view_proj * vec4<f32>(vesk_bend(previous_world), 1.0);
#endif
  return out;
}
#endif

#ifdef MOTION_VECTORS
struct PrepassTargets {
  @location(0) motion: vec4<f32>,
#ifdef LAYER_ID
  @location(1) layer: u32,
#endif
};
#endif

#ifdef MOTION_VECTORS
@fragment
fn fs_main(in: PrepassOut) -> PrepassTargets {
#else
@fragment
fn fs_main(in: PrepassOut) {
#endif
  let dx = dpdx(in.uv);
  let dy = dpdy(in.uv);
#ifdef ALPHA_MASK
  let map_uv = VeskUv(in.uv, dx, dy, in.uv1, dpdx(in.uv1), dpdy(in.uv1));
#endif
  var uv = in.uv;
  if (in.tile.x > 0.5) {
    let size = in.tile.y;
    let grid = 1.0 / max(size, 1e-6);
    let tile = clamp(floor(uv * grid), vec2<f32>(0.0), vec2<f32>(grid - 1.0)) * size;
    uv = tile + vesk_voxel_world_tile_uv(normalize(in.world_normal), in.world_position) * size + in.tile.zw;
  }
  let id = u32(max(in.texture_id, 0));
  let nearest = textureSampleGrad(albedo_tex_nearest, albedo_samp_nearest, uv, vesk_albedo_compact_layer(id), dx, dy).a;
  let linear = textureSampleGrad(albedo_tex_linear, albedo_samp_linear, uv, vesk_albedo_detail_layer(id), dx, dy).a;
  let instance_alpha = select(nearest, linear, id >= VESK_ALBEDO_DETAIL_BASE);
  if (instance_alpha < 0.1) {
    discard;
  }
#ifdef ALPHA_MASK
  let m = vesk_material_load(in.material_row);
  if (vesk_material_alpha(m, map_uv, in.tint_alpha, instance_alpha) < m.alpha_cutoff) {
    discard;
  }
#endif
#ifdef MOTION_VECTORS
  var out: PrepassTargets;
  let cur = in.current.xy / in.current.w;
  let prev = in.previous.xy / in.previous.w;
  out.motion = vec4<f32>((cur - prev) * vec2<f32>(0.5, -0.5), 0.0, 1.0);
#ifdef LAYER_ID
  out.layer = u32(u.layer_id.x);
#endif
  return out;
#endif
}
)wgsl";

}  // namespace vesk_render
