/*
 * Builds the complete WGSL source of the lit mesh shader and supplies its vertex stage and outline
 * stage. Each vertex entry point unpacks its attributes, applies morphing and then skinning where
 * enabled, and hands object-space data to lit_place, which fills the LitVaryings that the fragment
 * stage reads. The outline entry points take the same route and then push the clip position
 * outward. scene_lit_wgsl joins these texts with the shading, surface, reflection, toon and
 * fragment parts on first use and returns the same string from then on.
 */
#include "framework/gpu_render/scene_pass/scene_lit_shader.h"

#include <string>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render {

namespace scene_lit_parts {

// The #import, #ifdef and #{LIGHT2D_MAX} lines sit inside a raw string, so the C++ preprocessor
// leaves them alone; they have to be resolved before the text reaches a WGSL compiler. The light
// count follows the array in Light2dArray, so its byte offset is 32 times LIGHT2D_MAX, and the
// buffer written by the host must use the same maximum. With a maximum of 16, for example, count
// sits at byte 512.
const std::string_view vertex = R"wgsl(#import vesk::scene_view
#import vesk::vertex_pack
#import vesk::instance
#import vesk::lut_pack
#import vesk::brdf
#import vesk::material
#ifdef PROCEDURAL
#import vesk::procedural_material
#endif
#import vesk::octahedral
#import vesk::ddgi
#ifdef MORPH
#import vesk::morph
#endif
#ifdef SCREEN_SPACE
#import vesk::hiz
#endif
#import vesk::lights
#import vesk::shadows
#ifdef SKINNED
#import vesk::skin_palette
#endif

struct Light2dGpu {
  pos_radius_intensity: vec4<f32>,
  color: vec4<f32>,
};
struct Light2dArray {
  lights: array<Light2dGpu, #{LIGHT2D_MAX}>,
  count: u32,
};
@group(1) @binding(0) var<uniform> vesk_lights: Light2dArray;

@group(2) @binding(3) var vesk_ao: texture_2d<f32>;
@group(2) @binding(4) var vesk_scene_color: texture_2d<f32>;
@group(2) @binding(5) var vesk_scene_samp: sampler;
@group(2) @binding(8) var vesk_probe_maps: texture_2d_array<f32>;
@group(2) @binding(12) var vesk_volume: texture_2d_array<f32>;
#ifdef SCREEN_SPACE
@group(2) @binding(9) var vesk_ssgi: texture_2d<f32>;
@group(2) @binding(10) var vesk_hiz: texture_2d<f32>;
#endif

struct ProbeGridHeader {
  origin: vec4<f32>,
  spacing: vec4<f32>,
  counts: vec4<u32>,
};
@group(3) @binding(0) var ibl_specular: texture_cube<f32>;
@group(3) @binding(1) var ibl_samp: sampler;
@group(3) @binding(2) var ibl_irradiance: texture_cube<f32>;
@group(3) @binding(3) var<uniform> vesk_probe_grid: ProbeGridHeader;
@group(3) @binding(4) var vesk_probe_grid_tex: texture_2d<f32>;
@group(3) @binding(12) var ibl_brdf_lut: texture_2d<f32>;

struct LitVaryings {
  @builtin(position) @invariant clip: vec4<f32>,
  @location(0) color: vec4<f32>,
  @location(1) world_normal: vec3<f32>,
  @location(2) world_position: vec3<f32>,
  @location(3) world_tangent: vec3<f32>,
  @location(4) world_bitangent: vec3<f32>,
  // xy UV0, zw UV1
  @location(5) uvs: vec4<f32>,
  // x baked AO, y object scale
  @location(6) shading: vec2<f32>,
  // x marker, y tile size, zw UV scroll
  @location(7) tile: vec4<f32>,
  // x material row, y instance texture id
  @location(8) @interpolate(flat, either) ids: vec2<u32>,
#ifdef HAS_VERTEX_COLOR
  @location(9) vertex_color: vec4<f32>,
#endif
#ifdef OUTLINE
  @location(10) @interpolate(flat, either) reflected: u32,
#endif
};

struct LitInstance {
  r0: vec4<f32>,
  r1: vec4<f32>,
  r2: vec4<f32>,
  rect: vec4<f32>,
  tint: vec4<f32>,
  entry: u32,
};

fn lit_vertex_colour(c: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(vesk_srgb_decode(c.rgb), c.a);
}

// Steps shared by every vertex path once position, normal and tangent are in object space.
fn lit_place(inst: LitInstance, position: vec3<f32>, normal: vec3<f32>, tangent: vec4<f32>, uv_words: vec4<u32>,
             tile_uv: vec2<f32>) -> LitVaryings {
  let model = vesk_instance_model(inst.r0, inst.r1, inst.r2);
  let extra = vesk_instance_extra(inst.entry);
  let world = vesk_bend((model * vec4<f32>(position, 1.0)).xyz);
  var out: LitVaryings;
  out.clip = vesk_jittered(u.view_proj * vec4<f32>(world, 1.0));
  out.color = vesk_instance_tint(inst.tint, extra.params.w);
  let s = max(vec3<f32>(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz)), vec3<f32>(1e-5));
  let raw = model[0].xyz / s.x * (normal.x / s.x) + model[1].xyz / s.y * (normal.y / s.y) +
            model[2].xyz / s.z * (normal.z / s.z);
  let n = raw / max(length(raw), 1e-5);
  let baked = clamp(length(raw), 0.05, 1.0);
  var t = (model * vec4<f32>(tangent.xyz, 0.0)).xyz;
  t = t / max(length(t), 1e-5);
  t = t - n * dot(n, t);
  t = t / max(length(t), 1e-5);
  out.world_normal = n;
  out.world_position = world;
  out.world_tangent = t;
  out.world_bitangent = cross(n, t) * tangent.w;
  let uvs = vesk_unpack_uv(uv_words);
  let placed = mix(inst.rect.xy, inst.rect.zw, uvs.xy) + extra.params.yz;
  out.uvs = vec4<f32>(select(placed, uvs.xy, tile_uv.x > 0.5), uvs.zw);
  out.shading = vec2<f32>(baked, (s.x + s.y + s.z) / 3.0);
  out.tile = vec4<f32>(tile_uv, extra.params.yz);
  out.ids = vec2<u32>(extra.ids.x, u32(max(extra.params.x, 0.0)));
#ifdef OUTLINE
  out.reflected = 0u;
#endif
  return out;
}

