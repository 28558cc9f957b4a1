/*
 * Holds WGSL source as constant strings, one per shader module, for scene lighting, shadows,
 * probes, sky, packed storage and depth tracing. The `#ifdef` lines and `#{...}` fields are not
 * WGSL, so a preprocessor has to resolve them before a shader compiler sees the text. For local
 * lights, control runs from `vesk_light_range`, which picks a fragment's lights and decals,
 * through `vesk_light_at` to `vesk_cluster_light`; `CLUSTERED` changes the group 2 bindings and
 * the lookup but not these signatures. `vesk_key_shadow` picks two neighbouring cascades, filters
 * each and blends them. Pack and unpack functions are inverses only when both sides agree on
 * `ENCODED_LUTS`.
 */
#include "framework/gpu_render/scene_shader_modules.h"

namespace vesk_render::scene_modules {

// Needs `vesk::scene_view` imported before it. The structures keep their plain names, which an
// importing program must not redefine. `ClusterLightGpu` is 64 bytes: position_range 0,
// color_intensity 16, direction_inner 32, outer_kind 48.
const std::string_view lights = R"wgsl(struct ClusterLightGpu {
  position_range: vec4<f32>,
  color_intensity: vec4<f32>,
  direction_inner: vec4<f32>,
  outer_kind: vec4<f32>,
};

#ifdef CLUSTERED
struct ClusterView {
  view: mat4x4<f32>,
  dims: vec4<u32>,
  slice: vec4<f32>,
  screen: vec4<f32>,
};
const VESK_CLUSTER_RECORD_WORDS: u32 = #{CLUSTER_RECORD_WORDS}u;
@group(2) @binding(0) var<uniform> vesk_cluster_view: ClusterView;
@group(2) @binding(1) var<storage, read> vesk_cluster_lights: array<ClusterLightGpu>;
@group(2) @binding(2) var<storage, read> vesk_cluster_records: array<u32>;
#else
const VESK_CLUSTER_UNIFORM_LIGHTS: u32 = #{CLUSTER_UNIFORM_LIGHTS}u;
struct ClusterLightArray {
  lights: array<ClusterLightGpu, #{CLUSTER_UNIFORM_LIGHTS}>,
  counts: vec4<u32>,
};
@group(2) @binding(0) var<uniform> vesk_cluster_lights: ClusterLightArray;
#endif
@group(2) @binding(6) var vesk_local_atlas: texture_depth_2d;
@group(2) @binding(7) var vesk_local_table: texture_2d<f32>;

struct VeskIncident {
  direction: vec3<f32>,
  radiance: vec3<f32>,
};

struct VeskLightRange {
  base: u32,
  count: u32,
  decals: u32,
};

// Direction to the light and radiance before the cosine term. A point light ignores the cone.
fn vesk_cluster_light(light: ClusterLightGpu, p: vec3<f32>) -> VeskIncident {
  let to_light = light.position_range.xyz - p;
  let dist = length(to_light);
  let radius = light.position_range.w;
  var attenuation = 0.0;
  if (radius > 1e-6 && dist < radius) {
    let falloff = clamp(1.0 - dist / radius, 0.0, 1.0);
    attenuation = falloff * falloff;
  }
  var out: VeskIncident;
  out.direction = select(vec3<f32>(0.0, 1.0, 0.0), to_light / dist, dist > 0.0);
  let axis_length = length(light.direction_inner.xyz);
  let axis = select(vec3<f32>(0.0, -1.0, 0.0), light.direction_inner.xyz / axis_length, axis_length > 0.0);
  let cos_inner = clamp(light.direction_inner.w, -1.0, 1.0);
  let cos_outer = clamp(light.outer_kind.x, -1.0, 1.0);
  let cone = clamp((dot(axis, -out.direction) - cos_outer) / max(abs(cos_inner - cos_outer), 1e-5), 0.0, 1.0);
  let spot = select(1.0, cone * cone, light.outer_kind.y > 0.5);
  out.radiance = light.color_intensity.rgb * light.color_intensity.w * attenuation * spot;
  return out;
}

fn vesk_light_range(frag: vec2<f32>, p: vec3<f32>) -> VeskLightRange {
  var out: VeskLightRange;
#ifdef CLUSTERED
  let grid = vesk_cluster_view.dims.xyz;
  let tile_f = floor(frag / max(vesk_cluster_view.screen.xy, vec2<f32>(1.0)) * vec2<f32>(grid.xy));
  let tile = min(vec2<u32>(max(tile_f, vec2<f32>(0.0))), max(grid.xy, vec2<u32>(1u)) - vec2<u32>(1u));
  let depth = -(vesk_cluster_view.view * vec4<f32>(p, 1.0)).z;
  let f = select(log(max(depth, 1e-6)), depth, vesk_cluster_view.slice.z > 0.5);
  let slice_f = floor(f * vesk_cluster_view.slice.x + vesk_cluster_view.slice.y);
  let slice = min(u32(max(slice_f, 0.0)), max(grid.z, 1u) - 1u);
  let cluster = (slice * grid.y + tile.y) * grid.x + tile.x;
  out.base = cluster * VESK_CLUSTER_RECORD_WORDS;
  let total = min(vesk_cluster_records[out.base], VESK_CLUSTER_RECORD_WORDS - 1u);
  let first_decal = u32(max(vesk_cluster_view.slice.w, 0.0));
  var count = total;
  for (var k = 0u; k < total; k = k + 1u) {
    if (vesk_cluster_records[out.base + 1u + k] >= first_decal) {
      count = k;
      break;
    }
  }
  out.count = count;
  out.decals = total - count;
#else
  out.base = 0u;
  out.count = min(vesk_cluster_lights.counts.x, VESK_CLUSTER_UNIFORM_LIGHTS);
  out.decals = min(vesk_cluster_lights.counts.y, (VESK_CLUSTER_UNIFORM_LIGHTS - out.count) / 2u);
#endif
  return out;
}

