/*
 * Supplies WGSL source as string constants that pull one another in with `#import` lines and
 * choose bindings and bodies by `#ifdef` names. The state they share lies in GPU resources: the
 * uniform block `u`, the albedo arrays, and one integer table holding both material rows and
 * instance entries. An instance entry names a material row and the morph data of a draw; the morph
 * and skin functions fetch deltas, weights and joint matrices; the material functions turn a row,
 * a map slot and UVs into a sampled value. Binding numbers, texel offsets and member order must
 * match what fills the resources.
 */
#include "framework/gpu_render/scene_shader_modules.h"

namespace vesk_render::scene_modules {

// `Uniforms` is 1680 bytes in the uniform layout; every member is 16-byte aligned and sized, so
// the offsets follow from the order: view_proj 0, key 64, fill 80, ambient_toon 96, camera_pos 112,
// light_view_proj_cascade 128, shadow_params 384, shadow_range 400, shadow_cascade 416,
// shadow_filter 432, cascade_texel 448, env_sky 512, env_ground 528, ibl_params 544,
// probe_params 560, prev_view_proj 576, jitter 640, inv_view_proj 656, screen 720, reflection 736,
// probes 752, volume 1520, frame_view_proj 1536, frame_eye 1600, layer_id 1616, bend 1632,
// key_color 1648, fill_color 1664.
const std::string_view scene_view = R"wgsl(const VESK_CSM_MAX_CASCADES: u32 = 4u;
const VESK_ALBEDO_LAYERS_MAX: u32 = 1024u;
const VESK_ALBEDO_DETAIL_BASE: u32 = 1024u;
const VESK_ALBEDO_DETAIL_LAYERS_MAX: u32 = 16u;

struct Uniforms {
  view_proj: mat4x4<f32>,
  key: vec4<f32>,
  fill: vec4<f32>,
  ambient_toon: vec4<f32>,
  camera_pos: vec4<f32>,
  light_view_proj_cascade: array<mat4x4<f32>, 4>,
  shadow_params: vec4<f32>,
  shadow_range: vec4<f32>,
  shadow_cascade: vec4<f32>,
  shadow_filter: vec4<f32>,
  cascade_texel: array<vec4<f32>, 4>,
  env_sky: vec4<f32>,
  env_ground: vec4<f32>,
  ibl_params: vec4<f32>,
  probe_params: vec4<f32>,
  prev_view_proj: mat4x4<f32>,
  jitter: vec4<f32>,
  inv_view_proj: mat4x4<f32>,
  screen: vec4<f32>,
  reflection: vec4<f32>,
  probes: array<vec4<f32>, 48>,
  volume: vec4<f32>,
  frame_view_proj: mat4x4<f32>,
  frame_eye: vec4<f32>,
  layer_id: vec4<f32>,
  bend: vec4<f32>,
  key_color: vec4<f32>,
  fill_color: vec4<f32>,
};

@group(0) @binding(0) var<uniform> u: Uniforms;
@group(0) @binding(1) var albedo_tex_nearest: texture_2d_array<f32>;
@group(0) @binding(2) var albedo_samp_nearest: sampler;
@group(0) @binding(3) var shadow_map: texture_depth_2d_array;
@group(0) @binding(4) var shadow_samp: sampler_comparison;
@group(0) @binding(6) var albedo_tex_linear: texture_2d_array<f32>;
@group(0) @binding(7) var albedo_samp_linear: sampler;

fn vesk_albedo_layer(id: u32) -> u32 {
  return min(id, VESK_ALBEDO_LAYERS_MAX - 1u);
}

fn vesk_albedo_compact_layer(id: u32) -> u32 {
  return min(id, VESK_ALBEDO_LAYERS_MAX - 1u);
}

fn vesk_albedo_detail_layer(id: u32) -> u32 {
  return min(max(id, VESK_ALBEDO_DETAIL_BASE) - VESK_ALBEDO_DETAIL_BASE, VESK_ALBEDO_DETAIL_LAYERS_MAX - 1u);
}

// UV inside one atlas tile, projected along the dominant axis of the normal.
fn vesk_voxel_world_tile_uv(n: vec3<f32>, p: vec3<f32>) -> vec2<f32> {
  let f = fract(p);
  let a = abs(n);
  if (a.y >= a.x && a.y >= a.z) {
    return vec2<f32>(select(f.x, 1.0 - f.x, n.y < 0.0), f.z);
  }
  if (a.x >= a.z) {
    return vec2<f32>(select(f.z, 1.0 - f.z, n.x > 0.0), f.y);
  }
  return vec2<f32>(select(f.x, 1.0 - f.x, n.z < 0.0), f.y);
}

fn vesk_jittered(clip: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(clip.xy + u.jitter.xy * clip.w, clip.zw);
}

// The curved-world drop, applied before the view-projection: cylindrical about the forward axis
// in bend.zw when that is non-zero, else spherical about the camera.
fn vesk_bend(world: vec3<f32>) -> vec3<f32> {
  if (u.bend.x == 0.0) {
    return world;
  }
  let rel = world.xz - u.camera_pos.xz;
  var d = length(rel);
  if (u.bend.z != 0.0 || u.bend.w != 0.0) {
    d = abs(dot(rel, u.bend.zw));
  }
  let e = max(d - u.bend.y, 0.0);
  return vec3<f32>(world.x, world.y - u.bend.x * e * e, world.z);
}

// The argument itself. The clustered programs index with values the compiler would otherwise
// treat as uniform; the added term (the target size is never negative) is zero at run time.
fn vesk_uniform_u32(v: u32) -> u32 {
#ifdef CLUSTERED
  return v + u32(max(-u.jitter.z, 0.0));
#else
  return v;
#endif
}

fn vesk_uniform_f32(v: f32) -> f32 {
#ifdef CLUSTERED
  return v + max(-u.jitter.z, 0.0);
#else
  return v;
#endif
}
)wgsl";