@vertex
fn vs_main(@builtin(vertex_index) vertex: u32,
           @location(0) position: vec3<f32>, @location(1) normal_oct: vec2<f32>,
           @location(3) tangent_oct: vec2<f32>, @location(12) frame_word: vec2<f32>,
           @location(2) uv_words: vec4<u32>,
           @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
           @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
#ifdef HAS_VERTEX_COLOR
           @location(15) colour: vec4<f32>,
#endif
           ) -> LitVaryings {
  let frame = vesk_unpack_frame(frame_word);
  var p = position;
  var n = vesk_oct_unpack(normal_oct) * frame.baked;
  var t = vesk_oct_unpack(tangent_oct);
#ifdef MORPH
  let morphed = vesk_morph(vertex, vesk_instance_extra(entry).ids, p, n, t, false);
  p = morphed.position;
  n = morphed.normal;
  t = morphed.tangent;
#endif
  var out = lit_place(LitInstance(r0, r1, r2, rect, tint, entry), p, n, vec4<f32>(t, frame.handed), uv_words,
                      frame.tile_uv);
#ifdef HAS_VERTEX_COLOR
  out.vertex_color = lit_vertex_colour(colour);
#endif
  return out;
}

#ifdef SKINNED
@vertex
fn vs_skinned(@builtin(vertex_index) vertex: u32,
              @location(0) position: vec3<f32>, @location(1) normal_oct: vec2<f32>,
              @location(3) tangent_word: vec4<f32>, @location(2) uv_words: vec4<u32>,
              @location(13) joints: vec4<u32>, @location(14) weights: vec4<f32>,
              @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
              @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
              @location(12) pose: vec4<u32>,
#ifdef HAS_VERTEX_COLOR
              @location(15) colour: vec4<f32>,
#endif
              ) -> LitVaryings {
  var p = position;
  var n = vesk_oct_unpack(normal_oct);
  var t = vesk_oct_unpack(tangent_word.xy);
#ifdef MORPH
  let morphed = vesk_morph(vertex, vesk_instance_extra(entry).ids, p, n, t, false);
  p = morphed.position;
  n = morphed.normal;
  t = morphed.tangent;
#endif
  let authored = length(n);
  let skin = vesk_skin_matrix(pose, joints, weights);
  let sp = (skin * vec4<f32>(p, 1.0)).xyz;
  var sn = (skin * vec4<f32>(n, 0.0)).xyz;
  sn = sn / max(length(sn), 1e-5) * authored;
  let st = (skin * vec4<f32>(t, 0.0)).xyz;
  let handed = select(1.0, -1.0, tangent_word.z < 0.0);
  var out = lit_place(LitInstance(r0, r1, r2, rect, tint, entry), sp, sn, vec4<f32>(st, handed), uv_words,
                      vec2<f32>(0.0));
#ifdef HAS_VERTEX_COLOR
  out.vertex_color = lit_vertex_colour(colour);
#endif
  return out;
}
#endif

)wgsl";

