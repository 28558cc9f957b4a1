/*
 * Turns a presenter's options into the backends, limits and features asked of the GPU library.
 * requested_limits starts from a copy of the adapter's limits, tightens it row by row from two
 * constant tables, then applies the texture cap. Its result feeds required_limits_of, which
 * flattens the record into a list, and compute_usable, which reads the bounded values. Features
 * take a separate path: a candidate list is built and the adapter filters it. The functions share
 * no mutable state.
 */
#include "framework/gpu_render/gpu_options.h"

#include <algorithm>

namespace vesk_render {

namespace c = vesk_gpu::c;

std::vector<vesk_gpu::Backend> GpuOptions::default_backends() {
  // A lookup that yields no value becomes an empty list, so a failure here never stops the
  // construction of GpuOptions, whose default member initializer calls this.
  auto backends = vesk_gpu::backends_from_environment({});
  return backends ? *backends : std::vector<vesk_gpu::Backend>{};
}

namespace {

// One row of the policy table: a maximum (the smaller value wins) or an alignment (the larger).
struct PolicyRow {
  vesk_gpu::Limit limit;
  std::uint64_t downlevel;
  std::uint64_t webgl2;
  bool alignment = false;
};

using L = vesk_gpu::Limit;
// A limit without a row here or in stage_rows keeps the adapter's value. A 0 in a maximum row
// always wins the minimum, so it switches that resource off whatever the adapter offers.
constexpr PolicyRow policy_rows[] = {
    {L::max_texture_array_layers, 256, 256},
    {L::max_bind_groups, 4, 4},
    {L::max_bind_groups_plus_vertex_buffers, 24, 24},
    {L::max_bindings_per_bind_group, 1000, 1000},
    {L::max_dynamic_uniform_buffers_per_pipeline_layout, 8, 8},
    {L::max_dynamic_storage_buffers_per_pipeline_layout, 4, 0},
    {L::max_sampled_textures_per_shader_stage, 16, 16},
    {L::max_samplers_per_shader_stage, 16, 16},
    {L::max_storage_buffers_per_shader_stage, 4, 0},
    {L::max_storage_textures_per_shader_stage, 4, 0},
    {L::max_uniform_buffers_per_shader_stage, 12, 11},
    {L::max_uniform_buffer_binding_size, 16384, 16384},
    {L::max_storage_buffer_binding_size, 134217728, 0},
    {L::max_vertex_buffers, 8, 8},
    {L::max_buffer_size, 268435456, 268435456},
    {L::max_vertex_attributes, 16, 16},
    {L::max_vertex_buffer_array_stride, 2048, 255},
    {L::max_inter_stage_shader_variables, 15, 15},
    {L::min_uniform_buffer_offset_alignment, 256, 256, true},
    {L::min_storage_buffer_offset_alignment, 256, 256, true},
    {L::max_color_attachments, 4, 4},
    {L::max_color_attachment_bytes_per_sample, 32, 32},
    {L::max_compute_workgroup_storage_size, 16352, 0},
    {L::max_compute_invocations_per_workgroup, 256, 0},
    {L::max_compute_workgroup_size_x, 256, 0},
    {L::max_compute_workgroup_size_y, 256, 0},
    {L::max_compute_workgroup_size_z, 64, 0},
    {L::max_compute_workgroups_per_dimension, 65535, 0},
    {L::max_immediate_size, 0, 0},
};

// The vertex and fragment storage limits follow the policy's bound on every stage: a stage never
// gets more storage than any stage may use.
struct StageRow {
  vesk_gpu::Limit limit;
  vesk_gpu::Limit every_stage;
};
// Each pair names the limit to bound, then the per-stage limit that bounds it.
constexpr StageRow stage_rows[] = {
    {L::max_storage_buffers_in_vertex_stage, L::max_storage_buffers_per_shader_stage},
    {L::max_storage_textures_in_vertex_stage, L::max_storage_textures_per_shader_stage},
    {L::max_storage_buffers_in_fragment_stage, L::max_storage_buffers_per_shader_stage},
    {L::max_storage_textures_in_fragment_stage, L::max_storage_textures_per_shader_stage},
};

// The macro lists expand to one case per field, so a field added to them is covered here without
// an edit. The cast narrows to the field's own type.
void set_limit(vesk_gpu::Limits& limits, vesk_gpu::Limit limit, std::uint64_t value) {
  switch (limit) {
#define VESK_RENDER_LIMIT_SET(name, member, type) \
  case vesk_gpu::Limit::name: limits.name = static_cast<type>(value); break;
    VESK_GPU_LIMITS(VESK_RENDER_LIMIT_SET)
    VESK_GPU_STAGE_LIMITS(VESK_RENDER_LIMIT_SET)
#undef VESK_RENDER_LIMIT_SET
  }
}

}  // namespace

RenderLimits requested_limits(const vesk_gpu::Limits& adapter, const GpuOptions& options) {
  RenderLimits requested{adapter, std::nullopt};
  if (options.limits_policy != LimitsPolicy::adapter) {
    const bool webgl2 = options.limits_policy == LimitsPolicy::webgl2;
    for (const PolicyRow& row : policy_rows) {
      const std::uint64_t policy = webgl2 ? row.webgl2 : row.downlevel;
      const std::uint64_t own = vesk_gpu::limit_value(adapter, row.limit);
      // With the downlevel policy, an adapter offering 8 storage buffers per stage gets min(8, 4)
      // = 4, while an offset alignment of 64 becomes max(64, 256) = 256, because a larger
      // alignment is the weaker demand.
      set_limit(requested.device, row.limit, row.alignment ? std::max(own, policy) : std::min(own, policy));
    }
    // Must run after the loop above, since it reads the bounds already written to
    // requested.device. Under webgl2 the per-stage storage limits are 0 by now, so the vertex and
    // fragment ones become 0 too.
    for (const StageRow& row : stage_rows) {
      set_limit(requested.device, row.limit,
                std::min(vesk_gpu::limit_value(adapter, row.limit),
                         vesk_gpu::limit_value(requested.device, row.every_stage)));
    }
    // Fields not named here stay 0.
    requested.extra = ExtraLimits{.max_non_sampler_bindings = 1000000,
                                  .max_buffers_and_acceleration_structures_per_shader_stage = webgl2 ? 19u : 24u};
  }
  // Applies under every policy, and can only lower the value: with an adapter limit of 16384, a
  // cap of 4096 gives 4096 and a cap of 32768 changes nothing.
  if (options.max_texture_dimension) {
    requested.device.max_texture_dimension_2d =
        std::min(requested.device.max_texture_dimension_2d, *options.max_texture_dimension);
  }
  return requested;
}

std::vector<vesk_gpu::RequiredLimit> required_limits_of(const vesk_gpu::Limits& limits) {
  std::vector<vesk_gpu::RequiredLimit> required;
#define VESK_RENDER_LIMIT_REQUIRE(name, member, type) required.push_back({vesk_gpu::Limit::name, limits.name});
  VESK_GPU_LIMITS(VESK_RENDER_LIMIT_REQUIRE)
  VESK_GPU_STAGE_LIMITS(VESK_RENDER_LIMIT_REQUIRE)
#undef VESK_RENDER_LIMIT_REQUIRE
  return required;
}

std::vector<c::WGPUFeatureName> feature_candidates(const GpuOptions& options) {
  std::vector<c::WGPUFeatureName> candidates = {
      c::WGPUFeatureName::TextureCompressionBC, c::WGPUFeatureName::TextureCompressionETC2,
      c::WGPUFeatureName::TextureCompressionASTC, c::WGPUFeatureName::TimestampQuery,
      c::WGPUFeatureName::IndirectFirstInstance, c::WGPUFeatureName::TransientAttachments};
  if (options.subgroups) candidates.push_back(c::WGPUFeatureName::Subgroups);
  return candidates;
}

std::vector<c::WGPUFeatureName> requested_features(const vesk_gpu::Adapter& adapter, const GpuOptions& options) {
  // Device creation fails in WebGPU when an unsupported feature is required, so only the
  // candidates the adapter has are passed on.
  return adapter.features_of(feature_candidates(options));
}

bool compute_usable(vesk_gpu::Backend backend, const vesk_gpu::Limits& limits) {
  // Takes the requested limits, not the adapter's: the webgl2 policy shows only there, as 0
  // workgroups. OpenGL ES is refused even when its workgroup limit is not 0.
  return backend != vesk_gpu::Backend::gles && limits.max_compute_workgroups_per_dimension != 0;
}

}  // namespace vesk_render