const std::string_view scene_table = R"wgsl(// Material rows from the top, the frame's instance entries from the bottom line upward.
@group(0) @binding(8) var vesk_material_table: texture_2d<u32>;
)wgsl";

const std::string_view instance = R"wgsl(#import vesk::scene_table
const VESK_INSTANCE_TABLE_WIDTH: u32 = 1024u;

struct VeskInstanceExtra {
  // texture slot, UV scroll x, UV scroll y, tint scale
  params: vec4<f32>,
  // material row, first morph weight, morph target count, packed morph shape
  ids: vec4<u32>,
};

// Entry e: two texels at x = (e mod 512) x 2, on line height - 1 - e div 512.
fn vesk_instance_extra(entry: u32) -> VeskInstanceExtra {
  let per_line = VESK_INSTANCE_TABLE_WIDTH / 2u;
  let height = textureDimensions(vesk_material_table).y;
  let x = (entry % per_line) * 2u;
  let y = height - 1u - min(entry / per_line, height - 1u);
  let t0 = textureLoad(vesk_material_table, vec2<u32>(x, y), 0);
  let t1 = textureLoad(vesk_material_table, vec2<u32>(x + 1u, y), 0);
  var out: VeskInstanceExtra;
  out.params = vec4<f32>(f32(t0.y), bitcast<f32>(t0.z), bitcast<f32>(t0.w), bitcast<f32>(t1.w));
  out.ids = vec4<u32>(t0.x, t1.x, t1.y, t1.z);
  return out;
}

// The placement's three row vectors as a column-major model matrix.
fn vesk_instance_model(r0: vec4<f32>, r1: vec4<f32>, r2: vec4<f32>) -> mat4x4<f32> {
  return mat4x4<f32>(vec4<f32>(r0.x, r1.x, r2.x, 0.0), vec4<f32>(r0.y, r1.y, r2.y, 0.0),
                     vec4<f32>(r0.z, r1.z, r2.z, 0.0), vec4<f32>(r0.w, r1.w, r2.w, 1.0));
}

// sRGB-stored tint times its scale, so that tints above 1 survive the 8-bit storage.
fn vesk_instance_tint(stored: vec4<f32>, scale: f32) -> vec4<f32> {
  let c = stored.rgb;
  let linear = select(pow((c + 0.055) / 1.055, vec3<f32>(2.4)), c / 12.92, c <= vec3<f32>(0.04045));
  return vec4<f32>(linear * scale, stored.a);
}
)wgsl";

// The half-float UV0 can run past 1 for tiling, while UV1 is confined to 0..1, word 65535 being
// exactly 1. In the direction decoding, (0, 0) gives +z; (1, 1) starts as (1, 1, -1), t = 1 pulls
// x and y back to 0, and the result is -z. One frame component carries two facts, the baked amount
// as magnitude and the handedness as sign, so a zero amount reads as handedness +1. The tile count
// is a 16-bit integer stored as a normalised value: 4 / 32767 gives `tile_uv` (1, 0.25), and a
// count of 0 gives (0, 0), `select` dropping the division by zero.
const std::string_view vertex_pack = R"wgsl(struct VeskFrame {
  baked: f32,
  handed: f32,
  tile_uv: vec2<f32>,
};