// lit_extrude works in clip space so that the outline keeps its width in pixels at any distance:
// multiplying by clip.w cancels the later perspective divide. With u.jitter.zw.x at 1920, a width
// of 3 moves a horizontal offset by 3 * 2 / 1920 = 0.003125 in NDC, which is 3 pixels on a target
// that wide. Depth and w stay as they were. A smoothed normal with almost no screen direction
// leaves the vertex in place instead of normalising a near-zero vector.
const std::string_view outline = R"wgsl(#ifdef OUTLINE
fn lit_extrude(out: LitVaryings, model: mat4x4<f32>, smoothed: vec3<f32>, row: u32) -> LitVaryings {
  var extruded = out;
  let m3 = mat3x3<f32>(model[0].xyz, model[1].xyz, model[2].xyz);
  extruded.reflected = select(0u, 1u, determinant(m3) < 0.0);
  let width = vesk_material_texel(min(row, max(vesk_material_count(), 1u) - 1u), 10u).w;
  let dir = (u.view_proj * (model * vec4<f32>(smoothed, 0.0))).xy;
  let len = length(dir);
  if (len > 1e-6) {
    extruded.clip = vec4<f32>(extruded.clip.xy + dir / len * width * (2.0 / max(u.jitter.zw, vec2<f32>(1.0))) *
                              extruded.clip.w, extruded.clip.zw);
  }
  return extruded;
}

@vertex
fn vs_outline(@builtin(vertex_index) vertex: u32,
              @location(0) position: vec3<f32>, @location(1) normal_oct: vec2<f32>,
              @location(12) frame_word: vec2<f32>, @location(2) uv_words: vec4<u32>,
              @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
              @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
              @location(3) outline_normal: vec4<f32>,
#ifdef HAS_VERTEX_COLOR
              @location(15) colour: vec4<f32>,
#endif
              ) -> LitVaryings {
  let frame = vesk_unpack_frame(frame_word);
  var p = position;
  var n = vesk_oct_unpack(normal_oct) * frame.baked;
#ifdef MORPH
  let morphed = vesk_morph(vertex, vesk_instance_extra(entry).ids, p, n, vec3<f32>(1.0, 0.0, 0.0), false);
  p = morphed.position;
  n = morphed.normal;
#endif
  let inst = LitInstance(r0, r1, r2, rect, tint, entry);
  var out = lit_place(inst, p, n, vec4<f32>(1.0, 0.0, 0.0, 1.0), uv_words, frame.tile_uv);
#ifdef HAS_VERTEX_COLOR
  out.vertex_color = lit_vertex_colour(colour);
#endif
  return lit_extrude(out, vesk_instance_model(r0, r1, r2), outline_normal.xyz, vesk_instance_extra(entry).ids.x);
}

