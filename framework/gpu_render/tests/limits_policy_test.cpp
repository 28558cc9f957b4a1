/*
 * Checks how an adapter's limits and the chosen options become the limits and features asked of a
 * device, and what can be used afterwards. Most tests pass one made-up, oversized adapter through
 * requested_limits, so a smaller value in the result comes from the policy or the texture cap. The
 * results also feed the compute check, while the feature list and the published texture
 * compression are tested from plain values. No GPU device is created, and each test builds its own
 * inputs, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/gpu_options.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// A made-up adapter that offers more than any policy row allows.
vesk_gpu::Limits generous_adapter() {
  vesk_gpu::Limits limits;
// Each listed limit becomes 2 to the power 30, cast to its own type. The assignments after the
// expansions must stay after them, or they would be overwritten: an alignment is a minimum, so a
// huge value there would be a strict demand and not a generous offer.
#define VESK_TEST_LIMIT_BIG(name, member, type) limits.name = static_cast<type>(1u << 30);
  VESK_GPU_LIMITS(VESK_TEST_LIMIT_BIG)
  VESK_GPU_STAGE_LIMITS(VESK_TEST_LIMIT_BIG)
#undef VESK_TEST_LIMIT_BIG
  limits.min_uniform_buffer_offset_alignment = 64;
  limits.min_storage_buffer_offset_alignment = 32;
  limits.max_texture_dimension_1d = 16384;
  limits.max_texture_dimension_2d = 16384;
  limits.max_texture_dimension_3d = 2048;
  return limits;
}

// Everything but the policy keeps its default, so differences between two results come from the
// policy alone.
GpuOptions with_policy(LimitsPolicy policy) {
  GpuOptions options;
  options.limits_policy = policy;
  return options;
}

TEST(LimitsPolicy, PoliciesBoundTheAdaptersLimits) {
  const vesk_gpu::Limits adapter = generous_adapter();
  const RenderLimits own = requested_limits(adapter, with_policy(LimitsPolicy::adapter));
  EXPECT_EQ(own.device.max_bind_groups, adapter.max_bind_groups);
  EXPECT_EQ(own.device.min_uniform_buffer_offset_alignment, 64u);
  // The extra limits are absent under the adapter policy, while downlevel fills them in.
  EXPECT_FALSE(own.extra);

  const RenderLimits downlevel = requested_limits(adapter, with_policy(LimitsPolicy::downlevel));
  // Alignments move the other way from the rest: the adapter's 64 and 32 are raised to 256,
  // because a larger minimum asks less of the device.
  EXPECT_EQ(downlevel.device.min_uniform_buffer_offset_alignment, 256u);
  EXPECT_EQ(downlevel.device.min_storage_buffer_offset_alignment, 256u);
  EXPECT_EQ(downlevel.device.max_storage_buffers_per_shader_stage, 4u);
  // 134217728 bytes are 128 MiB.
  EXPECT_EQ(downlevel.device.max_storage_buffer_binding_size, 134217728u);
  EXPECT_EQ(downlevel.device.max_compute_workgroup_size_z, 64u);
  EXPECT_EQ(downlevel.device.max_vertex_buffer_array_stride, 2048u);
  EXPECT_EQ(downlevel.device.max_texture_dimension_2d, 16384u);  // texture sizes stay the adapter's
  // The optional is dereferenced next, so an empty one has to end the test here.
  ASSERT_TRUE(downlevel.extra);
  EXPECT_EQ(downlevel.extra->max_non_sampler_bindings, 1000000u);
  EXPECT_EQ(downlevel.extra->max_buffers_and_acceleration_structures_per_shader_stage, 24u);
  EXPECT_EQ(downlevel.extra->max_multiview_view_count, 0u);

  const RenderLimits webgl2 = requested_limits(adapter, with_policy(LimitsPolicy::webgl2));
  EXPECT_EQ(webgl2.device.max_storage_buffers_per_shader_stage, 0u);
  EXPECT_EQ(webgl2.device.max_uniform_buffers_per_shader_stage, 11u);
  EXPECT_EQ(webgl2.device.max_vertex_buffer_array_stride, 255u);
  // With zero workgroups per dimension nothing can be dispatched, which fits the compute test
  // below finding this policy unusable.
  EXPECT_EQ(webgl2.device.max_compute_workgroups_per_dimension, 0u);
  EXPECT_EQ(webgl2.extra->max_buffers_and_acceleration_structures_per_shader_stage, 19u);

  // The immediate size and the single stages' storage follow the policy too.
  struct StageCase {
    const char* name;
    // A pointer to member names the limit, so one loop can read the same field from all three
    // results.
    std::uint32_t vesk_gpu::Limits::*limit;
    std::uint32_t adapter, downlevel, webgl2;
  };
  const StageCase stage_cases[] = {
      {"immediate size", &vesk_gpu::Limits::max_immediate_size, 1u << 30, 0, 0},
      {"vertex storage buffers", &vesk_gpu::Limits::max_storage_buffers_in_vertex_stage, 1u << 30, 4, 0},
      {"fragment storage textures", &vesk_gpu::Limits::max_storage_textures_in_fragment_stage, 1u << 30, 4, 0},
  };
  for (const StageCase& c : stage_cases) {
    EXPECT_EQ(own.device.*c.limit, c.adapter) << c.name;
    EXPECT_EQ(downlevel.device.*c.limit, c.downlevel) << c.name;
    EXPECT_EQ(webgl2.device.*c.limit, c.webgl2) << c.name;
  }

  // A policy never raises what the adapter offers.
  vesk_gpu::Limits small = adapter;
  // Two is below the downlevel bound for bind groups, so the adapter's own value has to come
  // through.
  small.max_bind_groups = 2;
  EXPECT_EQ(requested_limits(small, with_policy(LimitsPolicy::downlevel)).device.max_bind_groups, 2u);
}

TEST(LimitsPolicy, OffsetAlignmentsTakeTheLargerValue) {
  // The request is the larger of the adapter's alignment and the policy's 256: 64 becomes 256, 256
  // stays, and 1024 stays because the adapter cannot go finer.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{64, 256}, {256, 256}, {1024, 1024}};
  for (const auto& [adapter_alignment, requested] : cases) {
    vesk_gpu::Limits adapter = generous_adapter();
    adapter.min_uniform_buffer_offset_alignment = adapter_alignment;
    const RenderLimits limits = requested_limits(adapter, with_policy(LimitsPolicy::downlevel));
    EXPECT_EQ(limits.device.min_uniform_buffer_offset_alignment, requested) << adapter_alignment;
  }
}

TEST(LimitsPolicy, TheTextureCapBoundsTwoDimensionalTexturesOnly) {
  for (LimitsPolicy policy : {LimitsPolicy::adapter, LimitsPolicy::downlevel, LimitsPolicy::webgl2}) {
    GpuOptions options = with_policy(policy);
    // The cap is below the adapter's 16384, so the 2D limit drops to 4096 under each policy. The
    // 1D limit starts at the same 16384 and must not move.
    options.max_texture_dimension = 4096;
    const RenderLimits limits = requested_limits(generous_adapter(), options);
    EXPECT_EQ(limits.device.max_texture_dimension_2d, 4096u);
    EXPECT_EQ(limits.device.max_texture_dimension_1d, 16384u);
    EXPECT_EQ(limits.device.max_texture_dimension_3d, 2048u);
  }
  GpuOptions above = with_policy(LimitsPolicy::adapter);
  // A cap above the adapter's limit has no effect: the smaller of 65536 and 16384 is requested.
  above.max_texture_dimension = 65536;
  EXPECT_EQ(requested_limits(generous_adapter(), above).device.max_texture_dimension_2d, 16384u);
}

TEST(LimitsPolicy, ComputeNeedsWorkgroupsAndABackendThatRunsThem) {
  const vesk_gpu::Limits adapter = generous_adapter();
  for (LimitsPolicy policy : {LimitsPolicy::adapter, LimitsPolicy::downlevel}) {
    const auto limits = requested_limits(adapter, with_policy(policy)).device;
    EXPECT_TRUE(compute_usable(vesk_gpu::Backend::vulkan, limits));
    // The limits are the same ones that pass on Vulkan, so the backend alone decides here. The
    // webgl2 check below turns this round: the backend is fine and the limits rule compute out.
    EXPECT_FALSE(compute_usable(vesk_gpu::Backend::gles, limits));
  }
  const auto webgl2 = requested_limits(adapter, with_policy(LimitsPolicy::webgl2)).device;
  EXPECT_FALSE(compute_usable(vesk_gpu::Backend::vulkan, webgl2));
}

TEST(LimitsPolicy, SubgroupsAreAskedForOnlyWhenTheOptionsSaySo) {
  GpuOptions options;
  const auto with = feature_candidates(options);
  // Subgroups are on by default. The vectors are compared whole, so the order of the candidates is
  // held as well.
  EXPECT_EQ(with, (std::vector<c::WGPUFeatureName>{
                      c::WGPUFeatureName::TextureCompressionBC, c::WGPUFeatureName::TextureCompressionETC2,
                      c::WGPUFeatureName::TextureCompressionASTC, c::WGPUFeatureName::TimestampQuery,
                      c::WGPUFeatureName::IndirectFirstInstance, c::WGPUFeatureName::TransientAttachments,
                      c::WGPUFeatureName::Subgroups}));
  options.subgroups = false;
  EXPECT_EQ(feature_candidates(options).size(), with.size() - 1);
}

TEST(DeviceStatus, CompressionNeedsAFormatAndSeventeenSampledTextures) {
  struct Case {
    CompressionFeatures features;
    std::uint32_t sampled;
    TextureCompression published;
  };
  // The first two rows differ by one sampled texture, 16 against 17, and only the second publishes
  // ASTC. The last row shows that plenty of textures publish nothing without a format.
  const Case cases[] = {
      {{.astc = true}, 16, {}},
      {{.astc = true}, 17, {.astc_ldr = true}},
      {{.bc = true, .etc2 = true}, 32, {.bc = true, .etc2 = true}},
      {{}, 32, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texture_compression_of(c.features, c.sampled), c.published);

  DeviceStatus fresh;
  // A status that nobody has filled in yet reports no compression at all.
  EXPECT_EQ(device_status_texture_compression(fresh), TextureCompression{});
}

}  // namespace
