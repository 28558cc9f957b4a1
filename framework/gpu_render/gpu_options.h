#pragma once
// What a presenter asks of its GPU connection, and the limits and features its device is asked
// for under those options.
//
// The requested record governs. Dawn, like WebGPU, raises a limit asked for below the default up
// to the default (policies 1 and 2 ask for 0 storage buffers per stage, or a small 2D texture
// cap), so the device's own limits can be more generous than the policy. Every user of the
// context reads `RenderLimits` (GpuContext::limits), never the device's limits.
//
// Limits with no Dawn counterpart. Some rows of the policy table (non-sampler bindings, buffers
// and acceleration structures per stage, binding-array counts, task, mesh, acceleration-structure,
// multiview and ray limits) have no field in Dawn's limits record. They
// are kept in `ExtraLimits` so that the policy is whole; Dawn is handed only the fields it has.
// Dawn reports no adapter value for them either, so under policy 0 they are absent.
//
// Features. The WebGPU features keep their names. Of the three native features only subgroups has
// a Dawn counterpart; adapter-specific format capabilities and multiview read as absent.
// Dawn has no downlevel capabilities: compute counts as present on Vulkan (and the Null backend)
// and absent on OpenGL ES; policy 2 makes it absent anywhere.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

enum class LimitsPolicy : std::uint8_t { adapter = 0, downlevel = 1, webgl2 = 2 };

struct GpuOptions {
  std::optional<std::uint32_t> max_texture_dimension;  // a cap on 2D textures only
  vesk_gpu::c::WGPUPowerPreference power_preference = vesk_gpu::c::WGPUPowerPreference::HighPerformance;
  // The backends an adapter may come from, tried in this order; empty: whichever the library
  // prefers. The default is VESK_GPU_BACKENDS when set, else empty.
  std::vector<vesk_gpu::Backend> backends = default_backends();
  bool force_fallback_adapter = false;
  bool subgroups = true;
  LimitsPolicy limits_policy = LimitsPolicy::adapter;

  static std::vector<vesk_gpu::Backend> default_backends();
};

// The policy rows Dawn has no field for.
struct ExtraLimits {
  std::uint32_t max_non_sampler_bindings = 0;
  std::uint32_t max_buffers_and_acceleration_structures_per_shader_stage = 0;
  std::uint32_t max_binding_array_elements_per_shader_stage = 0;
  std::uint32_t max_binding_array_sampler_elements_per_shader_stage = 0;
  std::uint32_t max_task_workgroup_total_count = 0;
  std::uint32_t max_task_workgroups_per_dimension = 0;
  std::uint32_t max_mesh_multiview_view_count = 0;
  std::uint32_t max_mesh_output_layers = 0;
  std::uint32_t max_blas_primitive_count = 0;
  std::uint32_t max_blas_geometry_count = 0;
  std::uint32_t max_tlas_instance_count = 0;
  std::uint32_t max_acceleration_structures_per_shader_stage = 0;
  std::uint32_t max_multiview_view_count = 0;
  std::uint32_t max_ray_recursion_depth = 0;
  bool operator==(const ExtraLimits&) const = default;
};

// The limits a device was requested with.
struct RenderLimits {
  vesk_gpu::Limits device;           // what Dawn is asked for
  std::optional<ExtraLimits> extra;  // absent under policy 0
};

// The adapter's limits bounded by the policy: the smaller value for a maximum, the larger for the
// two offset alignments; texture sizes stay the adapter's, and the cap bounds the 2D size only.
RenderLimits requested_limits(const vesk_gpu::Limits& adapter, const GpuOptions& options);
// Dawn's record of the requested limits, every field set.
std::vector<vesk_gpu::RequiredLimit> required_limits_of(const vesk_gpu::Limits& limits);

// The adapter's features among those a presenter asks for: texture-compression-bc, -etc2,
// -astc, timestamp-query, indirect-first-instance, and subgroups when `options.subgroups`.
std::vector<vesk_gpu::c::WGPUFeatureName> feature_candidates(const GpuOptions& options);
std::vector<vesk_gpu::c::WGPUFeatureName> requested_features(const vesk_gpu::Adapter& adapter,
                                                             const GpuOptions& options);

// Whether compute work is usable on a device of `backend` requested with `limits` (policy 2 asks
// for 0 workgroups per dimension, so it is never usable there).
bool compute_usable(vesk_gpu::Backend backend, const vesk_gpu::Limits& limits);

}  // namespace vesk_render
