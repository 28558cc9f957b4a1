// The shaft program: the light is evaluated on the beam's axis (every point of the cone's surface
// sits at the outer cone angle, where the spot term is zero), in the fog rule the froxel volume
// uses, with a chord through the beam standing in for the volume's per-slice integration.
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"

namespace vesk_render {

// Draws each beam as an instanced cone whose fragments add up scattered light. The vertex stage
// places the cone with the instance matrix and passes on world position, positive view depth and a
// flat light index. The fragment stage looks up that light and returns zero for a degenerate axis
// or an outer cosine outside (0, 1). It multiplies radiance, shadow, fog density, phase and path
// length: an outer cosine of 0.5 gives a slope of 1.732, so a reach of 2 gives a path of about
// 6.93. Fades at both ends, towards the silhouette and near scene geometry then scale the colour;
// alpha stays 0.
const std::string_view light_shaft_wgsl = R"wgsl(#import vesk::scene_view
#import vesk::lights
#import vesk::shadows
#import vesk::atmosphere
#import vesk::scene_depth

const VESK_SHAFT_MAX_SLOPE: f32 = 3.732051;

struct ShaftFrame {
  view_proj: mat4x4<f32>,
  view: mat4x4<f32>,
  // x density, y fog height, z height falloff, w anisotropy
  fog: vec4<f32>,
  // rgb fog albedo, w the shaft range cap (the fog's maximum distance)
  albedo: vec4<f32>,
  // x near, y far, z = 1 for an orthographic projection, w the depth fade distance
  proj: vec4<f32>,
};

@group(1) @binding(0) var<uniform> frame: ShaftFrame;
@group(1) @binding(1) var scene_depth: VeskSceneDepth;

struct VsIn {
  @location(0) cone: vec3<f32>,
  @location(1) m0: vec4<f32>,
  @location(2) m1: vec4<f32>,
  @location(3) m2: vec4<f32>,
  @location(4) m3: vec4<f32>,
  @location(5) light: u32,
};

struct VsOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) world: vec3<f32>,
  @location(1) view_depth: f32,
  @location(2) @interpolate(flat, either) light: u32,
};

@vertex
fn vs_main(in: VsIn) -> VsOut {
  let model = mat4x4<f32>(in.m0, in.m1, in.m2, in.m3);
  let world = model * vec4<f32>(in.cone, 1.0);
  var out: VsOut;
  out.clip = frame.view_proj * world;
  out.world = world.xyz;
  out.view_depth = -(frame.view * world).z;
  out.light = in.light;
  return out;
}

// The beam's cross-section at p on screen: 1 on the axis, 0 at the silhouette the cone draws.
// The cone's surface has no radial gradient, so the falloff comes from the beam's width on screen.
fn vesk_shaft_cross_section(core: vec3<f32>, axis: vec3<f32>, radius: f32, p: vec3<f32>, eye: vec3<f32>,
                            view_proj: mat4x4<f32>) -> f32 {
  let a = view_proj * vec4<f32>(core, 1.0);
  let e = view_proj * vec4<f32>(p, 1.0);
  if (a.w <= 1e-6 || e.w <= 1e-6) {
    return 1.0;
  }
  var side = cross(axis, core - eye);
  if (dot(side, side) <= 1e-12) {
    side = cross(axis, vec3<f32>(1.0, 0.0, 0.0));
  }
  if (dot(side, side) <= 1e-12) {
    side = cross(axis, vec3<f32>(0.0, 0.0, 1.0));
  }
  side = normalize(side);
  let r = view_proj * vec4<f32>(core + side * radius, 1.0);
  if (r.w <= 1e-6) {
    return 1.0;
  }
  let axis_point = a.xy / a.w;
  let width = length(r.xy / r.w - axis_point);
  // A beam seen straight down its axis is a point on screen; the axial fade owns it.
  if (width <= 1e-6) {
    return 1.0;
  }
  let offset = length(e.xy / e.w - axis_point);
  return 1.0 - smoothstep(0.0, 1.0, offset / width);
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  let light = vesk_light_row(in.light);
  let position = light.position_range.xyz;
  let range = light.position_range.w;
  let axis_sq = dot(light.direction_inner.xyz, light.direction_inner.xyz);
  if (axis_sq <= 1e-8) {
    return vec4<f32>(0.0);
  }
  let axis = light.direction_inner.xyz / sqrt(axis_sq);
  let outer = light.outer_kind.x;
  if (!(outer > 0.0 && outer < 1.0)) {
    return vec4<f32>(0.0);
  }
  let axial = clamp(dot(in.world - position, axis), 0.0, range);
  let core = position + axis * axial;
  let incident = vesk_cluster_light(light, core);
  let density = frame.fog.x * exp(-max(in.world.y - frame.fog.y, 0.0) * frame.fog.z);
  var visibility = 1.0;
  if (light.outer_kind.z > 0.5) {
    visibility = vesk_local_shadow(u32(light.outer_kind.z - 0.5), light.outer_kind.y > 0.5, position, in.world,
                                   vec3<f32>(0.0));
  }
  let view_dir = normalize(in.world - u.camera_pos.xyz);
  let phase = vesk_henyey_greenstein(dot(view_dir, incident.direction), frame.fog.w);
  let tan_outer = min(sqrt(max(1.0 - outer * outer, 0.0)) / max(outer, 0.0001), VESK_SHAFT_MAX_SLOPE);
  let reach = length(in.world - position);
  let path = max(2.0 * reach * tan_outer, 0.0001);
  let shaft = incident.radiance * visibility * frame.albedo.rgb * density * phase * path;
  let span = min(range, frame.albedo.w);
  let t = clamp(reach / max(span, 0.0001), 0.0, 1.0);
  let ends = smoothstep(0.0, 0.05, t) * (1.0 - smoothstep(0.85, 1.0, t));
  let shade = vesk_shaft_cross_section(core, axis, axial * tan_outer, in.world, u.camera_pos.xyz, frame.view_proj);
  let scene = vesk_linear_depth(vesk_scene_depth_at(scene_depth, in.clip.xy), frame.proj.x, frame.proj.y, frame.proj.z > 0.5);
  let fade = clamp((scene - in.view_depth) / max(frame.proj.w, 0.0001), 0.0, 1.0);
  return vec4<f32>(shaft * ends * shade * fade, 0.0);
}
)wgsl";

}  // namespace vesk_render