// Four 16-bit words: UV0 as two half floats (xy of the result), UV1 unsigned-normalised (zw).
fn vesk_unpack_uv(words: vec4<u32>) -> vec4<f32> {
  let uv0 = unpack2x16float((words.x & 0xFFFFu) | ((words.y & 0xFFFFu) << 16u));
  let uv1 = vec2<f32>(f32(words.z & 0xFFFFu), f32(words.w & 0xFFFFu)) / 65535.0;
  return vec4<f32>(uv0, uv1);
}

// A signed-normalised pair folded on z back to a unit direction.
fn vesk_oct_unpack(e: vec2<f32>) -> vec3<f32> {
  var n = vec3<f32>(e.x, e.y, 1.0 - abs(e.x) - abs(e.y));
  let t = max(-n.z, 0.0);
  n.x = n.x + select(t, -t, n.x >= 0.0);
  n.y = n.y + select(t, -t, n.y >= 0.0);
  return normalize(n);
}

fn vesk_unpack_frame(frame: vec2<f32>) -> VeskFrame {
  var out: VeskFrame;
  out.baked = abs(frame.x);
  out.handed = select(1.0, -1.0, frame.x < 0.0);
  let tiles = round(frame.y * 32767.0);
  out.tile_uv = select(vec2<f32>(0.0), vec2<f32>(1.0, 1.0 / tiles), tiles > 0.5);
  return out;
}
)wgsl";

// One texture holds deltas, weights and palettes, addressed by a running texel index that wraps at
// the texture width. Deltas start at texel 0, ordered by target, then vertex, then stream. With
// `ids.w` = 402, the low two bits give 2 streams and the rest 100 vertices, so target 1 of vertex
// 5 has its position delta at (100 + 5) * 2 = 210 and its normal delta at 211. The previous
// frame's weights follow the current ones directly, hence the added `count`. `arena_vertex` must
// not be below the mesh's first vertex, since the subtraction is unsigned.
const std::string_view morph = R"wgsl(@group(1) @binding(4) var vesk_morph_deltas: texture_2d<f32>;
// x: the mesh's first arena vertex; y, z, w: first texel of the weights, of the current and of the
// previous joint palette.
@group(1) @binding(6) var<uniform> vesk_morph_mesh: vec4<u32>;

struct VeskMorphed {
  position: vec3<f32>,
  normal: vec3<f32>,
  tangent: vec3<f32>,
};

fn vesk_morph_fetch(index: u32) -> vec4<f32> {
  let width = max(textureDimensions(vesk_morph_deltas).x, 1u);
  return textureLoad(vesk_morph_deltas, vec2<u32>(index % width, index / width), 0);
}

// Matrix i of the current palette, or of the previous one; its columns are four texels.
fn vesk_morph_joint(i: u32, previous: bool) -> mat4x4<f32> {
  let first = select(vesk_morph_mesh.z, vesk_morph_mesh.w, previous) + 4u * i;
  return mat4x4<f32>(vesk_morph_fetch(first), vesk_morph_fetch(first + 1u), vesk_morph_fetch(first + 2u),
                     vesk_morph_fetch(first + 3u));
}

// Streams in the order position, normal, tangent; results are not renormalised here.
fn vesk_morph(arena_vertex: u32, ids: vec4<u32>, position: vec3<f32>, normal: vec3<f32>, tangent: vec3<f32>,
              previous: bool) -> VeskMorphed {
  var out = VeskMorphed(position, normal, tangent);
  let v = arena_vertex - vesk_morph_mesh.x;
  let count = ids.z;
  let streams = ids.w & 3u;
  let vertices = ids.w >> 2u;
  let weights = vesk_morph_mesh.y + ids.y + select(0u, count, previous);
  for (var t = 0u; t < count; t = t + 1u) {
    let w = vesk_morph_fetch(weights + t).x;
    if (w == 0.0) {
      continue;
    }
    let first = (t * vertices + v) * streams;
    out.position = out.position + w * vesk_morph_fetch(first).xyz;
    if (streams > 1u) {
      out.normal = out.normal + w * vesk_morph_fetch(first + 1u).xyz;
    }
    if (streams > 2u) {
      out.tangent = out.tangent + w * vesk_morph_fetch(first + 2u).xyz;
    }
  }
  return out;
}
)wgsl";

