/*
 * Runs the compute kernel that sorts lights into froxels on a Vulkan device and reads its records
 * back, then checks on the Null device which buffers the scene lights are built with. For each
 * kernel test the fixture builds the clustered lights; assign() fills the kernel's buffers,
 * dispatches one workgroup and returns the raw words, and record_of() cuts one froxel's list of
 * light rows out of them. Lights are placed in world space but boxes in view space, so the test
 * view's shift of 5 along z counts when placing either.
 */
#include "framework/gpu_render/scene_pass/cluster_assign.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/tests/kernel_buffers.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
namespace c = vesk_gpu::c;

// One light row in the kernel's layout: x, y, z and the radius in the first 16 bytes, then 48 zero
// bytes. The padding sets the stride, so without it row 1 would be read out of the middle of
// another row.
struct AssignLight {
  std::array<float, 4> position_range;
  std::array<float, 12> rest{};
};
static_assert(sizeof(AssignLight) == 64);

// The fourth word of dims carries the number of light rows; the first three are the froxel grid.
// slice and screen stay zero here, since the boxes are handed to the kernel ready made.
struct AssignView {
  std::array<float, 16> view;
  std::array<std::uint32_t, 4> dims;
  std::array<float, 4> slice{};
  std::array<float, 4> screen{};
};
static_assert(sizeof(AssignView) == 112);

struct AssignBox {
  std::array<float, 4> lo;
  std::array<float, 4> hi;
};

// Read as a count this is far beyond a record's length, so a record the kernel never wrote can't
// pass for an empty or a short one.
constexpr std::uint32_t assign_sentinel = 0xdeadbeefu;
constexpr std::size_t assign_test_froxels = 64;  // one workgroup's worth of records

// The view 5 units behind the world origin: world (x, y, z) is view (x, y, z - 5).
constexpr std::array<float, 16> assign_test_view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};

class ClusterAssignKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu_ = made->get();
    SceneShaderConfig config;
    config.clustered = true;
    auto built = vesk_gpu::block_on(
        build_scene_lights(device_pipeline_cache(*gpu_), gpu_->device, gpu_->limits.device, config));
    ASSERT_TRUE(built) << to_string(built.error());
    // assign() takes the ClusterAssignment out of the variant with std::get, which throws on the
    // other alternative, so lights_ is filled only once this holds.
    ASSERT_TRUE(built->clustered());
    lights_.emplace(*std::move(built));
  }

  // Runs one workgroup over records prefilled with the sentinel; the records of every froxel of
  // the workgroup come back.
  std::vector<std::uint32_t> assign(const std::array<std::uint32_t, 3>& grid, const std::vector<AssignLight>& lights,
                                    const std::vector<AssignBox>& boxes) {
    const auto& assignment = std::get<ClusterAssignment>(lights_->lights);
    AssignView view{assign_test_view, {grid[0], grid[1], grid[2], static_cast<std::uint32_t>(lights.size())}};
    const auto view_buffer = vesk_render_testing::uniform_of(*gpu_, "cluster-view-test", view);
    const auto rows = vesk_render_testing::storage_of(*gpu_, "cluster-rows-test", lights);
    std::vector<AssignBox> all_boxes = boxes;
    // Boxes the caller leaves out become huge ones starting at the view origin. An invocation that
    // ignored the grid would find lights there and overwrite its sentinel, so the padding makes
    // such a slip visible.
    all_boxes.resize(assign_test_froxels, AssignBox{{0, 0, 0, 0}, {1e9f, 1e9f, 1e9f, 0}});
    const auto box_buffer = vesk_render_testing::storage_of(*gpu_, "cluster-boxes-test", all_boxes);
    const std::vector<std::uint32_t> sentinel(assign_test_froxels * cluster_record_words, assign_sentinel);
    const auto records = vesk_render_testing::storage_of(*gpu_, "cluster-records-test", sentinel);
    const auto group =
        cluster_assign_bind_group(gpu_->device, assignment.layout.handle, view_buffer, rows, box_buffer, records);
    EXPECT_EQ(vesk_render_testing::dispatch_kernel(*gpu_, assignment.pipeline, group, 1), "");
    return vesk_render_testing::read_records<std::uint32_t>(*gpu_, records, sentinel.size());
  }

  // A record is one count word followed by that many row indices. The result is empty both for a
  // count of 0 and for a readback too short to hold the froxel, and it is the lone sentinel when
  // the count can't fit in a record.
  static std::vector<std::uint32_t> record_of(const std::vector<std::uint32_t>& records, std::size_t froxel) {
    const std::size_t base = froxel * cluster_record_words;
    if (records.size() < base + cluster_record_words) return {};
    const std::uint32_t count = records[base];
    if (count >= cluster_record_words) return {assign_sentinel};
    return {records.begin() + base + 1, records.begin() + base + 1 + count};
  }

  const GpuContext* gpu_ = nullptr;
  std::optional<SceneLightBuffers> lights_;
};

