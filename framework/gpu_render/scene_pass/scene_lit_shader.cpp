#include "framework/gpu_render/scene_pass/scene_lit_shader.h"

namespace vesk_render {

// Shades every mesh draw of the opaque, transmissive and translucent passes; with OUTLINE it also
// carries the inverted-hull entry points. Texture reads inside per-material branches take
// explicit gradients: implicit derivatives are only defined in uniform control flow.
const std::string_view scene_lit_wgsl = R"wgsl(#import vesk::scene_view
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
  @location(8) @interpolate(flat) ids: vec2<u32>,
#ifdef HAS_VERTEX_COLOR
  @location(9) vertex_color: vec4<f32>,
#endif
#ifdef OUTLINE
  @location(10) @interpolate(flat) reflected: u32,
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

// The split-sum table between texel centres.
fn lit_lut(n_dot_v: f32, roughness: f32) -> vec4<f32> {
  let size = vec2<f32>(textureDimensions(ibl_brdf_lut));
  let t = clamp(vec2<f32>(n_dot_v, roughness), vec2<f32>(0.0), vec2<f32>(1.0));
  let uv = (t * (size - 1.0) + 0.5) / size;
  return textureSampleLevel(ibl_brdf_lut, ibl_samp, uv, 0.0);
}

fn lit_hemisphere(dir: vec3<f32>) -> vec3<f32> {
  let up = normalize(dir).y * 0.5 + 0.5;
  return mix(u.env_ground.rgb, u.env_sky.rgb, up);
}

fn lit_env_specular(dir: vec3<f32>, roughness: f32) -> vec3<f32> {
  let mip = clamp(roughness, 0.0, 1.0) * max(u.ibl_params.x, 0.0) + u.ibl_params.z;
  let cube = textureSampleLevel(ibl_specular, ibl_samp, dir, mip).rgb;
  return mix(lit_hemisphere(dir), cube, clamp(u.ibl_params.y, 0.0, 1.0));
}

// The pixel of p in the frame camera's target: its own pixel in the frame camera's slot,
// projected inside a camera layer so that layers read the frame camera's clusters and volume.
fn lit_frame_pixel(frag: vec2<f32>, p: vec3<f32>) -> vec2<f32> {
  if (u.frame_eye.w < 0.5) {
    return frag;
  }
  let clip = u.frame_view_proj * vec4<f32>(p, 1.0);
  if (clip.w <= 1e-6) {
    return vec2<f32>(-1e6);
  }
  let ndc = clip.xy / clip.w;
  return vec2<f32>(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5) * u.jitter.zw;
}

fn lit_volume(color: vec3<f32>, pixel: vec2<f32>, p: vec3<f32>) -> vec3<f32> {
  if (u.volume.x < 0.5) {
    return color;
  }
  let near = max(u.volume.y, 1e-4);
  let far = max(u.volume.z, near * 1.001);
  let slices = max(u.volume.w, 1.0);
  let d = distance(p, u.frame_eye.xyz);
  let s = clamp(log(max(d, near) / near) / log(far / near) * slices - 1.0, 0.0, slices - 1.0);
  let uv = clamp(pixel / max(u.jitter.zw, vec2<f32>(1.0)), vec2<f32>(0.0), vec2<f32>(1.0));
  let lo = floor(s);
  let a = vesk_volume_unpack(textureSampleLevel(vesk_volume, vesk_scene_samp, uv, i32(lo), 0.0));
  let b = vesk_volume_unpack(textureSampleLevel(vesk_volume, vesk_scene_samp, uv, i32(min(lo + 1.0, slices - 1.0)), 0.0));
  let v = mix(a, b, s - lo);
  return color * v.a + v.rgb;
}

struct LitSurface {
  n: vec3<f32>,
  v: vec3<f32>,
  n_dot_v: f32,
  base: vec3<f32>,
  metallic: f32,
  roughness: f32,
  f0: vec3<f32>,
  f90: vec3<f32>,
  specular_weight: f32,
  clearcoat: f32,
  clearcoat_roughness: f32,
  clearcoat_normal: vec3<f32>,
  sheen_color: vec3<f32>,
  sheen_roughness: f32,
};

struct LitLobes {
  diffuse_weight: vec3<f32>,
  specular: vec3<f32>,
};

fn lit_direct(s: LitSurface, l: vec3<f32>, radiance: vec3<f32>) -> LitLobes {
  let n_dot_l = max(dot(s.n, l), 0.0);
  let h = normalize(l + s.v);
  let f = vesk_fresnel(s.f0, s.f90, max(dot(s.v, h), 0.0));
  let ev = lit_lut(s.n_dot_v, s.roughness);
  let el = lit_lut(n_dot_l, s.roughness);
  let ms = vesk_multiscatter(s.f0, s.f90, ev.x + ev.y, el.x + el.y, ev.a);
  let n_dot_h = max(dot(s.n, h), 0.0);
  var specular = (f * vesk_d_ggx(n_dot_h, s.roughness) * vesk_v_smith(s.n_dot_v, n_dot_l, s.roughness) + ms) *
                 s.specular_weight * radiance * n_dot_l;
  var diffuse_weight = (vec3<f32>(1.0) - s.specular_weight * f) * (1.0 - s.metallic);
#ifdef SHEEN
  let sheen_albedo = vesk_max3(s.sheen_color) * lit_lut(s.n_dot_v, s.sheen_roughness).b;
  let sheen = s.sheen_color * vesk_d_charlie(n_dot_h, s.sheen_roughness) * vesk_v_neubelt(s.n_dot_v, n_dot_l);
  specular = (specular + sheen * radiance * n_dot_l) * (1.0 - sheen_albedo);
  diffuse_weight = diffuse_weight * (1.0 - sheen_albedo);
#endif
#ifdef CLEARCOAT
  let fc = vesk_fresnel(vec3<f32>(0.04), vec3<f32>(1.0), max(dot(s.v, h), 0.0)).x * s.clearcoat;
  let c_n_dot_l = max(dot(s.clearcoat_normal, l), 0.0);
  let c_n_dot_v = max(dot(s.clearcoat_normal, s.v), 1e-4);
  let coat = vesk_d_ggx(max(dot(s.clearcoat_normal, h), 0.0), s.clearcoat_roughness) *
             vesk_v_smith(c_n_dot_v, c_n_dot_l, s.clearcoat_roughness) * radiance * c_n_dot_l;
  specular = specular * (1.0 - fc) + coat * fc;
  diffuse_weight = diffuse_weight * (1.0 - fc);
#endif
  var out: LitLobes;
  out.diffuse_weight = diffuse_weight;
  out.specular = specular;
  return out;
}

fn lit_probe_grid(p: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  if (vesk_probe_grid.origin.w > 0.0) {
    return vesk_ddgi_sample(p, n) / VESK_PI;
  }
  let counts = vesk_probe_grid.counts.xyz;
  if (any(counts == vec3<u32>(0u))) {
    return vec3<f32>(0.0);
  }
  let spacing = vesk_probe_grid.spacing.xyz;
  let g = select(vec3<f32>(0.0), (p - vesk_probe_grid.origin.xyz) / spacing, spacing >= vec3<f32>(1e-8));
  let top = vec3<f32>(counts - vec3<u32>(1u));
  let c = clamp(g, vec3<f32>(0.0), top);
  let lo = floor(c);
  let f = c - lo;
  var sum = vec3<f32>(0.0);
  for (var k = 0u; k < 8u; k = k + 1u) {
    let corner = vec3<f32>(f32(k & 1u), f32((k >> 1u) & 1u), f32((k >> 2u) & 1u));
    let q = vec3<u32>(min(lo + corner, top));
    let w = mix(vec3<f32>(1.0) - f, f, corner);
    let index = min((q.z * counts.y + q.y) * counts.x + q.x, 511u);
    let width = max(textureDimensions(vesk_probe_grid_tex).x, 1u);
    let texel = textureLoad(vesk_probe_grid_tex, vec2<u32>(index % width, index / width), 0).rgb;
    sum = sum + texel * w.x * w.y * w.z;
  }
  return sum;
}

struct LitOut {
  @location(0) color: vec4<f32>,
};

@fragment
fn fs_main(in: LitVaryings, @builtin(front_facing) front: bool) -> LitOut {
  var uv = in.uvs.xy;
  let dx0 = dpdx(in.uvs.xy);
  let dy0 = dpdy(in.uvs.xy);
  let dx1 = dpdx(in.uvs.zw);
  let dy1 = dpdy(in.uvs.zw);
  let dpx = dpdx(in.world_position);
  let dpy = dpdy(in.world_position);
  if (in.tile.x > 0.5) {
    let size = in.tile.y;
    let grid = 1.0 / max(size, 1e-6);
    let tile = clamp(floor(uv * grid), vec2<f32>(0.0), vec2<f32>(grid - 1.0)) * size;
    uv = tile + vesk_voxel_world_tile_uv(normalize(in.world_normal), in.world_position) * size + in.tile.zw;
  }
  let map_uv = VeskUv(uv, dx0, dy0, in.uvs.zw, dx1, dy1);

  // The instance texture: the linear detail array for ids from 1024 on.
  let id = in.ids.y;
  let nearest = textureSampleGrad(albedo_tex_nearest, albedo_samp_nearest, uv, vesk_albedo_compact_layer(id), dx0, dy0);
  let linear = textureSampleGrad(albedo_tex_linear, albedo_samp_linear, uv, vesk_albedo_detail_layer(id), dx0, dy0);
  let texel = select(nearest, linear, id >= VESK_ALBEDO_DETAIL_BASE);
  if (texel.a < 0.1) {
    discard;
  }

  let m = vesk_material_load(in.ids.x);
  let base_map = vesk_material_map(m, VESK_MAP_BASE, map_uv);
  var base4 = m.base_color * base_map * in.color * texel;
#ifdef HAS_VERTEX_COLOR
  base4 = base4 * in.vertex_color;
#endif
  let full_alpha = base4.a;
#ifdef ALPHA_MASK
  if (full_alpha < m.alpha_cutoff) {
    discard;
  }
#endif
#ifdef ALPHA_BLEND
  let alpha = clamp(full_alpha, 0.0, 1.0);
#else
  let alpha = clamp(in.color.a * texel.a, 0.0, 1.0);
#endif
  var base = base4.rgb;
  let emissive = m.emissive * vesk_material_map(m, VESK_MAP_EMISSIVE, map_uv).rgb;
  let pixel = lit_frame_pixel(in.clip.xy, in.world_position);
  let p = in.world_position;
  let lightmapped = vesk_material_has(m, VESK_MAP_LIGHTMAP);
  let baked = vesk_material_map(m, VESK_MAP_LIGHTMAP, VeskUv(in.uvs.zw, dx1, dy1, in.uvs.zw, dx1, dy1)).rgb *
              m.lightmap_intensity;

#ifdef UNLIT
  var unlit = base;
  if (lightmapped) {
    unlit = unlit * baked;
  }
  return LitOut(vec4<f32>(lit_volume(unlit + emissive, pixel, p), alpha));
#else
  var geometric = normalize(in.world_normal);
#ifdef DOUBLE_SIDED
  if (!front) {
    geometric = -geometric;
  }
#endif
  let tbn = mat3x3<f32>(normalize(in.world_tangent), normalize(in.world_bitangent), geometric);
  var s: LitSurface;
  let normal_map = vesk_material_map(m, VESK_MAP_NORMAL, map_uv);
  if (vesk_material_has(m, VESK_MAP_NORMAL)) {
    let local = vec3<f32>((normal_map.xy * 2.0 - 1.0) * m.normal_scale, normal_map.z * 2.0 - 1.0);
    s.n = normalize(tbn * local);
  } else {
    s.n = geometric;
  }
  s.v = normalize(u.camera_pos.xyz - p);
  s.n_dot_v = max(dot(s.n, s.v), 1e-4);
  let mr = vesk_material_map(m, VESK_MAP_METALLIC_ROUGHNESS, map_uv);
  s.metallic = clamp(m.metallic * mr.b, 0.0, 1.0);
  s.roughness = clamp(m.roughness * mr.g, 0.04, 1.0);
  let specular_weight = m.specular * vesk_material_map(m, VESK_MAP_SPECULAR, map_uv).a;
  let specular_color = m.specular_color * vesk_material_map(m, VESK_MAP_SPECULAR_COLOR, map_uv).rgb;
  let ior_f0 = pow((m.ior - 1.0) / (m.ior + 1.0), 2.0);
  let dielectric = min(vec3<f32>(ior_f0) * specular_color, vec3<f32>(1.0));
  s.base = base;
  s.f0 = mix(dielectric, base, s.metallic);
  s.f90 = vec3<f32>(1.0);
  s.specular_weight = mix(specular_weight, 1.0, s.metallic);
  s.clearcoat = 0.0;
  s.clearcoat_roughness = 0.03;
  s.clearcoat_normal = s.n;
  s.sheen_color = vec3<f32>(0.0);
  s.sheen_roughness = 0.07;
#ifdef CLEARCOAT
  s.clearcoat = m.clearcoat * vesk_material_map(m, VESK_MAP_CLEARCOAT, map_uv).r;
  s.clearcoat_roughness = clamp(m.clearcoat_roughness * vesk_material_map(m, VESK_MAP_CLEARCOAT_ROUGHNESS, map_uv).g,
                                0.03, 1.0);
  if (vesk_material_has(m, VESK_MAP_CLEARCOAT_NORMAL)) {
    let cn = vesk_material_map(m, VESK_MAP_CLEARCOAT_NORMAL, map_uv);
    s.clearcoat_normal = normalize(tbn * vec3<f32>((cn.xy * 2.0 - 1.0) * m.clearcoat_normal_scale, cn.z * 2.0 - 1.0));
  } else {
    s.clearcoat_normal = geometric;
  }
#endif
#ifdef SHEEN
  s.sheen_color = m.sheen_color * vesk_material_map(m, VESK_MAP_SHEEN_COLOR, map_uv).rgb;
  s.sheen_roughness = clamp(m.sheen_roughness * vesk_material_map(m, VESK_MAP_SHEEN_ROUGHNESS, map_uv).a, 0.07, 1.0);
#endif
  let occlusion = mix(1.0, vesk_material_map(m, VESK_MAP_OCCLUSION, map_uv).r, m.occlusion_strength);

  // Key and fill, optionally snapped to toon bands.
  let key = normalize(u.key.xyz);
  let fill = normalize(u.fill.xyz);
  var band = max(dot(s.n, key), 0.0) * u.key_color.rgb + max(dot(s.n, fill), 0.0) * u.fill_color.rgb;
  let luma = dot(band, vec3<f32>(0.2126, 0.7152, 0.0722));
  if (u.ambient_toon.y > 0.5) {
    let snapped = select(select(0.48, 0.72, luma > 0.38), 1.0, luma > 0.72);
    band = select(vec3<f32>(snapped), band * (snapped / luma), luma > 1e-4);
  }

  let unbaked = select(1.0, 0.0, lightmapped);
  let probe_mix = select(0.0, clamp(u.probe_params.x, 0.0, 1.0), vesk_probe_grid.origin.w > 0.0);
  let ambient = u.ambient_toon.x;
  let ao_size = vec2<i32>(textureDimensions(vesk_ao)) - vec2<i32>(1);
  let ao = textureLoad(vesk_ao, clamp(vec2<i32>(in.clip.xy), vec2<i32>(0), ao_size), 0).a * occlusion;
  let height_cue = 0.92 + 0.08 * clamp(p.y * 0.1 + 0.5, 0.0, 1.0);
  let baked_ao = clamp(in.shading.x, 0.05, 1.0);
  let shade = vesk_key_shadow(p, geometric);

  let key_lobes = lit_direct(s, key, u.key_color.rgb);
  let kd = key_lobes.diffuse_weight;
  var diffuse = kd * base * (ambient * ao * unbaked * (1.0 - probe_mix) + (1.0 - ambient) * band) * height_cue * baked_ao;
  var specular = key_lobes.specular * baked_ao;

  let irradiance = mix(lit_hemisphere(s.n), textureSampleLevel(ibl_irradiance, ibl_samp, s.n, 0.0).rgb,
                       clamp(u.ibl_params.w, 0.0, 1.0));
  diffuse = diffuse + kd * base * irradiance * max(u.env_sky.w, 0.0) * baked_ao * ao * unbaked * (1.0 - probe_mix);
  diffuse = diffuse + kd * base * lit_probe_grid(p, s.n) * clamp(u.probe_params.x, 0.0, 1.0) * unbaked * baked_ao * ao;
#ifdef SCREEN_SPACE
  let ss_size = vec2<i32>(textureDimensions(vesk_ssgi)) - vec2<i32>(1);
  diffuse = diffuse + kd * base * textureLoad(vesk_ssgi, clamp(vec2<i32>(in.clip.xy), vec2<i32>(0), ss_size), 0).rgb *
            baked_ao;
#endif

  let r = reflect(-s.v, s.n);
  let lut = lit_lut(s.n_dot_v, s.roughness);
  let env_color = lit_env_specular(r, s.roughness);
  let fresnel = vesk_fresnel(s.f0, s.f90, s.n_dot_v);
  let favg = s.f0 + (s.f90 - s.f0) / 21.0;
  let energy = favg * favg * lut.a * (1.0 - clamp(lut.x + lut.y, 0.0, 1.0)) / max(vec3<f32>(1.0) - favg * (1.0 - lut.a),
                                                                                   vec3<f32>(1e-6));
  let split = env_color * (s.f0 * lut.x + s.f90 * lut.y) + irradiance * energy;
  let heuristic = env_color * fresnel * pow(1.0 - s.roughness, 2.0);
  var env_specular = mix(heuristic, split, clamp(u.ibl_params.y, 0.0, 1.0)) * s.specular_weight;
#ifdef SHEEN
  let sheen_lut = lit_lut(s.n_dot_v, s.sheen_roughness).b;
  let sheen_albedo = vesk_max3(s.sheen_color) * sheen_lut;
  env_specular = env_specular * (1.0 - sheen_albedo) + lit_env_specular(s.n, s.sheen_roughness) * s.sheen_color * sheen_lut;
#endif
#ifdef CLEARCOAT
  let coat_n_dot_v = max(dot(s.clearcoat_normal, s.v), 1e-4);
  let coat_fresnel = vesk_fresnel(vec3<f32>(0.04), vec3<f32>(1.0), coat_n_dot_v).x * s.clearcoat;
  let coat_lut = lit_lut(coat_n_dot_v, s.clearcoat_roughness);
  let coat_env = lit_env_specular(reflect(-s.v, s.clearcoat_normal), s.clearcoat_roughness) *
                 (0.04 * coat_lut.x + coat_lut.y) * s.clearcoat;
  env_specular = env_specular * (1.0 - coat_fresnel) + coat_env;
#endif
  specular = specular + env_specular * max(u.env_ground.w, 0.0) * baked_ao * ao;

  diffuse = diffuse * (0.35 + 0.65 * shade);
  if (lightmapped) {
    diffuse = diffuse + kd * base * baked * ao;
  }
  specular = specular * shade;

  // 2D point lights; a light of radius 0 adds nothing.
  let light_count = min(vesk_lights.count, #{LIGHT2D_MAX}u);
  for (var i = 0u; i < light_count; i = i + 1u) {
    let light = vesk_lights.lights[i];
    let d = p - light.pos_radius_intensity.xyz;
    let radius2 = light.pos_radius_intensity.w * light.pos_radius_intensity.w;
    if (radius2 <= 1e-8) {
      continue;
    }
    let t = clamp(1.0 - dot(d, d) / max(radius2, 1e-8), 0.0, 1.0);
    diffuse = diffuse + base * light.color.rgb * (t * t * (3.0 - 2.0 * t) * light.color.a);
  }

  // Point and spot lights of the frame camera's cluster under p.
  let range = vesk_light_range(pixel, p);
  for (var k = 0u; k < range.count; k = k + 1u) {
    let light = vesk_light_at(range, k);
    let incident = vesk_cluster_light(light, p);
    var visibility = 1.0;
    if (light.outer_kind.z > 0.5) {
      visibility = vesk_local_shadow(u32(light.outer_kind.z - 0.5), light.outer_kind.y > 0.5, light.position_range.xyz,
                                     p, geometric);
    }
    let lobes = lit_direct(s, incident.direction, incident.radiance * visibility);
    diffuse = diffuse + lobes.diffuse_weight * base * incident.radiance * visibility *
              max(dot(s.n, incident.direction), 0.0);
    specular = specular + lobes.specular;
  }

#ifdef TRANSMISSION
  let transmission = m.transmission * vesk_material_map(m, VESK_MAP_TRANSMISSION, map_uv).r;
  let refracted = refract(-s.v, s.n, 1.0 / max(m.ior, 1.0));
  var exit_point = p;
  var attenuation = vec3<f32>(1.0);
#ifdef VOLUME
  let thickness = m.thickness * vesk_material_map(m, VESK_MAP_THICKNESS, map_uv).g * in.shading.y;
  exit_point = p + refracted * thickness;
  if (m.attenuation_distance > 0.0) {
    attenuation = pow(m.attenuation_color, vec3<f32>(thickness / m.attenuation_distance));
  }
#endif
  let exit_clip = u.view_proj * vec4<f32>(exit_point, 1.0);
  let exit_ndc = exit_clip.xy / max(exit_clip.w, 1e-6);
  let exit_uv = clamp(vec2<f32>(exit_ndc.x * 0.5 + 0.5, 0.5 - exit_ndc.y * 0.5), vec2<f32>(0.0), vec2<f32>(1.0));
  let width = f32(textureDimensions(vesk_scene_color).x);
  let lod = log2(max(width, 1.0)) * s.roughness * clamp(2.0 * m.ior - 2.0, 0.0, 1.0);
  let behind = textureSampleLevel(vesk_scene_color, vesk_scene_samp, exit_uv, lod).rgb;
  let transmitted = behind * base * attenuation * (vec3<f32>(1.0) - fresnel);
  diffuse = mix(diffuse, transmitted, transmission * (1.0 - s.metallic));
#endif

  return LitOut(vec4<f32>(lit_volume(diffuse + specular + emissive, pixel, p), alpha));
#endif
}

#ifdef OUTLINE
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

}  // namespace vesk_render