fn vesk_light_row(row: u32) -> ClusterLightGpu {
#ifdef CLUSTERED
  return vesk_cluster_lights[row];
#else
  return vesk_cluster_lights.lights[min(row, VESK_CLUSTER_UNIFORM_LIGHTS - 1u)];
#endif
}

fn vesk_light_at(range: VeskLightRange, k: u32) -> ClusterLightGpu {
#ifdef CLUSTERED
  return vesk_light_row(vesk_cluster_records[range.base + 1u + k]);
#else
  return vesk_light_row(k);
#endif
}

// The row of decal k's first record.
fn vesk_decal_row(range: VeskLightRange, k: u32) -> u32 {
#ifdef CLUSTERED
  return vesk_cluster_records[range.base + 1u + range.count + k];
#else
  return range.count + 2u * k;
#endif
}

// The face a light-to-point offset falls on: 0 for a spot, else the cube face (+X 0, -X 1, +Y 2,
// -Y 3, +Z 4, -Z 5) of the dominant axis, ties going to x, then y.
fn vesk_local_shadow_face(d: vec3<f32>, spot: bool) -> u32 {
  if (spot) {
    return 0u;
  }
  let a = abs(d);
  if (a.x >= a.y && a.x >= a.z) {
    return select(1u, 0u, d.x >= 0.0);
  }
  if (a.y >= a.z) {
    return select(3u, 2u, d.y >= 0.0);
  }
  return select(5u, 4u, d.z >= 0.0);
}

// Visibility of a shadowed local light (1 = lit): the spot's one face, or the point light's cube
// face of the dominant axis, 3 x 3 PCF inside the face's atlas tile. The w floor keeps a point
// behind the light (w <= 0) outside the face instead of mirroring it into the tile.
fn vesk_local_shadow(slot: u32, spot: bool, light_pos: vec3<f32>, world: vec3<f32>, n: vec3<f32>) -> f32 {
  let d = world - light_pos;
  let face = vesk_local_shadow_face(d, spot);
  let x = i32(face * 5u);
  let y = i32(slot);
  let m = mat4x4<f32>(textureLoad(vesk_local_table, vec2<i32>(x, y), 0),
                      textureLoad(vesk_local_table, vec2<i32>(x + 1, y), 0),
                      textureLoad(vesk_local_table, vec2<i32>(x + 2, y), 0),
                      textureLoad(vesk_local_table, vec2<i32>(x + 3, y), 0));
  let tile = textureLoad(vesk_local_table, vec2<i32>(x + 4, y), 0);
  let atlas = max(u.shadow_filter.z, 1.0);
  let offset = n * u.shadow_filter.w * 2.0 * length(d) / max(tile.z * atlas, 1.0);
  let clip = m * vec4<f32>(world + offset, 1.0);
  let ndc = clip.xyz / max(clip.w, 1e-6);
  if (abs(ndc.x) > 1.0 || abs(ndc.y) > 1.0 || ndc.z > 1.0) {
    return 1.0;
  }
  let local = vec2<f32>(ndc.x / 2.0 + 0.5, 0.5 - ndc.y / 2.0);
  let half_texel = 0.5 / atlas;
  let reference = ndc.z - u.shadow_params.y * 0.25;
  var sum = 0.0;
  for (var j = -1; j <= 1; j = j + 1) {
    for (var i = -1; i <= 1; i = i + 1) {
      let inside = clamp(local * tile.z + vec2<f32>(f32(i), f32(j)) / atlas, vec2<f32>(half_texel),
                         vec2<f32>(tile.z - half_texel));
      sum = sum + textureSampleCompareLevel(vesk_local_atlas, shadow_samp, tile.xy + inside, reference);
    }
  }
  return sum / 9.0;
}
)wgsl";

// Needs `vesk::scene_view` imported before it.
const std::string_view shadows = R"wgsl(const VESK_POISSON = array<vec2<f32>, 13>(
  vec2<f32>(0.0, 0.0), vec2<f32>(-0.94201624, -0.39906216), vec2<f32>(0.94558609, -0.76890725),
  vec2<f32>(-0.094184101, -0.92938870), vec2<f32>(0.34495938, 0.29387760), vec2<f32>(-0.91588581, 0.45771432),
  vec2<f32>(-0.81544232, -0.87912464), vec2<f32>(-0.38277543, 0.27676845), vec2<f32>(0.97484398, 0.75648379),
  vec2<f32>(0.44323325, -0.97511554), vec2<f32>(0.53742981, -0.47373420), vec2<f32>(-0.26496911, -0.41893023),
  vec2<f32>(0.79197514, 0.19090188));

