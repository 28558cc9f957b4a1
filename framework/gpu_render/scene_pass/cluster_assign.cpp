/*
 * Builds what the light assignment pass needs and hands it over as one movable result. The
 * constructor creates the layouts and sets up the pipeline build; `poll` drives that build and,
 * once it succeeds, creates the buffers and the bind group. Without clusters there is nothing to
 * wait for, and the first `poll` answers with a zeroed uniform buffer. The shader's bindings, the
 * layout entries and the bind group arguments all follow one order: view, light rows, boxes,
 * records. A change to one has to be made in the others.
 */
#include "framework/gpu_render/scene_pass/cluster_assign.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace cluster_assign_source {

// Rows are tested in row order, so a record lists the lights before the decals (which follow the
// lights in the row list); a froxel touched by more rows than a record holds keeps the first
// ones. Decal detail rows carry radius 0 and are never assigned.
constexpr std::string_view wgsl = R"wgsl(struct ClusterLightGpu {
  position_range: vec4<f32>,
  color_intensity: vec4<f32>,
  direction_inner: vec4<f32>,
  outer_kind: vec4<f32>,
};

struct ClusterView {
  view: mat4x4<f32>,
  dims: vec4<u32>,
  slice: vec4<f32>,
  screen: vec4<f32>,
};

struct FroxelBox {
  lo: vec4<f32>,
  hi: vec4<f32>,
};

const RECORD_WORDS: u32 = #{CLUSTER_RECORD_WORDS}u;

@group(0) @binding(0) var<uniform> cluster_view: ClusterView;
@group(0) @binding(1) var<storage, read> lights: array<ClusterLightGpu>;
@group(0) @binding(2) var<storage, read> boxes: array<FroxelBox>;
@group(0) @binding(3) var<storage, read_write> records: array<u32>;

@compute @workgroup_size(64)
fn assign(@builtin(global_invocation_id) id: vec3<u32>) {
  let froxel = id.x;
  let dims = cluster_view.dims;
  // The dispatch is rounded up to whole workgroups: the tail writes nothing.
  if (froxel >= dims.x * dims.y * dims.z) {
    return;
  }
  let lo = boxes[froxel].lo.xyz;
  let hi = boxes[froxel].hi.xyz;
  let base = froxel * RECORD_WORDS;
  var count = 0u;
  for (var i = 0u; i < dims.w; i = i + 1u) {
    if (count >= RECORD_WORDS - 1u) {
      break;
    }
    let light = lights[i];
    let radius = light.position_range.w;
    let c = (cluster_view.view * vec4<f32>(light.position_range.xyz, 1.0)).xyz;
    let d = c - clamp(c, lo, hi);
    if (radius > 1e-6 && dot(d, d) <= radius * radius) {
      records[base + 1u + count] = i;
      count = count + 1u;
    }
  }
  records[base] = count;
}
)wgsl";

}  // namespace cluster_assign_source

std::string_view cluster_assign_shader_source() { return cluster_assign_source::wgsl; }

// Fills the #{CLUSTER_RECORD_WORDS} placeholder in the shader. `cluster_records_size` allots 64
// words a froxel (3456 * 64 * 4 = 884736 bytes), so the value has to agree with that 64: a larger
// stride would put the last froxels' records past the end of the buffer. With 64, one word is the
// count and 63 are left for rows.
ShaderDefs cluster_assign_defines() { return ShaderDefs().with_value("CLUSTER_RECORD_WORDS", cluster_record_words); }

LayoutEntries cluster_assign_layout_entries() {
  using enum vesk_gpu::BindingKind;
  // The list gives bindings 1, 2 and 3 in order: light rows, boxes, records. Only the records are
  // writable, as in the WGSL declarations. The view block has no dynamic offset, so one bind group
  // serves without offsets at dispatch.
  return compute_step_layout_entries(cluster_view_size, false,
                                     {read_only_storage_buffer, read_only_storage_buffer, storage_buffer});
}