// The three variants of `vesk_joint` hide where the matrices come from, so the blending below is
// the same for each. MORPH takes precedence over SKIN_PALETTE_TEXTURE and leaves binding 1
// undeclared; the previous palette is reached only by calling `vesk_morph_joint` directly. Weights
// (2, 1, 1, 0) sum to 4 and blend as 0.5, 0.25, 0.25, 0. The sum test avoids dividing by zero, and
// the zero matrix it returns takes even w to 0, so a caller must not treat it as identity. A baked
// draw with t = 0.25 takes 0.75 of the first frame and 0.25 of the second; t = 0 or equal frames
// skips the second blend's fetches.
const std::string_view skin_palette = R"wgsl(#ifdef MORPH
#import vesk::morph
// The palettes live in the morph texture's tail.
fn vesk_joint(i: u32) -> mat4x4<f32> {
  return vesk_morph_joint(i, false);
}
#else
#ifdef SKIN_PALETTE_TEXTURE
// Matrix i is texels 4i .. 4i + 3 (its columns), read row-major at the texture width.
@group(1) @binding(1) var vesk_joint_palette: texture_2d<f32>;
fn vesk_joint_texel(index: u32) -> vec4<f32> {
  let width = max(textureDimensions(vesk_joint_palette).x, 1u);
  return textureLoad(vesk_joint_palette, vec2<u32>(index % width, index / width), 0);
}
fn vesk_joint(i: u32) -> mat4x4<f32> {
  return mat4x4<f32>(vesk_joint_texel(4u * i), vesk_joint_texel(4u * i + 1u), vesk_joint_texel(4u * i + 2u),
                     vesk_joint_texel(4u * i + 3u));
}
#else
@group(1) @binding(1) var<storage, read> vesk_joint_palette: array<mat4x4<f32>>;
fn vesk_joint(i: u32) -> mat4x4<f32> {
  return vesk_joint_palette[i];
}
#endif
#endif

// Four-influence linear blend, the weights renormalised by their sum; no weight at all gives the
// zero matrix.
fn vesk_skin_blend(base: u32, joints: vec4<u32>, weights: vec4<f32>) -> mat4x4<f32> {
  let sum = weights.x + weights.y + weights.z + weights.w;
  if (sum == 0.0) {
    return mat4x4<f32>(vec4<f32>(0.0), vec4<f32>(0.0), vec4<f32>(0.0), vec4<f32>(0.0));
  }
  let w = weights / sum;
  return vesk_joint(base + joints.x) * w.x + vesk_joint(base + joints.y) * w.y + vesk_joint(base + joints.z) * w.z +
         vesk_joint(base + joints.w) * w.w;
}

// pose.y = 0: a palette draw, blended at pose.x. Otherwise a baked draw between the frames at
// pose.x and pose.z, t = the float bits of pose.w.
fn vesk_skin_matrix(pose: vec4<u32>, joints: vec4<u32>, weights: vec4<f32>) -> mat4x4<f32> {
  if (pose.y == 0u) {
    return vesk_skin_blend(pose.x, joints, weights);
  }
  let t = bitcast<f32>(pose.w);
  if (t == 0.0 || pose.x == pose.z) {
    return vesk_skin_blend(pose.x, joints, weights);
  }
  return vesk_skin_blend(pose.x, joints, weights) * (1.0 - t) + vesk_skin_blend(pose.z, joints, weights) * t;
}
)wgsl";

// Needs `vesk::scene_view` (the albedo arrays and their samplers) and `vesk::brdf` (the sRGB
// transfer functions) imported before it.
const std::string_view material = R"wgsl(#import vesk::scene_table
const VESK_MATERIAL_TEXELS: u32 = 57u;
const VESK_MATERIAL_FACTORS: u32 = 11u;
const VESK_TOON_TEXEL: u32 = 49u;
const VESK_PROCEDURAL_TEXEL: u32 = 51u;