// The practical split scheme: the far end of cascade i.
fn vesk_shadow_split(near: f32, far: f32, count: u32, lambda: f32, i: u32) -> f32 {
  let p = f32(i + 1u) / f32(max(count, 1u));
  return mix(near + (far - near) * p, near * pow(far / near, p), lambda);
}

fn vesk_shadow_cascade_index(near: f32, far: f32, count: u32, lambda: f32, depth: f32) -> u32 {
  if (count < 2u) {
    return 0u;
  }
  let last = min(count, VESK_CSM_MAX_CASCADES) - 1u;
  for (var i = 0u; i < last; i = i + 1u) {
    if (vesk_shadow_split(near, far, count, lambda, i) >= depth) {
      return i;
    }
  }
  return last;
}

// The cross-fade toward the next cascade over the last `band` of this one.
fn vesk_shadow_cascade_blend(near: f32, far: f32, count: u32, lambda: f32, band: f32, depth: f32, index: u32) -> f32 {
  if (band <= 0.0 || index + 1u >= count) {
    return 0.0;
  }
  let edge = vesk_shadow_split(near, far, count, lambda, index);
  var prev = near;
  if (index > 0u) {
    prev = vesk_shadow_split(near, far, count, lambda, index - 1u);
  }
  let w = max(band, 1e-4) * max(abs(edge - prev), 1e-4);
  return clamp((depth - (edge - w)) / w, 0.0, 1.0);
}

// By comparisons, not a dynamic index into the uniform block.
fn vesk_cascade_vp(layer: u32) -> mat4x4<f32> {
  if (layer == 0u) {
    return u.light_view_proj_cascade[0];
  }
  if (layer == 1u) {
    return u.light_view_proj_cascade[1];
  }
  if (layer == 2u) {
    return u.light_view_proj_cascade[2];
  }
  return u.light_view_proj_cascade[3];
}

fn vesk_cascade_texel(layer: u32) -> vec4<f32> {
  if (layer == 0u) {
    return u.cascade_texel[0];
  }
  if (layer == 1u) {
    return u.cascade_texel[1];
  }
  if (layer == 2u) {
    return u.cascade_texel[2];
  }
  return u.cascade_texel[3];
}

fn vesk_shadow_layer_uv(layer: u32, world: vec3<f32>) -> vec3<f32> {
  let clip = vesk_cascade_vp(layer) * vec4<f32>(world, 1.0);
  let ndc = clip.xyz / max(clip.w, 1e-6);
  return vec3<f32>(ndc.x / 2.0 + 0.5, -ndc.y / 2.0 + 0.5, ndc.z);
}

fn vesk_shadow_pcf(layer: u32, uv: vec2<f32>, depth: f32, s: f32) -> f32 {
  var sum = 0.0;
  for (var k = 0u; k < 13u; k = k + 1u) {
    let at = clamp(uv + VESK_POISSON[k] * s, vec2<f32>(0.0), vec2<f32>(1.0));
    sum = sum + textureSampleCompareLevel(shadow_map, shadow_samp, at, layer, depth);
  }
  return sum / 13.0;
}

// The filter radius in texels: the soft radius, or with PCSS the penumbra from a blocker search.
fn vesk_shadow_radius(layer: u32, uv: vec2<f32>, depth: f32) -> f32 {
  let base = max(u.shadow_params.w, 0.0);
#ifdef PCSS
  if (u.shadow_filter.x > 0.5) {
    let texel = vesk_cascade_texel(layer);
    let spread = u.shadow_filter.y * texel.y / max(texel.x, 1e-6);
    let search = clamp(spread * depth, 1.0, 32.0);
    let size = vec2<i32>(textureDimensions(shadow_map));
    var blockers = 0.0;
    var sum = 0.0;
    for (var k = 0u; k < 13u; k = k + 1u) {
      let at = clamp(uv + VESK_POISSON[k] * search / vec2<f32>(size), vec2<f32>(0.0), vec2<f32>(1.0));
      let texel_at = clamp(vec2<i32>(at * vec2<f32>(size)), vec2<i32>(0), size - vec2<i32>(1));
      let z = textureLoad(shadow_map, texel_at, layer, 0);
      if (z < depth) {
        blockers = blockers + 1.0;
        sum = sum + z;
      }
    }
    if (blockers == 0.0) {
      return base;
    }
    // At most 32 texels even over a larger soft radius; min of max, since WGSL leaves clamp with
    // its bounds crossed to the implementation.
    return min(max(spread * (depth - sum / blockers), base), 32.0);
  }
#endif
  return base;
}

fn vesk_cascade_visibility(layer: u32, world: vec3<f32>) -> f32 {
  let p = vesk_shadow_layer_uv(layer, world);
  if (any(p < vec3<f32>(0.0)) || any(p > vec3<f32>(1.0))) {
    return 1.0;
  }
  let depth = p.z - u.shadow_params.y;
  let radius = vesk_shadow_radius(layer, p.xy, depth) / max(u.shadow_cascade.w, 1.0);
  return vesk_shadow_pcf(layer, p.xy, depth, radius);
}

