#pragma once
// The adapter's and the device's limits, and the limits a device is asked for. One list names
// every limit once; the record, the names of single limits and the conversions come from it.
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
  X(max_compute_workgroups_per_dimension, maxComputeWorkgroupsPerDimension, std::uint32_t)

struct Limits {
#define VESK_GPU_LIMIT_MEMBER(name, member, type) type name = 0;
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_MEMBER)
#undef VESK_GPU_LIMIT_MEMBER
};

enum class Limit {
#define VESK_GPU_LIMIT_NAME(name, member, type) name,
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_NAME)
#undef VESK_GPU_LIMIT_NAME
};

// One limit a device is asked for; limits not asked for keep WebGPU's defaults.
struct RequiredLimit {
  Limit limit;
  std::uint64_t value = 0;
};

Limits limits_of(const c::WGPULimits& raw);
// Every limit undefined but the required ones.
c::WGPULimits required_limits(const std::vector<RequiredLimit>& required);
// The value of one limit in a record.
std::uint64_t limit_value(const Limits& limits, Limit limit);

}  // namespace vesk_gpu
