/*
 * Supplies WGSL functions that turn a surface and its light into radiance. lit_direct evaluates
 * one light for a LitSurface, reading lit_lut for the view and the light direction to add energy
 * lost to multiple scattering. Its LitLobes are not alike: specular already holds the radiance and
 * N·L, while diffuse_weight holds neither of them nor the base colour, so a caller has to multiply
 * those in. lit_env_specular blends from lit_hemisphere to the cube map by ibl_params.y.
 * lit_volume applies the froxel volume and needs a pixel of the frame camera's target, which
 * lit_frame_pixel gives, because it measures depth from frame_eye as well.
 */
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render::scene_lit_parts {

// lit_lut maps 0 and 1 to the first and last texel centres: at 32 texels, 0.5/32 and 31.5/32.
// lit_volume spaces slices logarithmically: near 1, far 16, 4 slices and distance 4 give 0.5 * 4 -
// 1 = 1, so layer 1 alone is read; far stays above near so that the log divisor is not zero. A
// point behind the frame camera gets pixel -1e6, off the target. lit_probe_grid blends eight
// corners with x running fastest: counts (4, 3, 2) and probe (1, 2, 1) give index (1 * 3 + 2) * 4
// + 1 = 21. An axis with zero spacing stays at coordinate 0.
const std::string_view shading = R"wgsl(// The split-sum table between texel centres.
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

)wgsl";

}  // namespace vesk_render::scene_lit_parts