// The key light's cascaded shadow, 1 = lit; cascades on the frame camera's grid, also in a camera
// layer's slot.
fn vesk_key_shadow(world: vec3<f32>, normal: vec3<f32>) -> f32 {
  let view_depth = (u.frame_view_proj * vec4<f32>(world, 1.0)).w;
  let near = max(u.shadow_range.x, 1e-4);
  let far = max(u.shadow_range.y, near + 1e-3);
  if (!(view_depth <= far)) {
    return 1.0;
  }
  let strength = select(0.0, clamp(u.shadow_params.z, 0.0, 1.0), u.shadow_params.x > 0.5);
  if (strength == 0.0) {
    return 1.0;
  }
  let depth = clamp(view_depth, near, far);
  let count = u32(clamp(u.shadow_cascade.x, 1.0, 4.0));
  let lambda = clamp(u.shadow_cascade.y, 0.0, 1.0);
  let band = clamp(u.shadow_cascade.z, 0.0, 0.5);
  let i0 = vesk_shadow_cascade_index(near, far, count, lambda, depth);
  let i1 = min(i0 + 1u, count - 1u);
  let vis0 = vesk_cascade_visibility(i0, world + normal * u.shadow_filter.w * vesk_cascade_texel(i0).x);
  let vis1 = vesk_cascade_visibility(i1, world + normal * u.shadow_filter.w * vesk_cascade_texel(i1).x);
  let blend = vesk_shadow_cascade_blend(near, far, count, lambda, band, depth, i0);
  return mix(1.0, mix(vis0, vis1, blend), strength);
}
)wgsl";

// Needs `vesk::octahedral` imported before it, and the importer's `vesk_probe_grid` (origin, w:
// map extent; spacing; counts) and `vesk_probe_grid_tex` (one column per probe: the irradiance
// map, then the depth-moment map).
const std::string_view ddgi = R"wgsl(fn vesk_ddgi_fold(texel: vec2<i32>, extent: i32) -> vec2<i32> {
  var p = texel;
  if (p.x < 0) {
    p = vec2<i32>(-p.x - 1, extent - 1 - p.y);
  } else if (p.x >= extent) {
    p = vec2<i32>(2 * extent - 1 - p.x, extent - 1 - p.y);
  }
  if (p.y < 0) {
    p = vec2<i32>(extent - 1 - p.x, -p.y - 1);
  } else if (p.y >= extent) {
    p = vec2<i32>(extent - 1 - p.x, 2 * extent - 1 - p.y);
  }
  return p;
}

// One texel of a probe's map, coordinates outside the map folded across the octahedral seams.
fn vesk_ddgi_tap(probe: u32, texel: vec2<i32>, extent: i32, map: u32) -> vec4<f32> {
  let p = vesk_ddgi_fold(texel, extent);
  let row = i32(map) * extent * extent + p.y * extent + p.x;
  return textureLoad(vesk_probe_grid_tex, vec2<i32>(i32(probe), row), 0);
}

// Manual bilinear filtering, so that the filter crosses the seams.
fn vesk_ddgi_map(probe: u32, direction: vec3<f32>, map: u32) -> vec4<f32> {
  let extent = i32(vesk_probe_grid.origin.w);
  let p = vesk_oct_encode(direction) * f32(extent) - 0.5;
  let base = floor(p);
  let f = p - base;
  let i = vec2<i32>(base);
  let a = vesk_ddgi_tap(probe, i, extent, map);
  let b = vesk_ddgi_tap(probe, i + vec2<i32>(1, 0), extent, map);
  let c = vesk_ddgi_tap(probe, i + vec2<i32>(0, 1), extent, map);
  let d = vesk_ddgi_tap(probe, i + vec2<i32>(1, 1), extent, map);
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

fn vesk_ddgi_sample(position: vec3<f32>, normal: vec3<f32>) -> vec3<f32> {
  let counts = vec3<i32>(vesk_probe_grid.counts.xyz);
  let spacing = vesk_probe_grid.spacing.xyz;
  let origin = vesk_probe_grid.origin.xyz;
  let cell = clamp((position - origin) / spacing, vec3<f32>(0.0), vec3<f32>(max(counts - vec3<i32>(1), vec3<i32>(0))));
  let base = max(min(vec3<i32>(floor(cell)), counts - vec3<i32>(2)), vec3<i32>(0));
  let frac = clamp(cell - vec3<f32>(base), vec3<f32>(0.0), vec3<f32>(1.0));
  var sum = vec3<f32>(0.0);
  var total = 0.0;
  for (var k = 0; k < 8; k = k + 1) {
    let corner = vec3<i32>(k & 1, (k >> 1) & 1, (k >> 2) & 1);
    let q = min(base + corner, max(counts - vec3<i32>(1), vec3<i32>(0)));
    let index = u32((q.z * counts.y + q.y) * counts.x + q.x);
    let probe_pos = origin + vec3<f32>(q) * spacing;
    let offset = position - probe_pos;
    let dist = length(offset);
    let direction = select(vec3<f32>(0.0, 0.0, 1.0), offset / dist, dist > 0.0);
    let moments = vesk_ddgi_map(index, direction, 1u).xy;
    let variance = max(moments.y - moments.x * moments.x, 0.0);
    var visibility = 1.0;
    if (dist > moments.x) {
      let gap = dist - moments.x;
      visibility = variance / max(variance + gap * gap, 1e-20);
    }
    visibility = visibility * visibility * visibility;
    if (visibility < 0.2) {
      visibility = visibility * (visibility / 0.2) * (visibility / 0.2);
    }
    var facing = 1.0;
    if (dist > 0.0) {
      let f = (dot(normal, -direction) + 1.0) / 2.0;
      facing = f * f;
    }
    let t = mix(vec3<f32>(1.0) - frac, frac, vec3<f32>(corner));
    let weight = t.x * t.y * t.z * visibility * facing;
    sum = sum + weight * vesk_ddgi_map(index, normal, 0u).rgb;
    total = total + weight;
  }
  return sum / max(total, 1e-20);
}
)wgsl";