// Each light sits at world z 5, which is view z 0, so only x, y and the radius decide. Light 4 is
// 0.5 from froxel 1's face at x = 10 and has radius 0.6, so it counts; light 5 is sqrt(0.5 * 0.5 +
// 0.5 * 0.5) = 0.707 from the edge at (-1, 1), within 0.8 but not within light 6's 0.7.
TEST_F(ClusterAssignKernel, LightsGoToTheFroxelsTheirSphereTouches) {
  if (lights_ == std::nullopt) return;
  // Froxel 0 spans view x in [-1, 1], froxel 1 x in [10, 12]; both y, z in [-1, 1].
  const std::vector<AssignBox> boxes = {{{-1, -1, -1, 0}, {1, 1, 1, 0}}, {{10, -1, -1, 0}, {12, 1, 1, 0}}};
  const std::vector<AssignLight> lights = {
      {{0.0f, 0.0f, 5.0f, 0.0f}},     // 0: radius 0, a decal detail row: never assigned
      {{0.5f, 0.0f, 5.0f, 1e-5f}},    // 1: a tiny sphere centred inside froxel 0
      {{0.5f, 0.0f, 5.0f, 5e-7f}},    // 2: below the radius floor, though centred inside
      {{5.0f, 0.0f, 5.0f, 0.5f}},     // 3: between the froxels
      {{9.5f, 0.0f, 5.0f, 0.6f}},     // 4: reaches froxel 1 across its face
      {{-1.5f, 1.5f, 5.0f, 0.8f}},    // 5: reaches froxel 0's edge (0.707 away)
      {{-1.5f, 1.5f, 5.0f, 0.7f}},    // 6: falls short of the same edge
  };
  const auto records = assign({2, 1, 1}, lights, boxes);
  EXPECT_EQ(record_of(records, 0), (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(record_of(records, 1), (std::vector<std::uint32_t>{4}));
  // Invocations beyond the grid (the rest of the workgroup) leave their records untouched.
  for (std::size_t froxel = 2; froxel < assign_test_froxels; ++froxel) {
    for (std::size_t word = 0; word < cluster_record_words; ++word) {
      ASSERT_EQ(records[froxel * cluster_record_words + word], assign_sentinel) << "froxel " << froxel;
    }
  }
}

// All 100 spheres cover froxel 0, so the record overflows: it must stop at 63 and keep rows 0 to
// 62 in order, with the count word saying 63 rather than 100.
TEST_F(ClusterAssignKernel, ARecordKeepsTheFirstSixtyThreeRows) {
  if (lights_ == std::nullopt) return;
  const std::vector<AssignLight> lights(100, AssignLight{{0.0f, 0.0f, 5.0f, 2.0f}});
  const auto records = assign({1, 1, 1}, lights, {{{-1, -1, -1, 0}, {1, 1, 1, 0}}});
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0], 63u);
  std::vector<std::uint32_t> want(63);
  for (std::uint32_t i = 0; i < 63; ++i) want[i] = i;
  EXPECT_EQ(record_of(records, 0), want);
}

// The Null device is enough here, as only the kind and identity of the buffers are checked and no
// kernel runs.
TEST(SceneLights, TheUniformArrayWithoutClustersAndTheFourBuffersWithThem) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  SceneShaderConfig config;
  auto uniform = vesk_gpu::block_on(build_scene_lights(device_pipeline_cache(gpu), gpu.device, gpu.limits.device, config));
  ASSERT_TRUE(uniform) << to_string(uniform.error());
  ASSERT_FALSE(uniform->clustered());
  EXPECT_TRUE(std::holds_alternative<vesk_gpu::BufferHandle>(scene_light_sources(*uniform).lights));

  config.clustered = true;
  auto clustered =
      vesk_gpu::block_on(build_scene_lights(device_pipeline_cache(gpu), gpu.device, gpu.limits.device, config));
  ASSERT_TRUE(clustered) << to_string(clustered.error());
  ASSERT_TRUE(clustered->clustered());
  const auto& assignment = std::get<ClusterAssignment>(clustered->lights);
  EXPECT_TRUE(assignment.pipeline && assignment.view && assignment.boxes && assignment.records &&
              assignment.bind_group);
  EXPECT_EQ(assignment.light_rows.size(), cluster_light_rows_initial_size);
  EXPECT_EQ(assignment.light_rows.label(), "cluster-light-rows");
  const auto sources = scene_light_sources(*clustered);
  const auto& buffers = std::get<ClusteredLightBuffers>(sources.lights);
  // The sources must name the very buffers the assignment owns; shading from another buffer would
  // read records the kernel never filled.
  EXPECT_EQ(buffers.records.get(), assignment.records.get());
  EXPECT_EQ(buffers.light_rows.get(), assignment.light_rows.buffer().get());
}

}  // namespace
