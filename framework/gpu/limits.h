#pragma once
// The adapter's and the device's limits, and the limits a device is asked for. Two lists name
// every limit once, by the C record that carries it (WGPULimits, and the per-stage storage limits
// chained to it); the record, the names of single limits and the conversions come from them.
#include <cstdint>
#include <vector>

#include "framework/gpu/webgpu_c.h"

namespace vesk_gpu {

// X(our name, member of c::WGPULimits, type)
#define VESK_GPU_LIMITS(X) \
  X(max_texture_dimension_1d, maxTextureDimension1D, std::uint32_t) \
  X(max_texture_dimension_2d, maxTextureDimension2D, std::uint32_t) \
  X(max_texture_dimension_3d, maxTextureDimension3D, std::uint32_t) \
  X(max_texture_array_layers, maxTextureArrayLayers, std::uint32_t) \
  X(max_bind_groups, maxBindGroups, std::uint32_t) \
  X(max_bind_groups_plus_vertex_buffers, maxBindGroupsPlusVertexBuffers, std::uint32_t) \
  X(max_bindings_per_bind_group, maxBindingsPerBindGroup, std::uint32_t) \
  X(max_dynamic_uniform_buffers_per_pipeline_layout, maxDynamicUniformBuffersPerPipelineLayout, std::uint32_t) \
  X(max_dynamic_storage_buffers_per_pipeline_layout, maxDynamicStorageBuffersPerPipelineLayout, std::uint32_t) \
  X(max_sampled_textures_per_shader_stage, maxSampledTexturesPerShaderStage, std::uint32_t) \
  X(max_samplers_per_shader_stage, maxSamplersPerShaderStage, std::uint32_t) \
  X(max_storage_buffers_per_shader_stage, maxStorageBuffersPerShaderStage, std::uint32_t) \
  X(max_storage_textures_per_shader_stage, maxStorageTexturesPerShaderStage, std::uint32_t) \
  X(max_uniform_buffers_per_shader_stage, maxUniformBuffersPerShaderStage, std::uint32_t) \
  X(max_uniform_buffer_binding_size, maxUniformBufferBindingSize, std::uint64_t) \
  X(max_storage_buffer_binding_size, maxStorageBufferBindingSize, std::uint64_t) \
  X(min_uniform_buffer_offset_alignment, minUniformBufferOffsetAlignment, std::uint32_t) \
  X(min_storage_buffer_offset_alignment, minStorageBufferOffsetAlignment, std::uint32_t) \
  X(max_vertex_buffers, maxVertexBuffers, std::uint32_t) \
  X(max_buffer_size, maxBufferSize, std::uint64_t) \
  X(max_vertex_attributes, maxVertexAttributes, std::uint32_t) \
  X(max_vertex_buffer_array_stride, maxVertexBufferArrayStride, std::uint32_t) \
  X(max_inter_stage_shader_variables, maxInterStageShaderVariables, std::uint32_t) \
  X(max_color_attachments, maxColorAttachments, std::uint32_t) \
  X(max_color_attachment_bytes_per_sample, maxColorAttachmentBytesPerSample, std::uint32_t) \
  X(max_compute_workgroup_storage_size, maxComputeWorkgroupStorageSize, std::uint32_t) \
  X(max_compute_invocations_per_workgroup, maxComputeInvocationsPerWorkgroup, std::uint32_t) \
  X(max_compute_workgroup_size_x, maxComputeWorkgroupSizeX, std::uint32_t) \
  X(max_compute_workgroup_size_y, maxComputeWorkgroupSizeY, std::uint32_t) \
  X(max_compute_workgroup_size_z, maxComputeWorkgroupSizeZ, std::uint32_t) \
  X(max_compute_workgroups_per_dimension, maxComputeWorkgroupsPerDimension, std::uint32_t) \
  X(max_immediate_size, maxImmediateSize, std::uint32_t)

// X(our name, member of c::WGPUCompatibilityModeLimits, type)
#define VESK_GPU_STAGE_LIMITS(X)                                                        \
  X(max_storage_buffers_in_vertex_stage, maxStorageBuffersInVertexStage, std::uint32_t)     \
  X(max_storage_textures_in_vertex_stage, maxStorageTexturesInVertexStage, std::uint32_t)   \
  X(max_storage_buffers_in_fragment_stage, maxStorageBuffersInFragmentStage, std::uint32_t) \
  X(max_storage_textures_in_fragment_stage, maxStorageTexturesInFragmentStage, std::uint32_t)

struct Limits {
#define VESK_GPU_LIMIT_MEMBER(name, member, type) type name = 0;
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_MEMBER)
  VESK_GPU_STAGE_LIMITS(VESK_GPU_LIMIT_MEMBER)
#undef VESK_GPU_LIMIT_MEMBER
};

enum class Limit {
#define VESK_GPU_LIMIT_NAME(name, member, type) name,
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_NAME)
  VESK_GPU_STAGE_LIMITS(VESK_GPU_LIMIT_NAME)
#undef VESK_GPU_LIMIT_NAME
};

// The C records of one limits query or request, the per-stage record chained to the main one.
// The chain points into the record itself, so it is neither copied nor moved once made.
class RawLimits {
 public:
  RawLimits();
  RawLimits(const RawLimits&) = delete;
  RawLimits& operator=(const RawLimits&) = delete;

  c::WGPULimits& main() { return main_; }
  const c::WGPULimits& main() const { return main_; }
  c::WGPUCompatibilityModeLimits& per_stage() { return per_stage_; }
  const c::WGPUCompatibilityModeLimits& per_stage() const { return per_stage_; }

 private:
  c::WGPULimits main_{};
  c::WGPUCompatibilityModeLimits per_stage_{};
};

// One limit a device is asked for; limits not asked for keep WebGPU's defaults.
struct RequiredLimit {
  Limit limit;
  std::uint64_t value = 0;
};

Limits limits_of(const RawLimits& raw);
// Every limit undefined but the required ones, written into `raw`.
void require_limits(const std::vector<RequiredLimit>& required, RawLimits& raw);
// The value of one limit in a record.
std::uint64_t limit_value(const Limits& limits, Limit limit);

}  // namespace vesk_gpu
