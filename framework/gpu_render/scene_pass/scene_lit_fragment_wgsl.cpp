/*
 * Supplies the WGSL text of fs_main, which turns one interpolated LitVaryings into a lit colour
 * with alpha. Control runs from UV and instance texture, through material, decals and lightmap, to
 * one of three endings chosen by the preprocessor: UNLIT returns first, TOON hands over to
 * lit_toon, and otherwise the physically based path fills a LitSurface and adds up its lights. The
 * two #endif lines before the closing brace end the TOON and UNLIT branches. Each ending passes
 * its colour through lit_volume last, so that step applies after emissive has been added.
 */
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render::scene_lit_parts {

const std::string_view fragment = R"wgsl(
@fragment
fn fs_main(in: LitVaryings, @builtin(front_facing) front: bool) -> LitOut {
  // Every derivative first, while control flow is still uniform.
  var uv = in.uvs.xy;
  let dx0 = dpdx(in.uvs.xy);
  let dy0 = dpdy(in.uvs.xy);
  let dx1 = dpdx(in.uvs.zw);
  let dy1 = dpdy(in.uvs.zw);
  let dpx = dpdx(in.world_position);
  let dpy = dpdy(in.world_position);
  let unit_normal = normalize(in.world_normal);
#ifdef PROCEDURAL
  let curvature = (length(dpdx(unit_normal)) + length(dpdy(unit_normal))) / max(length(dpx) + length(dpy), 1e-4);
#endif
  if (in.tile.x > 0.5) {
    let size = in.tile.y;
    let grid = 1.0 / max(size, 1e-6);
    let tile = clamp(floor(uv * grid), vec2<f32>(0.0), vec2<f32>(grid - 1.0)) * size;
    uv = tile + vesk_voxel_world_tile_uv(unit_normal, in.world_position) * size + in.tile.zw;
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
  var emissive = m.emissive * vesk_material_map(m, VESK_MAP_EMISSIVE, map_uv).rgb;
  let p = in.world_position;
  let pixel = lit_frame_pixel(in.clip.xy, p);
#ifdef PROCEDURAL
  let procedural = vesk_procedural(m, uv, in.uvs.zw, p, unit_normal, curvature, base);
  base = procedural.color;
  emissive = emissive + procedural.emissive;
#endif
  // Lights and decals of the frame camera's cluster under p.
  let range = vesk_light_range(pixel, p);
  base = lit_decals(range, base, p, unit_normal, dpx, dpy);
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
  var geometric = unit_normal;
#ifdef DOUBLE_SIDED
  if (!front) {
    geometric = -geometric;
  }
#endif
  let tbn = mat3x3<f32>(normalize(in.world_tangent), normalize(in.world_bitangent), geometric);
  let uv1_tbn = lit_uv1_frame(geometric, dpx, dpy, dx1, dy1, tbn);
  var n = lit_mapped_normal(m, VESK_MAP_NORMAL, m.normal_scale, map_uv, tbn, uv1_tbn);
#ifdef TOON
#ifdef PROCEDURAL
  // The toon model also bends its normal by the procedural slope.
  n = vesk_procedural_normal(n, tbn, procedural.slope);
#endif
#endif
  let v = normalize(u.camera_pos.xyz - p);
  let occlusion = mix(1.0, vesk_material_data_uv(m, VESK_MAP_OCCLUSION, map_uv).r, m.occlusion_strength);
  let ao_size = vec2<i32>(textureDimensions(vesk_ao)) - vec2<i32>(1);
  let ao = textureLoad(vesk_ao, clamp(vec2<i32>(in.clip.xy), vec2<i32>(0), ao_size), 0).a * occlusion;
  let key = normalize(u.key.xyz);
  let shade = vesk_key_shadow(p, geometric);
  let contact = lit_contact_shadow(p, geometric, key);
  let irradiance = mix(lit_hemisphere(n), textureSampleLevel(ibl_irradiance, ibl_samp, n, 0.0).rgb,
                       clamp(u.ibl_params.w, 0.0, 1.0));

#ifdef TOON
  let toon = lit_toon(m, map_uv, range, LitToonInputs(base, n, v, p, geometric, ao, min(shade, contact), irradiance));
  return LitOut(vec4<f32>(lit_volume(toon + emissive, pixel, p), alpha));
#else
  var s: LitSurface;
  s.n = n;
  s.v = v;
  s.n_dot_v = max(dot(s.n, s.v), 1e-4);
  let mr = vesk_material_data_uv(m, VESK_MAP_METALLIC_ROUGHNESS, map_uv);
  s.metallic = clamp(m.metallic * mr.b, 0.0, 1.0);
  s.roughness = clamp(m.roughness * mr.g, 0.04, 1.0);
  let specular_weight = m.specular * vesk_material_data_uv(m, VESK_MAP_SPECULAR, map_uv).a;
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
  s.clearcoat = m.clearcoat * vesk_material_data_uv(m, VESK_MAP_CLEARCOAT, map_uv).r;
  s.clearcoat_roughness = clamp(m.clearcoat_roughness * vesk_material_data_uv(m, VESK_MAP_CLEARCOAT_ROUGHNESS, map_uv).g,
                                0.03, 1.0);
  s.clearcoat_normal = lit_mapped_normal(m, VESK_MAP_CLEARCOAT_NORMAL, m.clearcoat_normal_scale, map_uv, tbn, uv1_tbn);
#endif
#ifdef SHEEN
  s.sheen_color = m.sheen_color * vesk_material_map(m, VESK_MAP_SHEEN_COLOR, map_uv).rgb;
  s.sheen_roughness = clamp(m.sheen_roughness * vesk_material_data_uv(m, VESK_MAP_SHEEN_ROUGHNESS, map_uv).a, 0.07,
                            1.0);
#endif

  // Key and fill, optionally snapped to toon bands.
  let fill = normalize(u.fill.xyz);
  var band = max(dot(s.n, key), 0.0) * u.key_color.rgb * contact + max(dot(s.n, fill), 0.0) * u.fill_color.rgb;
  let luma = dot(band, vec3<f32>(0.2126, 0.7152, 0.0722));
  if (u.ambient_toon.y > 0.5) {
    let snapped = select(select(0.48, 0.72, luma > 0.38), 1.0, luma > 0.72);
    band = select(vec3<f32>(snapped), band * (snapped / luma), luma > 1e-4);
  }

  let unbaked = select(1.0, 0.0, lightmapped);
  let probe_mix = select(0.0, clamp(u.probe_params.x, 0.0, 1.0), vesk_probe_grid.origin.w > 0.0);
  let ambient = u.ambient_toon.x;
  let height_cue = 0.92 + 0.08 * clamp(p.y * 0.1 + 0.5, 0.0, 1.0);
  let baked_ao = clamp(in.shading.x, 0.05, 1.0);

  let key_lobes = lit_direct(s, key, u.key_color.rgb);
  let kd = key_lobes.diffuse_weight;
  var diffuse = kd * base * (ambient * ao * unbaked * (1.0 - probe_mix) + (1.0 - ambient) * band) * height_cue * baked_ao;
  var specular = key_lobes.specular * baked_ao * contact;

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
  // Probes and screen-space reflections take over the environment where they cover.
  let local = lit_local_reflections(p, r, s.roughness);
  let local_specular = local.rgb * (s.f0 * lut.x + s.f90 * lut.y) * s.specular_weight * baked_ao;
  specular = specular + env_specular * (1.0 - local.a) * max(u.env_ground.w, 0.0) * baked_ao * ao;

  diffuse = diffuse * (0.35 + 0.65 * shade);
  if (lightmapped) {
    diffuse = diffuse + kd * base * baked * ao;
  }
  specular = specular * shade + local_specular;

  // 2D point lights; a light of radius 0 adds nothing.
  let light_count = min(vesk_lights.count, #{LIGHT2D_MAX}u);
  for (var i = 0u; i < light_count; i = i + 1u) {
    let light = lit_light2d(i);
    let d = p - light.pos_radius_intensity.xyz;
    let radius2 = light.pos_radius_intensity.w * light.pos_radius_intensity.w;
    if (radius2 <= 1e-8) {
      continue;
    }
    let t = clamp(1.0 - dot(d, d) / max(radius2, 1e-8), 0.0, 1.0);
    diffuse = diffuse + base * light.color.rgb * (t * t * (3.0 - 2.0 * t) * light.color.a);
  }

  // Point and spot lights, with their shadows from the local atlas.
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
  let transmission = m.transmission * vesk_material_data_uv(m, VESK_MAP_TRANSMISSION, map_uv).r;
  let refracted = refract(-s.v, s.n, 1.0 / max(m.ior, 1.0));
  var exit_point = p;
  var attenuation = vec3<f32>(1.0);
#ifdef VOLUME
  let thickness = m.thickness * vesk_material_data_uv(m, VESK_MAP_THICKNESS, map_uv).g * in.shading.y;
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
#endif
}
)wgsl";

}  // namespace vesk_render::scene_lit_parts
