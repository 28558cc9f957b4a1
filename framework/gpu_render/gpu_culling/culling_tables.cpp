/*
 * Builds the culling pipelines one at a time across polls, then makes the buffers they work on.
 * The constructor decides from the configuration and limits whether there is anything to build; if
 * so it makes the occlusion layout and starts the first pipeline. A poll that finds the running
 * build finished stores its pipeline in the member that stage_ selects and starts the next, and
 * after the last one it allocates the buffers and hands the whole set out. An empty objects_ means
 * there is nothing to build.
 */
#include "framework/gpu_render/gpu_culling/culling_tables.h"

#include <algorithm>
#include <utility>

#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/shadow_culling/shadow_cull.h"

namespace vesk_render {

namespace culling_tables_detail {

// A growable buffer grows to powers of two; its first buffer is the table's exact size, so the
// limits it is reserved under end at that size (later growth uses the device's).
void allocate_exact(GrowableBuffer& buffer, const vesk_gpu::Device& device, std::uint64_t size) {
  vesk_gpu::Limits exact;
  exact.max_buffer_size = size;
  exact.max_storage_buffer_binding_size = size;
  buffer.reserve(device, exact, size);
}

// The index is the build stage, so this order has to match the cases in GpuCullingBuild::poll that
// store the finished pipelines.
constexpr std::array<std::string_view, 2> occlusion_entry_points = {"cull_main", "rank_main"};

}  // namespace culling_tables_detail

bool gpu_culling_available(const SceneShaderConfig& config, const vesk_gpu::Limits& limits) {
  return config.clustered && limits.max_storage_buffers_per_shader_stage >= occlusion_cull_storage_buffers;
}

std::uint64_t shadow_cull_view_stride(std::uint32_t uniform_offset_alignment) {
  // The floor of 16 also keeps the division below from dividing by zero. With an alignment of 256
  // the 112-byte block gives (112 + 255) / 256 * 256 = 256; with an alignment of 0 it gives 112,
  // already a multiple of 16.
  const std::uint64_t alignment = std::max<std::uint32_t>(uniform_offset_alignment, 16);
  return (shadow_cull_view_size + alignment - 1) / alignment * alignment;
}

GpuCullingBuild::GpuCullingBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                 const vesk_gpu::Limits& limits, const SceneShaderConfig& config)
    : cache_(std::move(cache)), device_(&device), uniform_alignment_(limits.min_uniform_buffer_offset_alignment) {
  // Returning here leaves objects_ empty, which poll reports as a successful result without
  // objects, not as an error.
  if (!gpu_culling_available(config, limits)) return;
  GpuCullingObjects& objects = objects_.emplace();
  objects.first_instance = device.has_feature(vesk_gpu::c::WGPUFeatureName::IndirectFirstInstance);
  // Both occlusion entry points share this layout, so it is made once, before start(0) needs the
  // pipeline layout.
  objects.occlusion.layout = create_bind_layout(device, {"occlusion-cull", occlusion_cull_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {objects.occlusion.layout.handle};
  objects.occlusion.pipeline_layout = create_pipeline_layout_for(device, "occlusion-cull", groups);
  start(0);
}

void GpuCullingBuild::start(std::size_t stage) {
  stage_ = stage;
  GpuCullingObjects& objects = *objects_;
  if (stage < culling_tables_detail::occlusion_entry_points.size()) {
    build_.emplace(build_culling_pipeline(cache_, *device_, objects.occlusion.pipeline_layout,
                                          culling_tables_detail::occlusion_entry_points[stage]));
    return;
  }
  // Stages past the entry point table build the shadow pipeline, whose layout is made only now,
  // after both occlusion pipelines succeeded.
  ShadowCullingObjects& shadow = objects.shadow;
  shadow.layout = create_bind_layout(*device_, {"shadow-cull", shadow_cull_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {shadow.layout.handle};
  shadow.pipeline_layout = create_pipeline_layout_for(*device_, "shadow-cull", groups);
  build_.emplace(build_shadow_cull_pipeline(cache_, *device_, shadow.pipeline_layout));
}

void GpuCullingBuild::create_buffers() {
  using culling_tables_detail::allocate_exact;
  const vesk_gpu::Device& device = *device_;
  ShadowCullingObjects& shadow = objects_->shadow;
  shadow.view_stride = shadow_cull_view_stride(uniform_alignment_);
  // The shadow buffers start with room for a single element each, while the occlusion buffers
  // below start at the header's capacities, such as 4096 * 48 = 196608 bytes of candidates.
  allocate_exact(shadow.views, device, shadow.view_stride);
  allocate_exact(shadow.candidates, device, shadow_cull_candidate_size);
  allocate_exact(shadow.arg_template, device, indirect_draw_size);
  allocate_exact(shadow.args, device, indirect_draw_size);
  allocate_exact(shadow.rows, device, instance_row_size);
  allocate_exact(shadow.skinned_rows, device, skinned_row_size);
  OcclusionCullingObjects& occlusion = objects_->occlusion;
  for (GrowableBuffer& uniform : occlusion.uniforms) allocate_exact(uniform, device, cull_uniform_size);
  allocate_exact(occlusion.candidates, device, cull_candidate_capacity * cull_candidate_size);
  allocate_exact(occlusion.table, device, instance_row_capacity * instance_row_size);
  allocate_exact(occlusion.prev_table, device, instance_row_capacity * previous_model_size);
  allocate_exact(occlusion.skinned_table, device, skinned_row_capacity * skinned_row_size);
  for (GrowableBuffer& args : occlusion.args) allocate_exact(args, device, indirect_draw_capacity * indirect_draw_size);
  for (GrowableBuffer& rows : occlusion.rows) allocate_exact(rows, device, instance_row_capacity * instance_row_size);
  for (GrowableBuffer& rows : occlusion.prev_rows) {
    allocate_exact(rows, device, instance_row_capacity * previous_model_size);
  }
  for (GrowableBuffer& rows : occlusion.skinned_rows) {
    allocate_exact(rows, device, skinned_row_capacity * skinned_row_size);
  }
}

std::optional<std::expected<std::optional<GpuCullingObjects>, PipelineError>> GpuCullingBuild::poll(
    const vesk::Waker& waker) {
  using Outcome = std::expected<std::optional<GpuCullingObjects>, PipelineError>;
  if (!objects_) return Outcome(std::optional<GpuCullingObjects>());
  // A build that finishes at once lets the loop go on to the next stage within the same poll. A
  // pending one stays in build_ for the next call.
  while (build_) {
    auto done = build_->poll(waker);
    if (!done) return std::nullopt;
    build_.reset();
    if (!*done) return std::unexpected(std::move(done->error()));
    switch (stage_) {
      case 0: objects_->occlusion.cull_main = std::move(**done); break;
      case 1: objects_->occlusion.rank_main = std::move(**done); break;
      default: objects_->shadow.pipeline = std::move(**done); break;
    }
    // After stage 2 nothing is started, so build_ stays empty and the loop ends.
    if (stage_ < 2) start(stage_ + 1);
  }
  create_buffers();
  std::optional<GpuCullingObjects> made = std::move(objects_);
  // A moved-from optional still counts as engaged, so it is cleared by hand.
  objects_.reset();
  return Outcome(std::move(made));
}

GpuCullingBuild build_gpu_culling(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  const vesk_gpu::Limits& limits, const SceneShaderConfig& config) {
  return GpuCullingBuild(std::move(cache), device, limits, config);
}

}  // namespace vesk_render
