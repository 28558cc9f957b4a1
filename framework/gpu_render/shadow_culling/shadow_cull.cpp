/*
 * Holds the compute kernel that tests candidate spheres against one view's six planes and packs
 * the surviving rows per batch, together with its binding layout and pipeline. In the kernel one
 * atomicAdd both counts the draw's instances and hands out a unique output slot. The WGSL
 * declarations, the layout entries and the entry-point name have to change together.
 */
#include "framework/gpu_render/shadow_culling/shadow_cull.h"

#include <utility>

namespace vesk_render {

namespace shadow_cull_source {

// Rows are copied as words, never as floats. Views run one after another and reuse the same
// output rows, so each view's arguments start from the template copied in before its dispatch.
constexpr std::string_view wgsl = R"wgsl(struct View {
  planes: array<vec4<f32>, 6>,
  counts: vec4<u32>,
};

struct Candidate {
  sphere: vec4<f32>,
  ids: vec4<u32>,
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

@group(0) @binding(0) var<uniform> view: View;
@group(0) @binding(1) var<storage, read> candidates: array<Candidate>;
@group(0) @binding(2) var<storage, read> table: array<Row>;
@group(0) @binding(3) var<storage, read> skinned_table: array<SkinnedRow>;
@group(0) @binding(4) var<storage, read_write> args: array<Args>;
@group(0) @binding(5) var<storage, read_write> rows: array<Row>;
@group(0) @binding(6) var<storage, read_write> skinned_rows: array<SkinnedRow>;

@compute @workgroup_size(64)
fn shadow_cull(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x;
  if (i >= view.counts.x) {
    return;
  }
  let c = candidates[i];
  // Outside once wholly behind one plane: a sphere that touches a plane stays.
  for (var k = 0u; k < 6u; k = k + 1u) {
    let plane = view.planes[k];
    if (dot(plane.xyz, c.sphere.xyz) + plane.w < -c.sphere.w) {
      return;
    }
  }
  let slot = c.ids.z + atomicAdd(&args[c.ids.x].instance_count, 1u);
  if (c.ids.w != 0u) {
    skinned_rows[slot] = skinned_table[c.ids.y];
  } else {
    rows[slot] = table[c.ids.y];
  }
}
)wgsl";

}  // namespace shadow_cull_source

// A survivor of a batch whose first output row is 100, arriving when the count is 5, lands in slot
// 105 and leaves the count at 6. Row order within a batch therefore depends on which invocation
// reaches the atomic first.
std::string_view shadow_cull_shader_source() { return shadow_cull_source::wgsl; }

LayoutEntries shadow_cull_layout_entries() {
  using enum vesk_gpu::BindingKind;
  // The list follows the shader's bindings from 1 upwards: the three declared `read` come first,
  // then the three declared `read_write`.
  return compute_step_layout_entries(shadow_cull_view_size, true,
                                     {read_only_storage_buffer, read_only_storage_buffer, read_only_storage_buffer,
                                      storage_buffer, storage_buffer, storage_buffer});
}

ComputeStepBuild build_shadow_cull_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                            vesk_gpu::PipelineLayoutHandle layout) {
  // "shadow_cull" must equal the name of the `@compute` function. The define set is empty because
  // the kernel text has no directives.
  return build_compute_step(std::move(cache), device, "shadow-cull", shadow_cull_shader_source(), "shadow_cull",
                            ShaderDefs(), std::move(layout));
}

}  // namespace vesk_render