// Distances in kilometres, the planet centre at the origin.
const std::string_view atmosphere = R"wgsl(const VESK_ATMO_PI: f32 = 3.14159265;

struct VeskAtmosphere {
  rayleigh: vec4<f32>,
  mie: vec4<f32>,
  ozone: vec4<f32>,
  radii: vec4<f32>,
  ground: vec4<f32>,
  sun: vec4<f32>,
  camera: vec4<f32>,
};

struct VeskMedium {
  rayleigh: vec3<f32>,
  mie: f32,
  ozone: f32,
  scattering: vec3<f32>,
  extinction: vec3<f32>,
};

fn vesk_henyey_greenstein(c: f32, g: f32) -> f32 {
  let g2 = g * g;
  return (1.0 - g2) / (4.0 * VESK_ATMO_PI * pow(max(1.0 + g2 - 2.0 * g * c, 1e-4), 1.5));
}

fn vesk_atmo_medium(atmo: VeskAtmosphere, altitude: f32) -> VeskMedium {
  let h = max(altitude, 0.0);
  var out: VeskMedium;
  out.rayleigh = atmo.rayleigh.rgb * exp(-h / atmo.rayleigh.w);
  let mie_density = exp(-h / atmo.mie.z);
  out.mie = atmo.mie.x * mie_density;
  out.ozone = max(0.0, 1.0 - abs(h - atmo.ozone.w) / atmo.radii.z);
  out.scattering = out.rayleigh + vec3<f32>(out.mie);
  out.extinction = out.rayleigh + vec3<f32>(atmo.mie.y * mie_density) + atmo.ozone.rgb * out.ozone;
  return out;
}

// The nearest positive root, the far one from inside the sphere, -1 when the ray misses.
fn vesk_ray_sphere(origin: vec3<f32>, direction: vec3<f32>, radius: f32) -> f32 {
  let b = dot(origin, direction);
  let c = dot(origin, origin) - radius * radius;
  let disc = b * b - c;
  if (disc < 0.0) {
    return -1.0;
  }
  let s = sqrt(disc);
  let near = -b - s;
  let far = -b + s;
  if (near > 0.0) {
    return near;
  }
  if (far > 0.0) {
    return far;
  }
  return -1.0;
}

fn vesk_phase_rayleigh(c: f32) -> f32 {
  return 3.0 / (16.0 * VESK_ATMO_PI) * (1.0 + c * c);
}

// Cornette-Shanks.
fn vesk_phase_mie(c: f32, g: f32) -> f32 {
  let g2 = g * g;
  return 3.0 / (8.0 * VESK_ATMO_PI) * (1.0 - g2) / (2.0 + g2) * (1.0 + c * c) /
         pow(max(1.0 + g2 - 2.0 * g * c, 1e-4), 1.5);
}

// Bruneton's transmittance parametrisation: (height r, view-zenith cosine mu) to uv and back.
fn vesk_transmittance_uv(atmo: VeskAtmosphere, r: f32, mu: f32) -> vec2<f32> {
  let bottom = atmo.radii.x;
  let top = atmo.radii.y;
  let h = sqrt(max(top * top - bottom * bottom, 0.0));
  let rho = sqrt(max(r * r - bottom * bottom, 0.0));
  let d = max(-r * mu + sqrt(max(r * r * (mu * mu - 1.0) + top * top, 0.0)), 0.0);
  let d_min = top - r;
  let d_max = rho + h;
  return vec2<f32>((d - d_min) / max(d_max - d_min, 1e-6), rho / max(h, 1e-6));
}

fn vesk_transmittance_params(atmo: VeskAtmosphere, uv: vec2<f32>) -> vec2<f32> {
  let bottom = atmo.radii.x;
  let top = atmo.radii.y;
  let h = sqrt(max(top * top - bottom * bottom, 0.0));
  let rho = h * uv.y;
  let r = sqrt(rho * rho + bottom * bottom);
  let d_min = top - r;
  let d_max = rho + h;
  let d = d_min + uv.x * (d_max - d_min);
  var mu = 1.0;
  if (d != 0.0) {
    mu = clamp((h * h - rho * rho - d * d) / (2.0 * r * d), -1.0, 1.0);
  }
  return vec2<f32>(r, mu);
}

fn vesk_multiscatter_uv(atmo: VeskAtmosphere, r: f32, mu_s: f32) -> vec2<f32> {
  let bottom = atmo.radii.x;
  let top = atmo.radii.y;
  return clamp(vec2<f32>(mu_s / 2.0 + 0.5, (r - bottom) / (top - bottom)), vec2<f32>(0.0), vec2<f32>(1.0));
}

