// The billboard programs. Both fade a particle by its distance in front of the stored scene depth
// at its own pixel; with no depth attachment, that fade is also what hides it behind geometry.
#include "framework/gpu_render/particle_pass/particle_pipelines.h"

namespace vesk_render {

// Draws one instanced quad per particle as a soft disc. The vertex stage passes on the distance in
// front of the camera, and the fragment stage turns the gap to the stored scene depth into t. With
// a fade distance of 2 and a gap of 0.5, t is 0.25; contrast 1 gives w = 0 and a fade of 0.25,
// contrast 2 gives w = 0.5 and about 0.2. A particle behind the scene has a negative gap, so its
// fade is 0. The mask cuts the quad to its inscribed circle, gone at r = 1. Colour leaves with
// straight alpha, not multiplied in.
const std::string_view particle_soft_wgsl = R"wgsl(#import vesk::scene_depth

struct ParticleFrame {
  view_proj: mat4x4<f32>,
  view: mat4x4<f32>,
  // x fade distance, y near plane, z far plane, w contrast (1: a linear fade)
  soft: vec4<f32>,
  // x = 1 for an orthographic projection
  proj: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: ParticleFrame;
@group(0) @binding(1) var scene_depth: VeskSceneDepth;

struct VsIn {
  @location(0) corner: vec2<f32>,
  @location(1) m0: vec4<f32>,
  @location(2) m1: vec4<f32>,
  @location(3) m2: vec4<f32>,
  @location(4) m3: vec4<f32>,
  @location(5) color: vec4<f32>,
};

struct VsOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) color: vec4<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) view_depth: f32,
};

@vertex
fn vs_main(in: VsIn) -> VsOut {
  let model = mat4x4<f32>(in.m0, in.m1, in.m2, in.m3);
  let world = model * vec4<f32>(in.corner, 0.0, 1.0);
  var out: VsOut;
  out.clip = frame.view_proj * world;
  out.color = in.color;
  out.uv = in.corner + vec2<f32>(0.5);
  out.view_depth = -(frame.view * world).z;
  return out;
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  let scene = vesk_linear_depth(vesk_scene_depth_at(scene_depth, in.clip.xy), frame.soft.y, frame.soft.z, frame.proj.x > 0.5);
  let t = clamp((scene - in.view_depth) / max(frame.soft.x, 0.0001), 0.0, 1.0);
  // Contrast 1 fades linearly; larger values move toward a smooth-step edge.
  let w = clamp((frame.soft.w - 1.0) / max(frame.soft.w, 0.0001), 0.0, 1.0);
  let fade = mix(t, t * t * (3.0 - 2.0 * t), w);
  let r = 2.0 * length(in.uv - vec2<f32>(0.5));
  let mask = 1.0 - smoothstep(0.85, 1.0, r);
  return vec4<f32>(in.color.rgb, in.color.a * fade * mask);
}
)wgsl";

// Builds each quad from a centre, a size and the camera's right and up vectors, so it needs no
// model matrix. The turn is clockwise: at a quarter turn s = 1 and c = 0, and the top-right corner
// (0.5, 0.5) lands at (0.5, -0.5). The perspective depth rule maps a stored 0 to the near plane
// and 1 to the far plane. A gap of exactly 0 fails the hard test, so a sprite lying on a surface
// is hidden. The output is premultiplied: the fade is inside a, so colour and alpha shrink
// together, and the blend factors must not multiply by source alpha again.
const std::string_view particle_sprite_wgsl = R"wgsl(#import vesk::scene_depth

struct SpriteFrame {
  view_proj: mat4x4<f32>,
  view: mat4x4<f32>,
  // xyz the camera's right in world space, w the near plane
  right: vec4<f32>,
  // xyz the camera's up in world space, w the far plane
  up: vec4<f32>,
  // x = 1 for an orthographic projection
  proj: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: SpriteFrame;
@group(0) @binding(1) var scene_depth: VeskSceneDepth;
@group(0) @binding(2) var sprite_tex: texture_2d_array<f32>;
@group(0) @binding(3) var sprite_samp: sampler;

struct VsIn {
  @location(0) corner: vec2<f32>,
  // xyz centre, w size
  @location(1) center: vec4<f32>,
  // linear colour, straight alpha
  @location(2) color: vec4<f32>,
  // the sheet frame: u0, v0, u1, v1
  @location(3) uv: vec4<f32>,
  // x rotation in radians, clockwise on screen; y texture layer; z soft distance
  @location(4) params: vec4<f32>,
};

struct VsOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) color: vec4<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) view_depth: f32,
  @location(3) @interpolate(flat, either) layer: u32,
  @location(4) soft: f32,
};

// The sprite's own copy of the view-depth rule, with the planes of its frame block.
fn sprite_linear_depth(z: f32) -> f32 {
  let near = frame.right.w;
  let far = frame.up.w;
  if (frame.proj.x > 0.5) {
    return near + z * (far - near);
  }
  return near * far / (far - z * (far - near));
}

@vertex
fn vs_main(in: VsIn) -> VsOut {
  let s = sin(in.params.x);
  let c = cos(in.params.x);
  let local = vec2<f32>(c * in.corner.x + s * in.corner.y, -s * in.corner.x + c * in.corner.y) * in.center.w;
  let world = in.center.xyz + frame.right.xyz * local.x + frame.up.xyz * local.y;
  var out: VsOut;
  out.clip = frame.view_proj * vec4<f32>(world, 1.0);
  let t = in.corner + vec2<f32>(0.5);
  // The frame's v0 is the top of the quad.
  out.uv = vec2<f32>(mix(in.uv.x, in.uv.z, t.x), mix(in.uv.w, in.uv.y, t.y));
  out.view_depth = -(frame.view * vec4<f32>(world, 1.0)).z;
  out.layer = u32(in.params.y);
  out.soft = in.params.z;
  out.color = in.color;
  return out;
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  let gap = sprite_linear_depth(vesk_scene_depth_at(scene_depth, in.clip.xy)) - in.view_depth;
  // A soft distance of 0 or below is a hard depth test.
  var fade = select(0.0, 1.0, gap > 0.0);
  if (in.soft > 0.0) {
    fade = clamp(gap / max(in.soft, 0.0001), 0.0, 1.0);
  }
  let tex = textureSampleLevel(sprite_tex, sprite_samp, in.uv, in.layer, 0.0);
  let a = tex.a * in.color.a * fade;
  return vec4<f32>(tex.rgb * in.color.rgb * a, a);
}
)wgsl";

}  // namespace vesk_render
