/*
 * Holds the WGSL culling program and describes it to the pipeline code: its bindings, its depth
 * key and the build of either entry point. In cull_main an unsorted candidate that passes the
 * frustum and pyramid tests takes the next row of its batch by an atomic add on the instance
 * count, while a sorted candidate only gets a depth key. Once the keys are complete, rank_main
 * counts the smaller ones to find each candidate's place and writes one draw for it. The two
 * kernels communicate through the candidates' ids.w word, so they must run in order on the same
 * candidate buffer.
 */
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"

#include <bit>
#include <utility>

namespace vesk_render {

namespace occlusion_cull_source {

// Rows are copied as 32-bit words, never as floats, so that tint bits that look like NaN reach
// the compacted rows unchanged; the previous model matrices are copied the same way.
//
// `cull_u32` adds 1 when the pyramid's level 0 is 0 texels wide, which never happens: it keeps
// the pyramid binding used by both entry points.
constexpr std::string_view wgsl = R"wgsl(#import vesk::hiz

struct Cull {
  view_proj: mat4x4<f32>,
  planes: array<vec4<f32>, 6>,
  params: vec4<u32>,
  size: vec4<f32>,
  eye: vec4<f32>,
  forward: vec4<f32>,
  sorted: array<vec4<u32>, 2>,
  sorted_rows: array<vec4<u32>, 2>,
};

struct Candidate {
  sphere: vec4<f32>,
  ids: vec4<u32>,
  more: vec4<u32>,
};

struct Args {
  index_count: u32,
  instance_count: atomic<u32>,
  first_index: u32,
  base_vertex: i32,
  first_instance: u32,
};

struct Row {
  words: array<vec4<u32>, 4>,
};

struct SkinnedRow {
  words: array<vec4<u32>, 5>,
};

const CULL_NONE: u32 = 0xffffffffu;

@group(0) @binding(0) var<uniform> cull: Cull;
@group(0) @binding(1) var<storage, read_write> candidates: array<Candidate>;
@group(0) @binding(2) var<storage, read_write> args: array<Args>;
@group(0) @binding(3) var<storage, read> table: array<Row>;
@group(0) @binding(4) var<storage, read> prev_table: array<Row>;
@group(0) @binding(5) var<storage, read_write> out_rows: array<Row>;
@group(0) @binding(6) var<storage, read_write> out_prev: array<Row>;
@group(0) @binding(7) var pyramid: texture_2d<f32>;
@group(0) @binding(8) var<storage, read> skinned_table: array<SkinnedRow>;
@group(0) @binding(9) var<storage, read_write> out_skinned: array<SkinnedRow>;

fn cull_u32(value: u32) -> u32 {
  return value + select(0u, 1u, textureDimensions(pyramid, 0).x == 0u);
}

// Inside a plane when n.p + w >= 0; a sphere is outside once it lies wholly behind one plane, so
// a sphere that just touches a plane survives.
fn cull_outside(sphere: vec4<f32>) -> bool {
  for (var k = 0u; k < 6u; k = k + 1u) {
    let plane = cull.planes[k];
    if (dot(plane.xyz, sphere.xyz) + plane.w < -sphere.w) {
      return true;
    }
  }
  return false;
}

fn cull_order_key(v: f32) -> u32 {
  let b = bitcast<u32>(v);
  return select(b | 0x80000000u, ~b, (b & 0x80000000u) != 0u);
}

// The sphere's bounding cube against the farthest depth of the pyramid texels under its screen
// rectangle, at the level where the rectangle spans about one texel (at most 2 x 2 read).
fn cull_occluded(sphere: vec4<f32>, valid: bool) -> bool {
  if (!valid) {
    return false;
  }
  var lo = vec2<f32>(1e30);
  var hi = vec2<f32>(-1e30);
  var nearest = 1e30;
  for (var k = 0u; k < 8u; k = k + 1u) {
    let corner = vec3<f32>(select(-1.0, 1.0, (k & 1u) != 0u), select(-1.0, 1.0, (k & 2u) != 0u),
                         select(-1.0, 1.0, (k & 4u) != 0u));
    let clip = cull.view_proj * vec4<f32>(sphere.xyz + corner * sphere.w, 1.0);
    // A corner at or behind the camera plane: the sphere straddles it and cannot be judged.
    if (clip.w <= 1e-4) {
      return false;
    }
    let ndc = clip.xyz / clip.w;
    let uv = vesk_hiz_uv(ndc.xy);
    lo = min(lo, uv);
    hi = max(hi, uv);
    nearest = min(nearest, ndc.z);
  }
  lo = clamp(lo, vec2<f32>(0.0), vec2<f32>(1.0));
  hi = clamp(hi, vec2<f32>(0.0), vec2<f32>(1.0));
  if (hi.x <= lo.x || hi.y <= lo.y) {
    return false;
  }
  let size = cull.size.xy;
  let extent = (hi - lo) * size;
  let mips = max(cull.params.w, 1u);
  let level = min(u32(ceil(log2(max(max(extent.x, extent.y), 1.0)))), mips - 1u);
  let dims = max(vec2<u32>(size) >> vec2<u32>(level), vec2<u32>(1u));
  let top = vec2<i32>(dims) - vec2<i32>(1);
  // Texel j of a level covers level-0 pixels [j 2^level, (j + 1) 2^level), its last texel also
  // the odd rest the reduction folded in. Scaling uv by the level's own (rounded-down) size would
  // drift towards lower texels by up to one, missing what the rect covers near the far edges.
  let texels = size / exp2(f32(level));
  let a = clamp(vec2<i32>(lo * texels), vec2<i32>(0), top);
  let b = clamp(vec2<i32>(hi * texels), vec2<i32>(0), top);
  var farthest = 0.0;
  for (var y = a.y; y <= min(b.y, a.y + 1); y = y + 1) {
    for (var x = a.x; x <= min(b.x, a.x + 1); x = x + 1) {
      farthest = max(farthest, textureLoad(pyramid, vec2<i32>(x, y), i32(level)).g);
    }
  }
  return nearest > farthest;
}

fn cull_emit(batch: u32, first_row: u32, slot: u32, skinned: bool) {
  let row = first_row + atomicAdd(&args[batch].instance_count, 1u);
  if (skinned) {
    out_skinned[row] = skinned_table[slot];
  } else {
    out_rows[row] = table[slot];
    out_prev[row] = prev_table[slot];
  }
}

@compute @workgroup_size(64)
fn cull_main(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x;
  if (i >= cull_u32(cull.params.x)) {
    return;
  }
  let phase = cull_u32(cull.params.y);
  let c = candidates[i];
  let kind = (c.more.y >> 1u) & 3u;
  if (kind != 0u) {
    // Sorted sets are keyed once, in phase 1: front to back, translucent back to front.
    if (phase != 1u) {
      return;
    }
    var key = CULL_NONE;
    if (!cull_outside(c.sphere)) {
      var k = cull_order_key(dot(c.sphere.xyz - cull.eye.xyz, cull.forward.xyz));
      if (kind == 2u) {
        k = ~k;
      }
      key = min(k, CULL_NONE - 1u);
    }
    candidates[i].ids.w = key;
    return;
  }
  // Phase 2 culls only what phase 1 did not draw.
  if (phase == 2u && c.ids.w != 0u) {
    return;
  }
  let valid = cull_u32(cull.params.z) != 0u;
  let visible = !cull_outside(c.sphere) && !cull_occluded(c.sphere, valid);
  if (phase == 1u) {
    candidates[i].ids.w = select(0u, 1u, visible);
  }
  if (!visible) {
    return;
  }
  let skinned = (c.more.y & 1u) != 0u;
  cull_emit(c.ids.x, c.ids.z, c.ids.y, skinned);
  if (c.more.x != 0u) {
    cull_emit(c.more.x - 1u, c.more.z, c.ids.y, skinned);
  }
}

// A sorted candidate's rank in its set: the keys below its own, and equal keys earlier in the
// draw list (so ties keep draw-list order). Quadratic in the set's size.
@compute @workgroup_size(64)
fn rank_main(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x;
  if (i >= cull_u32(cull.params.x)) {
    return;
  }
  let c = candidates[i];
  let kind = (c.more.y >> 1u) & 3u;
  let key = c.ids.w;
  if (kind == 0u || kind > 2u || key == CULL_NONE) {
    return;
  }
  let span = cull.sorted[kind - 1u];
  let rows = cull.sorted_rows[kind - 1u];
  var rank = 0u;
  for (var j = span.x; j < span.y; j = j + 1u) {
    let other = candidates[j].ids.w;
    if (other < key || (other == key && j < i)) {
      rank = rank + 1u;
    }
  }
  let skinned = (c.more.y & 1u) != 0u;
  let row = select(rows.x, rows.y, skinned) + rank;
  let draw = span.z + rank * span.w + c.ids.z;
  let mesh = c.ids.x;
  args[draw].index_count = args[mesh].index_count;
  args[draw].first_index = args[mesh].first_index;
  args[draw].base_vertex = args[mesh].base_vertex;
  args[draw].first_instance = select(0u, row, rows.z != 0u);
  atomicStore(&args[draw].instance_count, 1u);
  if (skinned) {
    out_skinned[row] = skinned_table[c.ids.y];
  } else {
    out_rows[row] = table[c.ids.y];
  }
}
)wgsl";

}  // namespace occlusion_cull_source