// More texels near the horizon and toward the sun.
fn vesk_skyview_uv(atmo: VeskAtmosphere, r: f32, view_zenith_cos: f32, light_view_cos: f32) -> vec2<f32> {
  let bottom = atmo.radii.x;
  let beta = acos(clamp(sqrt(max(r * r - bottom * bottom, 0.0)) / r, -1.0, 1.0));
  let horizon = VESK_ATMO_PI - beta;
  let angle = acos(clamp(view_zenith_cos, -1.0, 1.0));
  var v = 0.0;
  if (angle < horizon) {
    v = (1.0 - sqrt(max(1.0 - angle / horizon, 0.0))) / 2.0;
  } else {
    v = sqrt(max((angle - horizon) / max(beta, 1e-6), 0.0)) / 2.0 + 0.5;
  }
  let uu = sqrt(max(-light_view_cos / 2.0 + 0.5, 0.0));
  return vec2<f32>(uu, v);
}
)wgsl";

// Needs a unit `direction`, as its y goes straight into `asin`. Layers are mixed in painting
// order: gradient, haze, clouds, then the disc, which therefore covers clouds; below the horizon
// only the flat horizon colour is returned. `VESK_SKY_CLOUD_EXTENT` is derived from the lobes,
// offset plus radius (0.65 + 0.62 = 1.27 and 0.22 + 0.62 = 0.84), so change both together. Outside
// that box the distance is 1e30, which the smoothstep turns into 1 and so alpha 0. Equal
// smoothstep edges act as a hard step instead of dividing by zero. The `clouds` array length must
// match `VESK_SKY_CLOUD_SLOTS`.
const std::string_view stylised_sky = R"wgsl(const VESK_SKY_TAU: f32 = 6.2831855;
const VESK_SKY_PI: f32 = 3.14159265;
const VESK_SKY_CLOUD_SLOTS: u32 = 16u;
const VESK_SKY_CLOUD_LOBES = array<vec3<f32>, 3>(vec3<f32>(-0.65, 0.0, 0.62), vec3<f32>(0.0, 0.22, 0.62),
                                                 vec3<f32>(0.65, 0.0, 0.62));
const VESK_SKY_CLOUD_EXTENT: vec2<f32> = vec2<f32>(1.27, 0.84);
const VESK_SKY_FAR: f32 = 1e30;

struct VeskStylisedSky {
  zenith: vec4<f32>,
  middle: vec4<f32>,
  horizon: vec4<f32>,
  haze: vec4<f32>,
  cloud: vec4<f32>,
  disc: vec4<f32>,
  params: vec4<f32>,
  bands: vec4<f32>,
  disc_dir: vec4<f32>,
  disc_edge: vec4<f32>,
  clouds: array<vec4<f32>, 16>,
};

fn vesk_sky_smoothstep(e0: f32, e1: f32, x: f32) -> f32 {
  if (abs(e1 - e0) <= 1e-9) {
    return select(1.0, 0.0, x < e0);
  }
  let t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Azimuth from +X toward +Z.
fn vesk_sky_direction(azimuth: f32, elevation: f32) -> vec3<f32> {
  return vec3<f32>(cos(elevation) * cos(azimuth), sin(elevation), cos(elevation) * sin(azimuth));
}

// Into (-pi, pi].
fn vesk_sky_wrap_signed(x: f32) -> f32 {
  return x - VESK_SKY_TAU * ceil((x - VESK_SKY_PI) / VESK_SKY_TAU);
}

fn vesk_sky_cloud_at(sky: VeskStylisedSky, index: u32) -> vec4<f32> {
  return sky.clouds[min(index, VESK_SKY_CLOUD_SLOTS - 1u)];
}

// Angular distance to the cloud's edge (negative inside), made of three lobes.
fn vesk_sky_cloud_distance(direction: vec3<f32>, azimuth: f32, elevation: f32, cloud: vec4<f32>) -> f32 {
  let radius = cloud.z;
  if (abs(vesk_sky_wrap_signed(azimuth - cloud.x)) > VESK_SKY_CLOUD_EXTENT.x * radius ||
      abs(elevation - cloud.y) > VESK_SKY_CLOUD_EXTENT.y * radius) {
    return VESK_SKY_FAR;
  }
  var best = VESK_SKY_FAR;
  for (var k = 0u; k < 3u; k = k + 1u) {
    let lobe = VESK_SKY_CLOUD_LOBES[k];
    let centre = vesk_sky_direction(cloud.x + lobe.x * radius, cloud.y + lobe.y * radius);
    let angle = acos(clamp(dot(direction, centre), -1.0, 1.0));
    best = min(best, angle - lobe.z * radius);
  }
  return best;
}

fn vesk_sky_stylised(sky: VeskStylisedSky, direction: vec3<f32>) -> vec3<f32> {
  if (direction.y < 0.0) {
    return sky.horizon.rgb;
  }
  let elevation = asin(clamp(direction.y, -1.0, 1.0));
  let edge = sky.params.z;
  var color = mix(sky.horizon.rgb, sky.middle.rgb,
                  vesk_sky_smoothstep(sky.bands.x - edge, sky.bands.x + edge, elevation));
  color = mix(color, sky.zenith.rgb, vesk_sky_smoothstep(sky.bands.y - edge, sky.bands.y + edge, elevation));
  let haze = sky.params.y * (1.0 - vesk_sky_smoothstep(0.0, sky.params.x, elevation));
  color = mix(color, sky.haze.rgb, haze);
  if (sky.bands.w > 0.0) {
    let azimuth = atan2(direction.z, direction.x);
    let count = min(u32(max(sky.disc_edge.y, 0.0)), VESK_SKY_CLOUD_SLOTS);
    for (var i = 0u; i < count; i = i + 1u) {
      let d = vesk_sky_cloud_distance(direction, azimuth, elevation, vesk_sky_cloud_at(sky, i));
      let alpha = sky.bands.w * (1.0 - vesk_sky_smoothstep(-sky.bands.z, 0.0, d));
      color = mix(color, sky.cloud.rgb, alpha);
    }
  }
  let radius = sky.disc_dir.w;
  if (radius > 0.0) {
    let angle = acos(clamp(dot(direction, normalize(sky.disc_dir.xyz)), -1.0, 1.0));
    let alpha = 1.0 - vesk_sky_smoothstep(radius - sky.disc_edge.x, radius, angle);
    color = mix(color, sky.disc.rgb, alpha);
  }
  return color;
}
)wgsl";