#ifdef SKINNED
@vertex
fn vs_outline_skinned(@builtin(vertex_index) vertex: u32,
                      @location(0) position: vec3<f32>, @location(1) normal_oct: vec2<f32>,
                      @location(2) uv_words: vec4<u32>,
                      @location(13) joints: vec4<u32>, @location(14) weights: vec4<f32>,
                      @location(4) r0: vec4<f32>, @location(5) r1: vec4<f32>, @location(6) r2: vec4<f32>,
                      @location(9) rect: vec4<f32>, @location(8) tint: vec4<f32>, @location(11) entry: u32,
                      @location(12) pose: vec4<u32>, @location(3) outline_normal: vec4<f32>,
#ifdef HAS_VERTEX_COLOR
                      @location(15) colour: vec4<f32>,
#endif
                      ) -> LitVaryings {
  var p = position;
  var n = vesk_oct_unpack(normal_oct);
#ifdef MORPH
  let morphed = vesk_morph(vertex, vesk_instance_extra(entry).ids, p, n, vec3<f32>(1.0, 0.0, 0.0), false);
  p = morphed.position;
  n = morphed.normal;
#endif
  let skin = vesk_skin_matrix(pose, joints, weights);
  let inst = LitInstance(r0, r1, r2, rect, tint, entry);
  var out = lit_place(inst, (skin * vec4<f32>(p, 1.0)).xyz, (skin * vec4<f32>(n, 0.0)).xyz,
                      vec4<f32>(1.0, 0.0, 0.0, 1.0), uv_words, vec2<f32>(0.0));
#ifdef HAS_VERTEX_COLOR
  out.vertex_color = lit_vertex_colour(colour);
#endif
  let smoothed = (skin * vec4<f32>(outline_normal.xyz, 0.0)).xyz;
  return lit_extrude(out, vesk_instance_model(r0, r1, r2), smoothed, vesk_instance_extra(entry).ids.x);
}
#endif

// Only the hull's back faces as seen on screen: a mirrored instance flips which faces those are.
@fragment
fn fs_outline(in: LitVaryings, @builtin(front_facing) front: bool) -> LitOut {
  if (front != (in.reflected == 1u)) {
    discard;
  }
  let row = min(in.ids.x, max(vesk_material_count(), 1u) - 1u);
  let color = vesk_material_texel(row, 10u).rgb;
  return LitOut(vec4<f32>(lit_volume(color, lit_frame_pixel(in.clip.xy, in.world_position), in.world_position), 1.0));
}
#endif
)wgsl";

}  // namespace scene_lit_parts

namespace {

// Returns a fresh copy on every call, so scene_lit_wgsl is the one that keeps the result.
std::string scene_lit_join() {
  std::string joined;
  // The vertex text goes first because it opens with the imports and declares the bindings and
  // LitVaryings that later parts use. The outline text can be appended every time, since its own
  // #ifdef OUTLINE empties it when outlines are off.
  for (std::string_view part : {scene_lit_parts::vertex, scene_lit_parts::shading, scene_lit_parts::surface,
                                scene_lit_parts::reflections, scene_lit_parts::toon, scene_lit_parts::fragment,
                                scene_lit_parts::outline}) {
    // Nothing is inserted between parts, so a part must end with a newline: the outline text
    // starts with #ifdef, which has to begin a line of its own.
    joined += part;
  }
  return joined;
}

}  // namespace

// Shades every mesh draw of the opaque, transmissive and translucent passes; with OUTLINE it also
// carries the inverted-hull entry points. Texture reads inside per-material branches take
// explicit gradients: implicit derivatives are only defined in uniform control flow.
const std::string& scene_lit_wgsl() {
  // The static is built on the first call, and C++ makes concurrent first callers wait for it, so
  // the returned reference stays valid and unchanged while the program runs. The text still holds
  // every #ifdef branch, so one string serves all shader variants.
  static const std::string joined = scene_lit_join();
  return joined;
}

}  // namespace vesk_render