const VESK_MAP_BASE: u32 = 0u;
const VESK_MAP_METALLIC_ROUGHNESS: u32 = 1u;
const VESK_MAP_NORMAL: u32 = 2u;
const VESK_MAP_OCCLUSION: u32 = 3u;
const VESK_MAP_EMISSIVE: u32 = 4u;
const VESK_MAP_SPECULAR: u32 = 5u;
const VESK_MAP_SPECULAR_COLOR: u32 = 6u;
const VESK_MAP_CLEARCOAT: u32 = 7u;
const VESK_MAP_CLEARCOAT_ROUGHNESS: u32 = 8u;
const VESK_MAP_CLEARCOAT_NORMAL: u32 = 9u;
const VESK_MAP_SHEEN_COLOR: u32 = 10u;
const VESK_MAP_SHEEN_ROUGHNESS: u32 = 11u;
const VESK_MAP_TRANSMISSION: u32 = 12u;
const VESK_MAP_THICKNESS: u32 = 13u;
const VESK_MAP_TOON_RAMP: u32 = 14u;
const VESK_MAP_TOON_MATCAP: u32 = 15u;
const VESK_MAP_LIGHTMAP: u32 = 16u;
const VESK_MAP_TOON_THRESHOLD: u32 = 17u;
const VESK_MAP_TOON_HIGHLIGHT: u32 = 18u;