// Square-root storage of luminance in 8- and 10-bit targets, with one step of dither; without
// ENCODED_LUTS every function is the identity (and the display dither 0).
const std::string_view lut_pack = R"wgsl(const VESK_VOLUME_RANGE: f32 = 4.0;
const VESK_SKY_RANGE: f32 = 16.0;

// Interleaved gradient noise centred on 0.
fn vesk_dither(frag: vec2<f32>) -> f32 {
  return fract(52.9829189 * fract(dot(frag, vec2<f32>(0.06711056, 0.00583715)))) - 0.5;
}

#ifdef ENCODED_LUTS
fn vesk_volume_pack(v: vec4<f32>, frag: vec2<f32>) -> vec4<f32> {
  let d = vesk_dither(frag) / 255.0;
  return vec4<f32>(sqrt(clamp(v.rgb / VESK_VOLUME_RANGE, vec3<f32>(0.0), vec3<f32>(1.0))) + d, clamp(v.a, 0.0, 1.0) + d);
}

fn vesk_volume_unpack(e: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(e.rgb * e.rgb * VESK_VOLUME_RANGE, e.a);
}

fn vesk_sky_pack(l: vec3<f32>, frag: vec2<f32>) -> vec3<f32> {
  return sqrt(clamp(l / VESK_SKY_RANGE, vec3<f32>(0.0), vec3<f32>(1.0))) + vesk_dither(frag) / 1023.0;
}

fn vesk_sky_unpack(e: vec3<f32>) -> vec3<f32> {
  return e * e * VESK_SKY_RANGE;
}

fn vesk_display_dither(frag: vec2<f32>) -> f32 {
  return vesk_dither(frag) / 255.0;
}
#else
fn vesk_volume_pack(v: vec4<f32>, frag: vec2<f32>) -> vec4<f32> {
  return v;
}

fn vesk_volume_unpack(e: vec4<f32>) -> vec4<f32> {
  return e;
}

fn vesk_sky_pack(l: vec3<f32>, frag: vec2<f32>) -> vec3<f32> {
  return l;
}

fn vesk_sky_unpack(e: vec3<f32>) -> vec3<f32> {
  return e;
}

fn vesk_display_dither(frag: vec2<f32>) -> f32 {
  return 0.0;
}
#endif
)wgsl";

// Both branches give `vesk_scene_depth` one signature, so an importer that declares its binding as
// `VeskSceneDepth` compiles unchanged with or without `DEPTH_FLOAT`. `vesk_scene_depth_at` reads a
// single texel without filtering: over an 800-wide texture, a fragment at x = 810.5 reads column
// 799. `vesk_linear_depth` expects z = 0 at the near plane and 1 at the far plane. With near 1 and
// far 101, z = 0.5 gives 101 / (101 - 50), about 1.98, in perspective but 51 in orthographic, so
// the flag must match the projection that wrote the depth. Perspective also needs near above 0,
// since the divisor at z = 1 is near itself.
const std::string_view scene_depth = R"wgsl(#ifdef DEPTH_FLOAT
// Where depth textures cannot be fetched, the resolved depth is bound as unfilterable float.
alias VeskSceneDepth = texture_2d<f32>;

fn vesk_scene_depth(depth: VeskSceneDepth, pixel: vec2<i32>) -> f32 {
  return textureLoad(depth, pixel, 0).r;
}
#else
alias VeskSceneDepth = texture_depth_2d;

fn vesk_scene_depth(depth: VeskSceneDepth, pixel: vec2<i32>) -> f32 {
  return textureLoad(depth, pixel, 0);
}
#endif

// The stored depth under a fragment's own pixel (`frag` its position), kept inside the texture at
// its last row and column: a target larger than the depth texture reads the edge.
fn vesk_scene_depth_at(depth: VeskSceneDepth, frag: vec2<f32>) -> f32 {
  let last = vec2<i32>(textureDimensions(depth)) - vec2<i32>(1);
  return vesk_scene_depth(depth, clamp(vec2<i32>(frag), vec2<i32>(0), last));
}

fn vesk_linear_depth(z: f32, near: f32, far: f32, orthographic: bool) -> f32 {
  if (orthographic) {
    return near + z * (far - near);
  }
  return near * far / (far - z * (far - near));
}
)wgsl";