// In phase 1 ids.w of an unsorted candidate becomes 1 if it was drawn and 0 if not, and phase 2
// tests only those left at 0. A sorted candidate's key is written in phase 1 alone. A ranked draw
// lands at first draw + rank * pipelines + pipeline index: with first draw 5, two pipelines, rank
// 2 and pipeline 1 that is 5 + 2 * 2 + 1 = 10. The other draws of that rank keep the arguments the
// CPU wrote. Rows from cull_main land in no fixed order within a batch, as invocations race for
// them.
std::string_view occlusion_cull_shader_source() { return occlusion_cull_source::wgsl; }

// The kinds are listed in binding order from 1, after the uniform at 0, and have to follow the
// @binding numbers and access modes in the WGSL. Eight of the nine are storage buffers, the number
// gpu_culling_available demands of the device, so another storage binding must raise
// occlusion_cull_storage_buffers too. The candidates are writable because cull_main stores its
// results in them, and the arguments because both kernels write draws there. The uniform's 288
// bytes are the matrix (64), six planes (96), four vectors (64) and the two sorted arrays (32
// each).
LayoutEntries occlusion_cull_layout_entries() {
  using enum vesk_gpu::BindingKind;
  return compute_step_layout_entries(cull_uniform_size, false,
                                     {storage_buffer, storage_buffer, read_only_storage_buffer,
                                      read_only_storage_buffer, storage_buffer, storage_buffer,
                                      unfilterable_float_texture, read_only_storage_buffer, storage_buffer});
}

// Has to stay identical to the WGSL function of the same name. Setting the top bit lifts positive
// values above negative ones, and inverting a negative value turns its growing magnitude into a
// falling key. So -1.0 (0xbf800000) gives 0x407fffff, 0.0 gives 0x80000000, 1.0 (0x3f800000) gives
// 0xbf800000 and 2.0 gives 0xc0000000. Negative zero gives 0x7fffffff, just below positive zero.
// Only a NaN bit pattern can reach 0xffffffff; the kernel clamps its keys one below that, so a
// visible candidate is never taken for a culled one.
std::uint32_t cull_order_key(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Both entry points compile from the same source with no shader definitions and under the same
// label, so the entry point name is all that tells the two builds apart when they share a pipeline
// layout.
ComputeStepBuild build_culling_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                        vesk_gpu::PipelineLayoutHandle layout, std::string_view entry_point) {
  return build_compute_step(std::move(cache), device, "occlusion-cull", occlusion_cull_shader_source(), entry_point,
                            ShaderDefs(), std::move(layout));
}

}  // namespace vesk_render