#ifdef BLOCK_TEXTURES
@group(0) @binding(9) var vesk_block_tex: texture_2d_array<f32>;
const VESK_BLOCK_HANDLE_BASE: u32 = #{BLOCK_HANDLE_BASE}u;
// A zero layer count would divide by zero when the program is compiled; one layer is the least.
const VESK_BLOCK_LAYERS_MAX: u32 = max(#{BLOCK_LAYERS_MAX}u, 1u);
#endif

struct VeskMaterial {
  row: u32,
  maps: u32,
  base_color: vec4<f32>,
  emissive: vec3<f32>,
  alpha_cutoff: f32,
  metallic: f32,
  roughness: f32,
  normal_scale: f32,
  occlusion_strength: f32,
  ior: f32,
  specular: f32,
  transmission: f32,
  thickness: f32,
  specular_color: vec3<f32>,
  clearcoat: f32,
  clearcoat_roughness: f32,
  clearcoat_normal_scale: f32,
  sheen_roughness: f32,
  attenuation_distance: f32,
  sheen_color: vec3<f32>,
  attenuation_color: vec3<f32>,
  lightmap_intensity: f32,
};

// Both UV sets of a fragment with their screen derivatives.
struct VeskUv {
  uv0: vec2<f32>,
  dx0: vec2<f32>,
  dy0: vec2<f32>,
  uv1: vec2<f32>,
  dx1: vec2<f32>,
  dy1: vec2<f32>,
};

// A map slot's coordinates after its 2 x 3 transform, with the derivatives, texture id and
// linear-colour flag.
struct VeskMapUv {
  st: vec2<f32>,
  dx: vec2<f32>,
  dy: vec2<f32>,
  layer: u32,
  linear: bool,
};

fn vesk_material_cols() -> u32 {
  return max(textureDimensions(vesk_material_table).x / VESK_MATERIAL_TEXELS, 1u);
}

fn vesk_material_count() -> u32 {
  return vesk_material_cols() * textureDimensions(vesk_material_table).y;
}

fn vesk_material_texel(row: u32, texel: u32) -> vec4<f32> {
  let cols = vesk_material_cols();
  let x = (row % cols) * VESK_MATERIAL_TEXELS + texel;
  return bitcast<vec4<f32>>(textureLoad(vesk_material_table, vec2<u32>(x, row / cols), 0));
}

// Rows beyond the table read the last addressable row.
fn vesk_material_load(row: u32) -> VeskMaterial {
  let r = min(row, vesk_material_count() - 1u);
  let t0 = vesk_material_texel(r, 0u);
  let t1 = vesk_material_texel(r, 1u);
  let t2 = vesk_material_texel(r, 2u);
  let t3 = vesk_material_texel(r, 3u);
  let t4 = vesk_material_texel(r, 4u);
  let t5 = vesk_material_texel(r, 5u);
  let t6 = vesk_material_texel(r, 6u);
  let t7 = vesk_material_texel(r, 7u);
  var m: VeskMaterial;
  m.row = r;
  m.maps = u32(round(max(t6.w, 0.0)));
  m.base_color = t0;
  m.emissive = t1.rgb;
  m.alpha_cutoff = t1.w;
  m.metallic = t2.x;
  m.roughness = t2.y;
  m.normal_scale = t2.z;
  m.occlusion_strength = t2.w;
  m.ior = t3.x;
  m.specular = t3.y;
  m.transmission = t3.z;
  m.thickness = t3.w;
  m.specular_color = t4.rgb;
  m.clearcoat = t4.w;
  m.clearcoat_roughness = t5.x;
  m.clearcoat_normal_scale = t5.y;
  m.sheen_roughness = t5.z;
  m.attenuation_distance = t5.w;
  m.sheen_color = t6.rgb;
  m.attenuation_color = t7.rgb;
  m.lightmap_intensity = t7.w;
  return m;
}

fn vesk_material_has(m: VeskMaterial, slot: u32) -> bool {
  return ((m.maps >> slot) & 1u) != 0u;
}

fn vesk_material_map_flags(m: VeskMaterial, slot: u32) -> u32 {
  return u32(round(max(vesk_material_texel(m.row, 12u + 2u * slot).w, 0.0)));
}

// The lightmap always reads the second UV set.
fn vesk_material_uses_uv1(m: VeskMaterial, slot: u32) -> bool {
  return slot == VESK_MAP_LIGHTMAP || (vesk_material_map_flags(m, slot) & 1u) != 0u;
}

fn vesk_material_uv(m: VeskMaterial, slot: u32, uv: VeskUv) -> VeskMapUv {
  let a = vesk_material_texel(m.row, 11u + 2u * slot);
  let b = vesk_material_texel(m.row, 12u + 2u * slot);
  let second = vesk_material_uses_uv1(m, slot);
  let p = select(uv.uv0, uv.uv1, second);
  let dx = select(uv.dx0, uv.dx1, second);
  let dy = select(uv.dy0, uv.dy1, second);
  var out: VeskMapUv;
  out.st = vec2<f32>(dot(a.xy, p) + a.z, dot(b.xy, p) + b.z);
  out.dx = vec2<f32>(dot(a.xy, dx), dot(b.xy, dx));
  out.dy = vec2<f32>(dot(a.xy, dy), dot(b.xy, dy));
  out.layer = u32(round(max(a.w, 0.0)));
  out.linear = (u32(round(max(b.w, 0.0))) & 2u) != 0u;
  return out;
}

#ifdef BLOCK_TEXTURES
// Relative id r: layer r mod the layer count, first level r div it (a smaller texture fills the
// tail of a larger chain); an explicit level from the derivatives, never finer than the first.
fn vesk_block_sample(muv: VeskMapUv) -> vec4<f32> {
  let r = muv.layer - VESK_BLOCK_HANDLE_BASE;
  let layer = r % VESK_BLOCK_LAYERS_MAX;
  let first = f32(r / VESK_BLOCK_LAYERS_MAX);
  let width = f32(textureDimensions(vesk_block_tex).x);
  let rho = max(length(muv.dx), length(muv.dy)) * width;
  let lod = max(log2(max(rho, 1e-6)), first);
  return textureSampleLevel(vesk_block_tex, albedo_samp_linear, muv.st, layer, lod);
}
#endif

// Explicit gradients, so that sampling may sit inside per-material branches.
fn vesk_material_sample(muv: VeskMapUv) -> vec4<f32> {
#ifdef BLOCK_TEXTURES
  if (muv.layer >= VESK_BLOCK_HANDLE_BASE) {
    return vesk_block_sample(muv);
  }
#endif
  if (muv.layer >= VESK_ALBEDO_DETAIL_BASE) {
    return textureSampleGrad(albedo_tex_linear, albedo_samp_linear, muv.st, vesk_albedo_detail_layer(muv.layer),
                             muv.dx, muv.dy);
  }
  return textureSampleGrad(albedo_tex_nearest, albedo_samp_nearest, muv.st, vesk_albedo_compact_layer(muv.layer),
                           muv.dx, muv.dy);
}

// The data path: numeric maps stored in the sRGB arrays are turned back into their stored values
// before they are interpolated, so that a value halfway between two texels is halfway between
// their stored values.
fn vesk_data_texel(tex: texture_2d_array<f32>, layer: u32, level: u32, p: vec2<i32>) -> vec4<f32> {
  let size = vec2<i32>(textureDimensions(tex, level));
  let q = clamp(p, vec2<i32>(0), size - vec2<i32>(1));
  let t = textureLoad(tex, q, layer, level);
  return vec4<f32>(vesk_srgb_encode(t.rgb), t.a);
}

fn vesk_data_bilinear(tex: texture_2d_array<f32>, layer: u32, level: u32, st: vec2<f32>) -> vec4<f32> {
  let size = vec2<f32>(textureDimensions(tex, level));
  let p = clamp(st, vec2<f32>(0.0), vec2<f32>(1.0)) * size - 0.5;
  let base = floor(p);
  let f = p - base;
  let i = vec2<i32>(base);
  let a = vesk_data_texel(tex, layer, level, i);
  let b = vesk_data_texel(tex, layer, level, i + vec2<i32>(1, 0));
  let c = vesk_data_texel(tex, layer, level, i + vec2<i32>(0, 1));
  let d = vesk_data_texel(tex, layer, level, i + vec2<i32>(1, 1));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// Manual trilinear filtering between the level of the derivatives and the next one.
fn vesk_data_filtered(tex: texture_2d_array<f32>, layer: u32, first_level: f32, muv: VeskMapUv) -> vec4<f32> {
  let size = vec2<f32>(textureDimensions(tex, 0u));
  let rho = max(length(muv.dx * size), length(muv.dy * size));
  let lod = clamp(log2(max(rho, 1e-6)), first_level, max(log2(max(size.x, size.y)), first_level));
  let levels = textureNumLevels(tex);
  let level0 = min(u32(floor(lod)), levels - 1u);
  let near = vesk_data_bilinear(tex, layer, level0, muv.st);
  if (level0 + 1u >= levels) {
    return near;
  }
  return mix(near, vesk_data_bilinear(tex, layer, level0 + 1u, muv.st), fract(lod));
}

fn vesk_material_data(muv: VeskMapUv) -> vec4<f32> {
#ifdef BLOCK_TEXTURES
  if (muv.layer >= VESK_BLOCK_HANDLE_BASE) {
    let r = muv.layer - VESK_BLOCK_HANDLE_BASE;
    return vesk_data_filtered(vesk_block_tex, r % VESK_BLOCK_LAYERS_MAX, f32(r / VESK_BLOCK_LAYERS_MAX), muv);
  }
#endif
  if (muv.layer >= VESK_ALBEDO_DETAIL_BASE) {
    return vesk_data_filtered(albedo_tex_linear, vesk_albedo_detail_layer(muv.layer), 0.0, muv);
  }
  let t = textureSampleGrad(albedo_tex_nearest, albedo_samp_nearest, muv.st, vesk_albedo_compact_layer(muv.layer),
                            muv.dx, muv.dy);
  return vec4<f32>(vesk_srgb_encode(t.rgb), t.a);
}

fn vesk_material_data_uv(m: VeskMaterial, slot: u32, uv: VeskUv) -> vec4<f32> {
  if (!vesk_material_has(m, slot)) {
    return vec4<f32>(1.0);
  }
  return vesk_material_data(vesk_material_uv(m, slot, uv));
}

// Opaque white when the slot has no map.
fn vesk_material_map(m: VeskMaterial, slot: u32, uv: VeskUv) -> vec4<f32> {
  if (!vesk_material_has(m, slot)) {
    return vec4<f32>(1.0);
  }
  let muv = vesk_material_uv(m, slot, uv);
#ifdef LINEAR_COLOUR
  if (muv.linear) {
    return vesk_material_data(muv);
  }
#endif
  return vesk_material_sample(muv);
}

fn vesk_material_alpha(m: VeskMaterial, uv: VeskUv, tint_alpha: f32, instance_alpha: f32) -> f32 {
  return m.base_color.a * vesk_material_map(m, VESK_MAP_BASE, uv).a * tint_alpha * instance_alpha;
}
)wgsl";

// Needs `vesk::material` imported before it.
const std::string_view procedural_material = R"wgsl(#import vesk::noise

struct VeskProceduralSurface {
  color: vec3<f32>,
  emissive: vec3<f32>,
  slope: vec2<f32>,
};

// Keeps the noise lattice coordinates within 32-bit integers for large inputs.
fn vesk_surface_coordinate(p: vec2<f32>, drift: vec2<f32>, scale: f32) -> vec2<f32> {
  let period = vec2<f32>(4096.0 / scale);
  return vesk_fmod2((vesk_fmod2(p, period) + vesk_fmod2(drift, period)) * scale, vec2<f32>(4096.0));
}

// The floating-point remainder, with the sign of the dividend.
fn vesk_fmod2(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
  return a - b * trunc(a / b);
}

fn vesk_surface_noise(q: vec2<f32>) -> f32 {
  return 0.5 + 0.5 * vesk_noise_perlin_2d(1337, vesk_fmod2(q, vec2<f32>(4096.0)));
}

fn vesk_procedural_flicker(time: f32, amount: f32) -> f32 {
  return mix(1.0, 0.55 + 0.45 * vesk_surface_noise(vec2<f32>(7.0 * time, 0.7)), amount);
}

fn vesk_procedural(m: VeskMaterial, uv: vec2<f32>, uv1: vec2<f32>, p: vec3<f32>, n: vec3<f32>, curvature: f32,
                   base: vec3<f32>) -> VeskProceduralSurface {
  let head = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL);
  let flow = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL + 1u);
  let a = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL + 2u);
  let b = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL + 3u);
  let c = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL + 4u);
  let extra = vesk_material_texel(m.row, VESK_PROCEDURAL_TEXEL + 5u);
  let kind = head.x;
  let time = head.y;
  let scale = head.z;
  let q = vesk_surface_coordinate(uv, flow.xy * time, scale);
  let noise = vesk_surface_noise(q);
  var out = VeskProceduralSurface(base, vec3<f32>(0.0), vec2<f32>(0.0));
  if (kind < 1.5) {
    // Water: depth tint, foam at the shore, a slope from two drifting fields.
    let depth = max(uv1.x, 0.0) * a.w;
    let tint = mix(a.rgb, b.rgb, clamp(depth / b.w, 0.0, 1.0));
    let foam = 1.0 - smoothstep(extra.y * (0.45 + 0.4 * noise), extra.y * (0.9 + 0.4 * noise), depth);
    out.color = base * mix(tint, vec3<f32>(0.9, 0.98, 1.0), foam);
    let r = vesk_surface_coordinate(uv, -vec2<f32>(flow.y, flow.x) * time * 0.7, scale * 1.7);
    let h = vesk_surface_noise(q) + vesk_surface_noise(r);
    let hx = vesk_surface_noise(q + vec2<f32>(0.03, 0.0)) + vesk_surface_noise(r + vec2<f32>(0.03, 0.0));
    let hy = vesk_surface_noise(q + vec2<f32>(0.0, 0.03)) + vesk_surface_noise(r + vec2<f32>(0.0, 0.03));
    out.slope = vec2<f32>(hx - h, hy - h) * extra.x / 0.03;
  } else if (kind < 2.5) {
    // Flame.
    let flicker = vesk_procedural_flicker(time, b.w);
    let height = clamp(uv.y, 0.0, 1.0);
    let taper = 1.0 - height;
    let body = taper - 1.8 * abs(uv.x - 0.5) + 0.65 * (noise - 0.5);
    let mask = smoothstep(0.0, 0.3, body) * taper;
    out.color = mix(a.rgb, vec3<f32>(1.0, 0.8, 0.2), 0.6 * mask);
    out.emissive = out.color * a.w * mask * flicker;
  } else if (kind < 3.5) {
    // Energy veins.
    let flicker = vesk_procedural_flicker(time, b.w);
    let mask = pow(1.0 - abs(2.0 * noise - 1.0), 10.0);
    out.emissive = a.rgb * a.w * mask * flicker;
  } else {
    // Weathering: triplanar noise of the world position.
    let drift = flow.xy * time;
    let nx = vesk_surface_noise(vesk_surface_coordinate(p.yz, drift, scale));
    let ny = vesk_surface_noise(vesk_surface_coordinate(p.xz, drift, scale));
    let nz = vesk_surface_noise(vesk_surface_coordinate(p.xy, drift, scale));
    let w = abs(n) / max(abs(n.x) + abs(n.y) + abs(n.z), 1e-4);
    let mask = nx * w.x + ny * w.y + nz * w.z;
    let dirt = a.w * smoothstep(0.35, 0.7, mask);
    let f = fract(uv);
    let edge = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    let boundary = 1.0 - smoothstep(0.0, 0.08, edge);
    let wear = b.w * max(boundary, clamp(curvature, 0.0, 1.0)) * smoothstep(0.2, 0.65, mask);
    let moss = c.w * smoothstep(0.15, 0.8, n.y) * smoothstep(0.35, 0.65, 1.0 - mask);
    out.color = mix(mix(mix(base, a.rgb, dirt), b.rgb, wear), c.rgb, moss);
  }
  return out;
}

fn vesk_procedural_normal(n: vec3<f32>, tbn: mat3x3<f32>, slope: vec2<f32>) -> vec3<f32> {
  return normalize(n + tbn * vec3<f32>(-slope.x, -slope.y, 0.0));
}
)wgsl";

}  // namespace vesk_render::scene_modules