SceneLightSources scene_light_sources(const SceneLightBuffers& buffers) {
  // The boxes are left out, since of the four buffers they serve only the assignment step. The row
  // buffer is asked for on each call because a growable buffer may have been replaced since the
  // last one.
  if (const auto* clusters = std::get_if<ClusterAssignment>(&buffers.lights)) {
    return {ClusteredLightBuffers{clusters->view, clusters->light_rows.buffer(), clusters->records}};
  }
  // The variant has two alternatives, so what is left here is the uniform array.
  return {std::get<vesk_gpu::BufferHandle>(buffers.lights)};
}

SceneLightsBuild::SceneLightsBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   const vesk_gpu::Limits& limits, const SceneShaderConfig& config)
    : device_(&device), limits_(limits) {
  // An empty `assignment_` is how `poll` later recognises the path without clusters.
  if (!config.clustered) return;
  // Built in place inside the optional, so the layouts are kept there while the pipeline build is
  // pending. The order below is fixed: the pipeline layout needs the bind layout's handle, and the
  // build needs the pipeline layout.
  ClusterAssignment& assignment = assignment_.emplace();
  assignment.layout = create_bind_layout(device, {"cluster-assign", cluster_assign_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {assignment.layout.handle};
  assignment.pipeline_layout = create_pipeline_layout_for(device, "cluster-assign", groups);
  build_.emplace(build_compute_step(std::move(cache), device, "cluster-assign", cluster_assign_shader_source(),
                                    "assign", cluster_assign_defines(), assignment.pipeline_layout));
}

// Returns nullopt while the pipeline is pending, then a result or an error once. It must not be
// called again after that, because finishing empties the members that tell the steps apart.
std::optional<std::expected<SceneLightBuffers, PipelineError>> SceneLightsBuild::poll(const vesk::Waker& waker) {
  const vesk_gpu::Device& device = *device_;
  if (!assignment_) {
    // Zeroed contents mean the counts vector reads as no lights until real data is written.
    const std::vector<std::byte> zeros(uniform_lights_size);
    auto uniform = create_buffer_with_data(device, "scene-uniform-lights", c::buffer_usage::Uniform, zeros);
    if (!uniform) return std::unexpected(PipelineError{PipelineError::Kind::out_of_memory, {}});
    return SceneLightBuffers{*std::move(uniform)};
  }
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  // `done` already holds the result by value, so the build and the request it owns can be released
  // before either outcome is handled.
  build_.reset();
  if (!*done) return std::unexpected(std::move(done->error()));
  ClusterAssignment& assignment = *assignment_;
  assignment.pipeline = std::move(**done);
  auto view = device.create_buffer(
      {"cluster-view", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, cluster_view_size});
  auto boxes = device.create_buffer(
      {"cluster-boxes", c::buffer_usage::Storage | c::buffer_usage::CopyDst, cluster_boxes_size});
  auto records = device.create_buffer(
      {"cluster-records", c::buffer_usage::Storage | c::buffer_usage::CopyDst, cluster_records_size});
  // One failed buffer fails the whole step; the handles that were created are released as the
  // locals go out of scope.
  if (!view || !boxes || !records) return std::unexpected(PipelineError{PipelineError::Kind::out_of_memory, {}});
  assignment.view = *std::move(view);
  assignment.boxes = *std::move(boxes);
  assignment.records = *std::move(records);
  // Has to come before the bind group, which takes the row buffer as it stands at that moment.
  // 4096 bytes at 64 a row gives 64 rows.
  assignment.light_rows.reserve(device, limits_, cluster_light_rows_initial_size);
  assignment.bind_group = cluster_assign_bind_group(device, assignment.layout.handle, assignment.view,
                                                    assignment.light_rows.buffer(), assignment.boxes,
                                                    assignment.records);
  SceneLightBuffers made{std::move(assignment)};
  // Moving out of the optional's value leaves the optional engaged, so it is emptied explicitly.
  assignment_.reset();
  return made;
}

SceneLightsBuild build_scene_lights(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::Limits& limits, const SceneShaderConfig& config) {
  return SceneLightsBuild(std::move(cache), device, limits, config);
}

}  // namespace vesk_render
