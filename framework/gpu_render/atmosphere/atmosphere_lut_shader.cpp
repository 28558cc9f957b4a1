/*
 * Supplies the WGSL text for three fullscreen passes that precompute atmospheric scattering into
 * lookup textures. The passes form a chain: fs_transmittance needs only the uniform,
 * fs_multiscatter samples the transmittance result, and fs_skyview samples both, so they have to
 * run in that order. The last two share integrate, a ray march whose flags choose between
 * gathering the multiple-scattering input and producing the final sky luminance. Multiscatter and
 * sky values are written through vesk_sky_pack, and multiscatter reads go through vesk_sky_unpack,
 * so the two encodings must stay paired.
 */
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"

namespace vesk_render {

namespace {

// integrate solves each step analytically as (scatter - scatter * step_t) / extinction, with a
// 1e-6 floor against division by zero in empty air. fs_multiscatter averages 64 directions under a
// sun of strength 1, so its result does not depend on atmo.sun.w; dividing by 1 - f_ms sums the
// endless bounces, so f_ms = 0.5 doubles the light, and the 1e-3 floor caps the gain at 1000.
// fs_skyview crowds rows around the horizon: uv.y = 0 is the zenith, 0.25 gives 0.75 *
// zenith_horizon, 0.5 the horizon itself. Columns start towards the sun: uv.x = 0.5 gives a cosine
// of 0.5, or 60 degrees away.
constexpr std::string_view atmosphere_lut_wgsl = R"wgsl(#import vesk::fullscreen
#import vesk::atmosphere
#import vesk::lut_pack

@group(0) @binding(0) var<uniform> atmo: VeskAtmosphere;
@group(0) @binding(1) var transmittance_lut: texture_2d<f32>;
@group(0) @binding(2) var multiscatter_lut: texture_2d<f32>;
@group(0) @binding(3) var lut_sampler: sampler;

fn sun_transmittance(r: f32, mu_s: f32) -> vec3<f32> {
  return textureSampleLevel(transmittance_lut, lut_sampler, vesk_transmittance_uv(atmo, r, mu_s), 0.0).rgb;
}

fn multiscatter(r: f32, mu_s: f32) -> vec3<f32> {
  return vesk_sky_unpack(textureSampleLevel(multiscatter_lut, lut_sampler, vesk_multiscatter_uv(atmo, r, mu_s), 0.0).rgb);
}

struct Scattered {
  luminance: vec3<f32>,
  f_ms: vec3<f32>,
};

fn integrate(o: vec3<f32>, d: vec3<f32>, sun: vec3<f32>, steps: u32, with_ms: bool, unit_sun: bool) -> Scattered {
  var out = Scattered(vec3<f32>(0.0), vec3<f32>(0.0));
  let bottom = atmo.radii.x;
  let t_ground = vesk_ray_sphere(o, d, bottom);
  let t_top = vesk_ray_sphere(o, d, atmo.radii.y);
  let hits_ground = t_ground > 0.0;
  let t_max = select(t_top, t_ground, hits_ground);
  if (t_max <= 0.0) {
    return out;
  }
  let dt = t_max / f32(steps);
  let c = dot(d, sun);
  let phase_r = vesk_phase_rayleigh(c);
  let phase_m = vesk_phase_mie(c, atmo.mie.w);
  let sun_l = select(atmo.sun.w, 1.0, unit_sun);
  var throughput = vec3<f32>(1.0);
  for (var k = 0u; k < steps; k = k + 1u) {
    let p = o + d * ((f32(k) + 0.5) * dt);
    let r = length(p);
    let up = p / r;
    let medium = vesk_atmo_medium(atmo, r - bottom);
    let mu_s = dot(up, sun);
    let sun_t = sun_transmittance(r, mu_s);
    let lit = select(1.0, 0.0, vesk_ray_sphere(p, sun, bottom) > 0.0);
    var ms = vec3<f32>(0.0);
    if (with_ms) {
      ms = multiscatter(r, mu_s);
    }
    let scatter = (medium.rayleigh * phase_r + vec3<f32>(medium.mie * phase_m)) * sun_t * lit * sun_l +
                  medium.scattering * ms * sun_l;
    let step_t = exp(-medium.extinction * dt);
    let extinction = max(medium.extinction, vec3<f32>(1e-6));
    out.luminance = out.luminance + throughput * (scatter - scatter * step_t) / extinction;
    out.f_ms = out.f_ms + throughput * (medium.scattering - medium.scattering * step_t) / extinction;
    throughput = throughput * step_t;
  }
  if (hits_ground && !with_ms) {
    // The ground's Lambertian bounce; the multiple-scattering term already carries it otherwise.
    let g = o + d * t_ground;
    let g_up = normalize(g);
    let mu_s = dot(g_up, sun);
    out.luminance = out.luminance +
                    throughput * sun_transmittance(length(g), mu_s) * max(mu_s, 0.0) * atmo.ground.rgb / VESK_ATMO_PI * sun_l;
  }
  return out;
}

@fragment
fn fs_transmittance(in: FullscreenOut) -> @location(0) vec4<f32> {
  let rm = vesk_transmittance_params(atmo, in.uv);
  let o = vec3<f32>(0.0, rm.x, 0.0);
  let d = vec3<f32>(sqrt(max(1.0 - rm.y * rm.y, 0.0)), rm.y, 0.0);
  let t_max = vesk_ray_sphere(o, d, atmo.radii.y);
  let dt = max(t_max, 0.0) / 40.0;
  var depth = vec3<f32>(0.0);
  for (var k = 0u; k < 40u; k = k + 1u) {
    let p = o + d * ((f32(k) + 0.5) * dt);
    depth = depth + vesk_atmo_medium(atmo, length(p) - atmo.radii.x).extinction * dt;
  }
  return vec4<f32>(exp(-depth), 1.0);
}

@fragment
fn fs_multiscatter(in: FullscreenOut) -> @location(0) vec4<f32> {
  let mu_s = in.uv.x * 2.0 - 1.0;
  // 10 m above the ground, so that the lowest row does not start on the ground sphere.
  let r = atmo.radii.x + clamp(in.uv.y, 0.0, 1.0) * (atmo.radii.y - atmo.radii.x) + 0.01;
  let sun = vec3<f32>(sqrt(max(1.0 - mu_s * mu_s, 0.0)), mu_s, 0.0);
  let o = vec3<f32>(0.0, r, 0.0);
  var l2 = vec3<f32>(0.0);
  var f_ms = vec3<f32>(0.0);
  for (var a = 0u; a < 8u; a = a + 1u) {
    let cos_t = 1.0 - 2.0 * (f32(a) + 0.5) / 8.0;
    let sin_t = sqrt(max(1.0 - cos_t * cos_t, 0.0));
    for (var b = 0u; b < 8u; b = b + 1u) {
      let phi = 2.0 * VESK_ATMO_PI * (f32(b) + 0.5) / 8.0;
      let d = vec3<f32>(sin_t * cos(phi), cos_t, sin_t * sin(phi));
      let s = integrate(o, d, sun, 20u, false, true);
      l2 = l2 + s.luminance;
      f_ms = f_ms + s.f_ms;
    }
  }
  l2 = l2 / 64.0;
  f_ms = f_ms / 64.0;
  return vec4<f32>(vesk_sky_pack(l2 / max(vec3<f32>(1.0) - f_ms, vec3<f32>(1e-3)), in.clip.xy), 1.0);
}

@fragment
fn fs_skyview(in: FullscreenOut) -> @location(0) vec4<f32> {
  let camera = atmo.camera.xyz;
  let r = length(camera);
  let up = camera / r;
  let bottom = atmo.radii.x;
  let beta = acos(clamp(sqrt(max(r * r - bottom * bottom, 0.0)) / r, -1.0, 1.0));
  let zenith_horizon = VESK_ATMO_PI - beta;
  var view_zenith = 0.0;
  if (in.uv.y < 0.5) {
    let c = 1.0 - 2.0 * in.uv.y;
    view_zenith = zenith_horizon * (1.0 - c * c);
  } else {
    let c = 2.0 * in.uv.y - 1.0;
    view_zenith = zenith_horizon + beta * c * c;
  }
  let light_view_cos = -(2.0 * in.uv.x * in.uv.x - 1.0);
  let light_view_sin = sqrt(max(1.0 - light_view_cos * light_view_cos, 0.0));
  let sun = normalize(atmo.sun.xyz);
  let along = sun - up * dot(sun, up);
  var x = vec3<f32>(1.0, 0.0, 0.0);
  if (dot(along, along) < 1e-8) {
    if (abs(up.x) > 0.9) {
      x = vec3<f32>(0.0, 0.0, 1.0);
    }
  } else {
    x = normalize(along);
  }
  let z = cross(x, up);
  let d = up * cos(view_zenith) + (x * light_view_cos + z * light_view_sin) * sin(view_zenith);
  let s = integrate(camera, d, sun, 30u, true, false);
  return vec4<f32>(vesk_sky_pack(s.luminance, in.clip.xy), 1.0);
}
)wgsl";

}  // namespace

// Returns a view of a string literal, which has static storage, so callers may keep it for the
// whole run and nothing is copied or freed. The #import lines are not WGSL: they have to be
// resolved first, since the vesk_ helpers, FullscreenOut and VESK_ATMO_PI are used in the text but
// not defined there. All three entry points come in this one source, so a pipeline selects its
// pass by entry point name, and renaming one in the shader means changing that name as well.
std::string_view atmosphere_lut_shader_source() { return atmosphere_lut_wgsl; }

}  // namespace vesk_render