// The depth pyramid holds per mip the nearest depth in red and the farthest in green. Its
// `vesk_linear_depth` differs from `vesk::scene_depth`'s: no program imports both.
const std::string_view hiz = R"wgsl(struct VeskTrace {
  uv: vec2<f32>,
  hit: bool,
};

fn vesk_linear_depth(inv_view_proj: mat4x4<f32>, ndc: vec3<f32>) -> f32 {
  let last = vec4<f32>(inv_view_proj[0].w, inv_view_proj[1].w, inv_view_proj[2].w, inv_view_proj[3].w);
  return 1.0 / max(dot(last, vec4<f32>(ndc, 1.0)), 1e-6);
}

fn vesk_hiz_fetch(pyramid: texture_2d<f32>, uv: vec2<f32>, level: i32) -> vec2<f32> {
  let size = vec2<i32>(textureDimensions(pyramid, level));
  let texel = clamp(vec2<i32>(uv * vec2<f32>(size)), vec2<i32>(0), size - vec2<i32>(1));
  return textureLoad(pyramid, texel, level).rg;
}

fn vesk_hiz_uv(ndc: vec2<f32>) -> vec2<f32> {
  return vec2<f32>(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}

// Marches the projected segment through the pyramid: over empty cells it climbs levels and skips
// a whole cell, near a surface it drops back to level 0 and compares view depths.
fn vesk_hiz_trace(pyramid: texture_2d<f32>, view_proj: mat4x4<f32>, inv_view_proj: mat4x4<f32>, origin: vec3<f32>,
                  direction: vec3<f32>, max_distance: f32, thickness: f32, max_steps: u32) -> VeskTrace {
  var out = VeskTrace(vec2<f32>(0.0), false);
  let c0 = view_proj * vec4<f32>(origin, 1.0);
  if (c0.w <= 0.01) {
    return out;
  }
  var c1 = view_proj * vec4<f32>(origin + direction * max_distance, 1.0);
  if (c1.w < 0.01) {
    c1 = mix(c0, c1, (c0.w - 0.01) / (c0.w - c1.w));
  }
  let n0 = c0.xyz / c0.w;
  let n1 = c1.xyz / c1.w;
  let uv0 = vesk_hiz_uv(n0.xy);
  let uv1 = vesk_hiz_uv(n1.xy);
  let size0 = vec2<f32>(textureDimensions(pyramid, 0));
  let pixels = length((uv1 - uv0) * size0);
  if (pixels < 1.0) {
    return out;
  }
  let pixel_t = 1.0 / pixels;
  let last_level = i32(textureNumLevels(pyramid)) - 1;
  var level = 0;
  var t = 1.5 * pixel_t;
  for (var n_step = 0u; n_step < max_steps; n_step = n_step + 1u) {
    if (t > 1.0) {
      break;
    }
    let uv = mix(uv0, uv1, t);
    if (any(uv < vec2<f32>(0.0)) || any(uv > vec2<f32>(1.0))) {
      break;
    }
    let ndc = mix(n0, n1, t);
    let cell = vesk_hiz_fetch(pyramid, uv, level);
    if (ndc.z < cell.x) {
      t = t + pixel_t * f32(1 << u32(level));
      level = min(level + 1, last_level);
    } else if (level > 0) {
      level = level - 1;
    } else {
      let ray_depth = vesk_linear_depth(inv_view_proj, ndc);
      let surface_depth = vesk_linear_depth(inv_view_proj, vec3<f32>(ndc.xy, cell.x));
      if (abs(ray_depth - surface_depth) < thickness) {
        out.uv = uv;
        out.hit = true;
        return out;
      }
      t = t + pixel_t;
    }
  }
  return out;
}

fn vesk_reproject(prev_view_proj: mat4x4<f32>, p: vec3<f32>) -> vec2<f32> {
  let clip = prev_view_proj * vec4<f32>(p, 1.0);
  return vesk_hiz_uv(clip.xy / clip.w);
}

fn vesk_world_at(inv_view_proj: mat4x4<f32>, uv: vec2<f32>, z: f32) -> vec3<f32> {
  let h = inv_view_proj * vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, z, 1.0);
  return h.xyz / h.w;
}
)wgsl";

// uv in [0, 1]; the lower hemisphere folds across y.
const std::string_view octahedral = R"wgsl(fn vesk_oct_decode(uv: vec2<f32>) -> vec3<f32> {
  let f = uv * 2.0 - 1.0;
  var n = vec3<f32>(f.x, 1.0 - abs(f.x) - abs(f.y), f.y);
  let t = max(-n.y, 0.0);
  n.x = n.x + select(t, -t, n.x >= 0.0);
  n.z = n.z + select(t, -t, n.z >= 0.0);
  return normalize(n);
}

fn vesk_oct_encode(d: vec3<f32>) -> vec2<f32> {
  let n = d / (abs(d.x) + abs(d.y) + abs(d.z));
  var p = n.xz;
  if (n.y < 0.0) {
    let s = select(vec2<f32>(-1.0), vec2<f32>(1.0), p >= vec2<f32>(0.0));
    p = (vec2<f32>(1.0) - abs(n.zx)) * s;
  }
  return p * 0.5 + 0.5;
}
)wgsl";

}  // namespace vesk_render::scene_modules
