/*
 * Supplies the WGSL functions that fs_main calls for short-range occlusion of the key light and
 * for reflections of nearby things. lit_contact_shadow scales the key light's contribution, and
 * lit_local_reflections returns a premultiplied colour with its coverage, which fs_main uses to
 * fade the environment map by the same amount. Probes are gathered first through lit_probe, and a
 * screen-space trace is laid over them. Without SCREEN_SPACE the contact shadow is a constant 1
 * and only the probes remain.
 */
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"

namespace vesk_render::scene_lit_parts {

// The contact march starts half a thickness off the surface so it does not hit the surface it
// left. A sample counts as blocked only if it lies behind the stored depth, that depth is not the
// background value 1.0, and the gap in world units is under thickness; otherwise a distant
// foreground object would shadow everything behind it. Late hits fade out: away from the screen
// border a hit at t = 0.5 gives 0, at t = 0.875 about 0.32, and at t = 1 it gives 1, so the shadow
// has no hard end.
const std::string_view reflections = R"wgsl(
// Screen-space contact shadow of the key light, 1 = lit: a short march toward the key through the
// depth pyramid's finest level. Only the frame camera's own slot has a pyramid of its view.
fn lit_contact_shadow(p: vec3<f32>, n: vec3<f32>, key: vec3<f32>) -> f32 {
#ifdef SCREEN_SPACE
  let reach = u.shadow_range.z;
  if (reach <= 0.0 || u.frame_eye.w >= 0.5 || dot(n, key) <= 0.0) {
    return 1.0;
  }
  let thickness = u.shadow_range.w;
  let origin = p + n * thickness * 0.5;
  for (var k = 0u; k < 8u; k = k + 1u) {
    let t = f32(k + 1u) / 8.0;
    let q = origin + key * reach * t;
    let clip = u.view_proj * vec4<f32>(q, 1.0);
    if (clip.w <= 1e-6) {
      return 1.0;
    }
    let ndc = clip.xyz / clip.w;
    let at = vesk_hiz_uv(ndc.xy);
    if (any(at < vec2<f32>(0.0)) || any(at > vec2<f32>(1.0)) || ndc.z < 0.0 || ndc.z > 1.0) {
      return 1.0;
    }
    let depth = vesk_hiz_fetch(vesk_hiz, at, 0).x;
    if (depth < 1.0 && ndc.z > depth && distance(q, vesk_world_at(u.inv_view_proj, at, depth)) < thickness) {
      let edge = clamp(min(min(at.x, 1.0 - at.x), min(at.y, 1.0 - at.y)) * 20.0, 0.0, 1.0);
      return 1.0 - edge * (1.0 - smoothstep(0.8, 1.0, t));
    }
  }
  return 1.0;
#else
  return 1.0;
#endif
}

// A reflection probe of the frame block: (position, blend distance), (box min, map layer),
// (box max, 0).
struct LitProbe {
  place: vec4<f32>,
  low: vec4<f32>,
  high: vec4<f32>,
};

fn lit_probe(i: u32) -> LitProbe {
#ifdef CLUSTERED
  switch (i) {
    case 0u: { return LitProbe(u.probes[0], u.probes[1], u.probes[2]); }
    case 1u: { return LitProbe(u.probes[3], u.probes[4], u.probes[5]); }
    case 2u: { return LitProbe(u.probes[6], u.probes[7], u.probes[8]); }
    case 3u: { return LitProbe(u.probes[9], u.probes[10], u.probes[11]); }
    case 4u: { return LitProbe(u.probes[12], u.probes[13], u.probes[14]); }
    case 5u: { return LitProbe(u.probes[15], u.probes[16], u.probes[17]); }
    case 6u: { return LitProbe(u.probes[18], u.probes[19], u.probes[20]); }
    case 7u: { return LitProbe(u.probes[21], u.probes[22], u.probes[23]); }
    case 8u: { return LitProbe(u.probes[24], u.probes[25], u.probes[26]); }
    case 9u: { return LitProbe(u.probes[27], u.probes[28], u.probes[29]); }
    case 10u: { return LitProbe(u.probes[30], u.probes[31], u.probes[32]); }
    case 11u: { return LitProbe(u.probes[33], u.probes[34], u.probes[35]); }
    case 12u: { return LitProbe(u.probes[36], u.probes[37], u.probes[38]); }
    case 13u: { return LitProbe(u.probes[39], u.probes[40], u.probes[41]); }
    case 14u: { return LitProbe(u.probes[42], u.probes[43], u.probes[44]); }
    default: { return LitProbe(u.probes[45], u.probes[46], u.probes[47]); }
  }
#else
  return LitProbe(u.probes[3u * i], u.probes[3u * i + 1u], u.probes[3u * i + 2u]);
#endif
}

// Premultiplied reflected light and its coverage: box-projected probes in the frame's
// order until covered, then the screen-space trace blended over them by its confidence.
fn lit_local_reflections(p: vec3<f32>, r: vec3<f32>, roughness: f32) -> vec4<f32> {
  var colour = vec3<f32>(0.0);
  var coverage = 0.0;
  let count = min(u32(max(u.reflection.z, 0.0)), 16u);
  for (var i = 0u; i < count; i = i + 1u) {
    let probe = lit_probe(i);
    let low = probe.low.xyz;
    let high = probe.high.xyz;
    let faces = min(p - low, high - p);
    let inside = min(min(faces.x, faces.y), faces.z);
    var weight = 0.0;
    if (inside > 0.0) {
      weight = clamp(inside / max(probe.place.w, 1e-4), 0.0, 1.0);
    }
    let take = min(weight, 1.0 - coverage);
    if (take > 0.0) {
      // A zero component would divide into an infinite exit on that axis; a tiny one does the same.
      let dir = select(r, vec3<f32>(1e-6), abs(r) < vec3<f32>(1e-6));
      let exits = max((low - p) / dir, (high - p) / dir);
      let far = max(min(min(exits.x, exits.y), exits.z), 0.0);
      let to_hit = p + r * far - probe.place.xyz;
      let look = select(r, to_hit, dot(to_hit, to_hit) > 1e-12);
      let layer = i32(round(max(probe.low.w, 0.0)));
      let seen = textureSampleLevel(vesk_probe_maps, vesk_scene_samp, vesk_oct_encode(normalize(look)), layer,
                                    roughness * max(u.reflection.w, 0.0)).rgb;
      colour = colour + seen * take;
      coverage = coverage + take;
    }
  }
#ifdef SCREEN_SPACE
  if (u.screen.x > 0.5 && u.reflection.y > 0.5 && roughness < u.screen.y) {
    let trace = vesk_hiz_trace(vesk_hiz, u.view_proj, u.inv_view_proj, p, r, u.shadow_range.y, u.screen.z,
                               u32(max(u.screen.w, 0.0)));
    if (trace.hit) {
#ifdef TRANSMISSION
      // The transmissive pass reads this frame's opaque scene.
      let at = trace.uv;
#else
      let hit = vesk_world_at(u.inv_view_proj, trace.uv, vesk_hiz_fetch(vesk_hiz, trace.uv, 0).x);
      let at = vesk_reproject(u.prev_view_proj, hit);
#endif
      let edge = clamp(min(min(at.x, 1.0 - at.x), min(at.y, 1.0 - at.y)) * 10.0, 0.0, 1.0);
      let confidence = clamp(edge * (1.0 - roughness / max(u.screen.y, 1e-4)) * clamp(u.reflection.x, 0.0, 1.0),
                             0.0, 1.0);
      let seen = textureSampleLevel(vesk_scene_color, vesk_scene_samp, clamp(at, vec2<f32>(0.0), vec2<f32>(1.0)),
                                    0.0).rgb;
      colour = mix(colour, seen, confidence);
      coverage = mix(coverage, 1.0, confidence);
    }
  }
#endif
  return vec4<f32>(colour, coverage);
}
)wgsl";

}  // namespace vesk_render::scene_lit_parts
