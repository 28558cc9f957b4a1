#include "framework/gpu/limits.h"

#include <gtest/gtest.h>

#include <bit>

#include "framework/gpu/gpu.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;

// WebGPU's guaranteed limits: every adapter offers at least these (at most, for alignments). A
// record read at the wrong offsets fails them.
struct Guaranteed {
  Limit limit;
  std::uint64_t value;
};
constexpr Guaranteed guaranteed_maxima[] = {
    {Limit::max_texture_dimension_1d, 8192},
    {Limit::max_texture_dimension_2d, 8192},
    {Limit::max_texture_dimension_3d, 2048},
    {Limit::max_texture_array_layers, 256},
    {Limit::max_bind_groups, 4},
    {Limit::max_bindings_per_bind_group, 1000},
    {Limit::max_uniform_buffer_binding_size, 65536},
    {Limit::max_storage_buffer_binding_size, 134217728},
    {Limit::max_vertex_buffers, 8},
    {Limit::max_buffer_size, 268435456},
    {Limit::max_vertex_attributes, 16},
    {Limit::max_vertex_buffer_array_stride, 2048},
    {Limit::max_color_attachments, 8},
    {Limit::max_compute_workgroup_storage_size, 16384},
    {Limit::max_compute_invocations_per_workgroup, 256},
    {Limit::max_compute_workgroup_size_x, 256},
    {Limit::max_compute_workgroup_size_y, 256},
    {Limit::max_compute_workgroup_size_z, 64},
    {Limit::max_compute_workgroups_per_dimension, 65535},
};

void expect_guaranteed(const Limits& limits) {
  for (const Guaranteed& g : guaranteed_maxima) {
    EXPECT_GE(limit_value(limits, g.limit), g.value) << "limit " << static_cast<int>(g.limit);
  }
  for (Limit alignment : {Limit::min_uniform_buffer_offset_alignment, Limit::min_storage_buffer_offset_alignment}) {
    const std::uint64_t value = limit_value(limits, alignment);
    EXPECT_TRUE(value > 0 && value <= 256 && std::has_single_bit(value)) << value;
  }
}

TEST(GpuLimits, AdapterAndDeviceOfferWebGpusGuaranteedLimits) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(gpu);
  auto adapter = gpu->adapter.limits();
  ASSERT_TRUE(adapter) << adapter.error();
  expect_guaranteed(*adapter);
  auto device = gpu->device.limits();
  ASSERT_TRUE(device) << device.error();
  expect_guaranteed(*device);
}

// A device asked for the adapter's own storage binding size gets it; one more than the adapter
// offers fails the request with an error value.
TEST(GpuLimits, RequestedLimitsAreGrantedUpToTheAdapters) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(gpu);
  auto offered = gpu->adapter.limits();
  ASSERT_TRUE(offered) << offered.error();
  const std::uint64_t most = offered->max_compute_workgroup_storage_size;

  struct Case {
    std::uint64_t asked;
    bool granted;
  };
  for (const Case& c : {Case{most, true}, Case{most + 1, false}}) {
    SCOPED_TRACE(c.asked);
    auto device = block_on(gpu->adapter.request_device(
        {.label = "limited", .features = {}, .limits = {{Limit::max_compute_workgroup_storage_size, c.asked}}}));
    ASSERT_EQ(device.has_value(), c.granted) << (device ? std::string("granted") : device.error());
    if (!device) continue;
    auto limits = device->limits();
    ASSERT_TRUE(limits) << limits.error();
    EXPECT_EQ(limits->max_compute_workgroup_storage_size, c.asked);
  }
}

// Each limit beyond the first WebGPU set, read from the adapter where the library keeps it: the
// device is granted exactly the adapter's value, and one more is refused by the library naming
// that limit, so a limit read from or written to the wrong field fails here.
TEST(GpuLimits, TheImmediateAndPerStageStorageLimitsAreTheAdapters) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(gpu);
  auto offered = gpu->adapter.limits();
  ASSERT_TRUE(offered) << offered.error();
  struct Case {
    Limit limit;
    const char* library_name;
  };
  const Case cases[] = {
      {Limit::max_immediate_size, "maxImmediateSize"},
      {Limit::max_storage_buffers_in_vertex_stage, "maxStorageBuffersInVertexStage"},
      {Limit::max_storage_textures_in_vertex_stage, "maxStorageTexturesInVertexStage"},
      {Limit::max_storage_buffers_in_fragment_stage, "maxStorageBuffersInFragmentStage"},
      {Limit::max_storage_textures_in_fragment_stage, "maxStorageTexturesInFragmentStage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library_name);
    const std::uint64_t most = limit_value(*offered, c.limit);
    auto granted =
        block_on(gpu->adapter.request_device({.label = "limited", .features = {}, .limits = {{c.limit, most}}}));
    ASSERT_TRUE(granted) << granted.error();
    auto limits = granted->limits();
    ASSERT_TRUE(limits) << limits.error();
    EXPECT_EQ(limit_value(*limits, c.limit), most);

    auto refused =
        block_on(gpu->adapter.request_device({.label = "too much", .features = {}, .limits = {{c.limit, most + 1}}}));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(c.library_name), std::string::npos) << refused.error();
  }
  // A stage never offers more storage than every stage may use.
  EXPECT_LE(offered->max_storage_buffers_in_vertex_stage, offered->max_storage_buffers_per_shader_stage);
  EXPECT_LE(offered->max_storage_textures_in_fragment_stage, offered->max_storage_textures_per_shader_stage);
}

// A query the library refuses is an error value, for the adapter and the device alike.
TEST(GpuLimits, ARefusedQueryIsAnErrorValue) {
  auto real = Library::open(default_library_path());
  VESK_END_TEST_WITHOUT(real);
  ScriptedTable script(*real);
  script.scripted.adapter_get_limits = [](c::WGPUAdapter, c::WGPULimits*) { return c::WGPUStatus::Error; };
  script.scripted.device_get_limits = [](c::WGPUDevice, c::WGPULimits*) { return c::WGPUStatus::Error; };
  auto gpu = connect(script.library(), Backend::null, {.label = "refusing", .features = {}});
  ASSERT_TRUE(gpu) << gpu.error();
  auto adapter = gpu->adapter.limits();
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error(), "gpu: the adapter gave no limits");
  auto device = gpu->device.limits();
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "gpu: the device gave no limits");
}

}  // namespace
