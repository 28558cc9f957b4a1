// A view's groups and one mesh's instance draw, as call sequences on the recording sink.
#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/scene_pass/scene_draw_instances.h"
#include "framework/gpu_render/tests/draw_sink_fake.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;
using vesk_gpu::Backend;

// Real objects on the Null backend, for their identities.
struct DrawInstancesRig {
  vesk_gpu::BufferHandle rows, frame;
  vesk_gpu::BindGroupHandle albedo, lights, environment;

  explicit DrawInstancesRig(const GpuContext& gpu) {
    const auto& device = gpu.device;
    // The 800 bytes are also the size instance_rows() reports, which is the limit the death test
    // runs past.
    rows = *device.create_buffer({"scene-instances", c::buffer_usage::Vertex | c::buffer_usage::CopyDst, 800});
    frame = *device.create_buffer({"scene-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 4096});
    const auto layout = device.create_bind_group_layout(
        {"view-groups", {{.binding = 0, .visibility = c::shader_stage::Vertex, .kind = vesk_gpu::BindingKind::uniform_buffer}}});
    // The three groups share one layout and one buffer but cover different 256-byte slices. They
    // are separate objects, so a recorded call shows which one was bound. Offsets in steps of 256
    // meet WebGPU's default alignment for uniform buffers.
    albedo = device.create_bind_group({"albedo", layout, {{0, frame, 0, 256}}});
    lights = device.create_bind_group({"lights", layout, {{0, frame, 256, 256}}});
    environment = device.create_bind_group({"environment", layout, {{0, frame, 512, 256}}});
  }
  // Points into the rig, so the result must not outlive it.
  InstanceRows instance_rows() const { return {&rows, 800}; }
};

TEST(SceneDrawInstances, RowsGoThroughTheSlotOneOffsetAndTheBaseVertexFollowsTheUpload) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  const DrawInstancesRig rig(gpu);
  struct Case {
    const char* what;
    bool skinned;
    bool rebased;
    std::uint32_t first, count;
    std::uint64_t offset, size;
    std::int32_t base_vertex;
  };
  // A static row takes 64 bytes and a skinned one 80. Starting at static row 2 with 3 rows gives
  // offset 128 and size 192; skinned row 1 with 2 rows gives 80 and 160. The last case fills the
  // buffer exactly, 10 * 80 = 800. The base vertex 40 is passed on only for local indices; rebased
  // ones already contain it, and adding it again would read the wrong vertices.
  const Case cases[] = {
      {"static, rebased", false, true, 2, 3, 128, 192, 0},
      {"static, local indices", false, false, 2, 3, 128, 192, 40},
      {"skinned, rebased", true, true, 1, 2, 80, 160, 0},
      {"skinned, local indices", true, false, 0, 10, 0, 800, 40},
  };
  for (const Case& test : cases) {
    RecordingSink sink;
    const MeshLocation location{.base_vertex = 40,
                                .vertex_count = 24,
                                .first_index = 300,
                                .index_count = 36,
                                .index_u32 = false,
                                .indices_rebased = test.rebased};
    draw_mesh_instances(sink, rig.instance_rows(), location, test.first, test.count, test.skinned);
    // The first row is expressed by the buffer offset, so the instance range starts at 0 whatever
    // the first row is. The index range is a begin and an end: 300 + 36 = 336.
    const std::vector<SinkCall> want = {
        {.kind = SinkCall::set_vertex_buffer, .object = rig.rows.get(), .index = 1, .offset = test.offset, .size = test.size},
        {.kind = SinkCall::draw_indexed, .indices = {300, 336}, .base_vertex = test.base_vertex, .instances = {0, test.count}},
    };
    EXPECT_EQ(sink.calls, want) << test.what;
  }
  RecordingSink empty;
  // With a count of zero not even the vertex buffer is bound.
  draw_mesh_instances(empty, rig.instance_rows(), {}, 4, 0, false);
  EXPECT_TRUE(empty.calls.empty());
}

TEST(SceneDrawInstances, ViewGroupsBindTheViewsSlotLightsAndEnvironment) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  const DrawInstancesRig rig(gpu);
  const ViewGroups groups{&rig.albedo, &rig.lights, &rig.environment};
  // A multiple of 256 (7 * 256), as dynamic uniform offsets need by default.
  constexpr std::uint32_t stride = 1792;
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint32_t want;
  };
  // The main view has the first slot, so camera layer n sits at (n + 1) * stride. Layer 2 gives 3
  // * 1792 = 5376.
  for (const Case& test : {Case{"main view", main_view_offset, 0}, Case{"camera layer 0", layer_view_offset(0, stride), stride},
                           Case{"camera layer 2", layer_view_offset(2, stride), 3 * stride}}) {
    RecordingSink sink;
    bind_view_groups(sink, groups, test.offset);
    // Only group 0 takes a dynamic offset. Group 1 is not touched here, so whoever draws has to
    // bind it separately.
    const std::vector<SinkCall> want = {
        {.kind = SinkCall::set_bind_group, .object = rig.albedo.get(), .index = 0, .offsets = {test.want}},
        {.kind = SinkCall::set_bind_group, .object = rig.lights.get(), .index = 2},
        {.kind = SinkCall::set_bind_group, .object = rig.environment.get(), .index = 3},
    };
    EXPECT_EQ(sink.calls, want) << test.what;
  }
}

// Each EXPECT_DEATH runs its statement in a child process, so the sink in this process stays
// unchanged.
TEST(SceneDrawInstancesDeathTest, AMissingAlbedoGroupOrARowSliceOffTheBufferStops) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  const DrawInstancesRig rig(gpu);
  RecordingSink sink;
  // An empty handle and, below, a null pointer to a handle both have to stop with the same
  // message.
  const vesk_gpu::BindGroupHandle none;
  EXPECT_DEATH(bind_view_groups(sink, {&none, &rig.lights, &rig.environment}, 0),
               "ScenePass::bind_albedo runs at presenter creation");
  EXPECT_DEATH(bind_view_groups(sink, {nullptr, &rig.lights, &rig.environment}, 0),
               "ScenePass::bind_albedo runs at presenter creation");
  // 800 bytes hold ten skinned rows or twelve static ones.
  EXPECT_DEATH(draw_mesh_instances(sink, rig.instance_rows(), {}, 9, 2, true), "lie beyond the 800-byte instance buffer");
  // Rows 12 to 13 would end at 13 * 64 = 832 bytes. The pattern is a regular expression, hence the
  // escaped bracket and parenthesis.
  EXPECT_DEATH(draw_mesh_instances(sink, rig.instance_rows(), {}, 12, 1, false), "instance rows \\[12, 13\\)");
}

}  // namespace
