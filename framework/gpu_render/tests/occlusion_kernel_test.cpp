// The culling kernels on lavapipe, over candidates built by the CPU set-up: which opaque
// candidates each phase draws, and the order the ranking gives the sorted sets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/camera/frame_camera.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// The kernels' buffers, each at least large enough to bind.
vesk_gpu::BufferHandle kernel_buffer(const GpuContext& gpu, c::WGPUFlags usage, std::span<const std::byte> bytes,
                                     std::uint64_t size = 4096) {
  auto buffer = gpu.device.create_buffer(
      {"occlusion-kernel", usage | c::buffer_usage::CopyDst | c::buffer_usage::CopySrc, std::max(size, bytes.size())});
  EXPECT_TRUE(buffer) << buffer.error();
  if (!buffer) return {};
  if (!bytes.empty()) gpu.device.write_buffer(*buffer, 0, bytes);
  return *buffer;
}

std::vector<std::byte> kernel_read(const GpuContext& gpu, const vesk_gpu::BufferHandle& buffer, std::uint64_t size) {
  auto pending = gpu_readback_buffer(gpu, buffer, 4096, size);
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::vector<std::byte>{};
}

template <class T>
T kernel_at(const std::vector<std::byte>& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

CandidateRecord kernel_candidate(std::array<float, 3> centre, float radius, std::uint32_t slot, std::uint32_t batch,
                                 bool outline = false) {
  return CandidateRecord{.has_outline = outline ? 1u : 0u, .outline_batch = outline ? 1u : 0u, .centre = centre,
                         .radius = radius, .slot = slot, .batch = batch};
}

// Camera at z = 5 looking down -z. Opaque: A (origin, r 0.5), B straddling the camera plane, C of
// radius 0 (an empty screen rectangle), D (outlined), E outside the frustum. Transmissive (set 0)
// far then near; translucent (set 1) far, near, far at the same depth.
struct OcclusionKernel : ::testing::Test {
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    table.batches = {BatchRow{.mesh = 1, .count = 5, .kind = 0}, BatchRow{.mesh = 1, .first_row = 5, .count = 1, .kind = 1},
                     BatchRow{.mesh = 2, .kind = 2}, BatchRow{.mesh = 3, .kind = 3}};
    table.opaque = {kernel_candidate({0, 0, 0}, 0.5f, 0, 0), kernel_candidate({0, 0, 5}, 1.0f, 1, 0),
                    kernel_candidate({0, 0, 0}, 0.0f, 2, 0), kernel_candidate({0.3f, 0, 0}, 0.2f, 3, 0, true),
                    kernel_candidate({100, 0, 0}, 1.0f, 4, 0)};
    table.sets[0].keys = {gpu_table::PipelineKey::of(0, 0, 1)};
    table.sets[0].candidates = {kernel_candidate({0, 0, -1}, 0.2f, 5, 2), kernel_candidate({0, 0, 1}, 0.2f, 6, 2)};
    table.sets[1].keys = {gpu_table::PipelineKey::of(0, 0, 2)};
    table.sets[1].candidates = {kernel_candidate({0, 0, -1}, 0.2f, 7, 3), kernel_candidate({0, 0, 1}, 0.2f, 8, 3),
                                kernel_candidate({0.5f, 0, -1}, 0.2f, 9, 3)};
    for (std::uint32_t s = 0; s < 10; ++s) {
      table.rows.push_back(GpuInstance{.table_row = 100 + s});
      table.previous_models.push_back(vesk_math::Mat4::identity());
    }
    camera.eye = {0, 0, 5};
    camera.target = {0, 0, 0};
    camera.aspect = 1.0f;
    camera.far = 100.0f;
  }

  struct Outcome {
    std::vector<std::byte> args[2];
    std::vector<std::byte> candidates;
    std::vector<std::byte> rows;
    std::uint32_t instances(std::size_t phase, std::size_t record) const {
      return kernel_at<std::uint32_t>(args[phase], record * 20 + 4);
    }
    std::uint32_t drawn(std::size_t candidate) const { return kernel_at<std::uint32_t>(candidates, candidate * 48 + 28); }
    std::uint32_t row(std::size_t index) const { return kernel_at<std::uint32_t>(rows, index * 64 + 60); }
  };

  // Phase 1, the ranking, then phase 2; `valid` says which phases trust the all-near pyramid.
  Outcome run(std::array<bool, 2> valid) {
    const std::vector<CullBatchMesh> meshes(4, CullBatchMesh{.location = MeshLocation{.index_count = 36}});
    OcclusionInputs in{.table = &table, .meshes = meshes, .enabled = true, .first_instance = true};
    in.camera.view_proj = camera::camera_view_proj(camera);
    in.camera.previous_view_proj = in.camera.view_proj;
    in.camera.planes = vesk_math::frustum_planes(in.camera.view_proj);
    in.camera.eye = camera.eye;
    in.camera.forward = view_cull_forward(camera.eye, camera.target);
    in.pyramid = {.exists = true, .kept = true, .history_recorded = true, .mips = 1, .width = 1, .height = 1};
    OcclusionSetup setup = build_occlusion_setup(in);
    // Only the phase flags differ from what the set-up wrote.
    for (std::size_t phase = 0; phase < 2; ++phase) {
      const std::uint32_t flag = valid[phase] ? 1 : 0;
      std::memcpy(setup.blocks[phase].data() + 168, &flag, 4);
    }
    // Nearest and farthest depth 0 everywhere: whatever lies in front of the camera is behind it.
    const std::array<float, 2> near_texel{0.0f, 0.0f};
    const auto pyramid = vesk_render_testing::filled_texture(*gpu, c::WGPUTextureFormat::RG32Float, 1, 1, 1, 8,
                                                             std::as_bytes(std::span(near_texel)));
    return dispatch(setup, vesk_gpu::create_view(pyramid));
  }

  // Phase 1, the ranking, then phase 2 over `setup` and the pyramid view.
  Outcome dispatch(const OcclusionSetup& setup, const vesk_gpu::TextureViewHandle& pyramid) {
    const vesk_gpu::Device& device = gpu->device;
    device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    auto source = preprocess_shader(occlusion_cull_shader_source(), ShaderDefs());
    EXPECT_TRUE(source);
    auto module = device.create_shader_module({"occlusion-cull", *source});
    const BindLayout layout = create_bind_layout(device, {"occlusion-cull", occlusion_cull_layout_entries()});
    const vesk_gpu::BindGroupLayoutHandle groups[] = {layout.handle};
    const auto pipeline_layout = create_pipeline_layout_for(device, "occlusion-cull", groups);
    const auto cull = device.create_compute_pipeline({"cull", module, "cull_main", pipeline_layout});
    const auto rank = device.create_compute_pipeline({"rank", module, "rank_main", pipeline_layout});
    const auto storage = c::buffer_usage::Storage;
    const auto candidates = kernel_buffer(*gpu, storage, setup.candidates);
    const auto rows = kernel_buffer(*gpu, storage, row_bytes(std::span(table.rows)));
    const auto prev = kernel_buffer(*gpu, storage, row_bytes(std::span(table.previous_models)));
    const auto skinned = kernel_buffer(*gpu, storage, {});
    std::array<vesk_gpu::BufferHandle, 2> args, out_rows;
    std::array<vesk_gpu::BindGroupHandle, 2> group;
    for (std::size_t phase = 0; phase < 2; ++phase) {
      args[phase] = kernel_buffer(*gpu, storage, std::as_bytes(std::span(setup.args)));
      out_rows[phase] = kernel_buffer(*gpu, storage, {});
      const auto uniform = kernel_buffer(*gpu, c::buffer_usage::Uniform, setup.blocks[phase], 288);
      const vesk_gpu::BindEntry entries[] = {
          {0, vesk_gpu::BufferRange{uniform}}, {1, vesk_gpu::BufferRange{candidates}},
          {2, vesk_gpu::BufferRange{args[phase]}}, {3, vesk_gpu::BufferRange{rows}},
          {4, vesk_gpu::BufferRange{prev}}, {5, vesk_gpu::BufferRange{out_rows[phase]}},
          {6, vesk_gpu::BufferRange{kernel_buffer(*gpu, storage, {})}}, {7, pyramid},
          {8, vesk_gpu::BufferRange{skinned}}, {9, vesk_gpu::BufferRange{kernel_buffer(*gpu, storage, {})}}};
      group[phase] = create_bind_group_from_entries(device, "occlusion-cull", layout.handle, entries);
    }
    auto encoder = device.create_command_encoder("occlusion-kernel");
    const std::uint32_t workgroups = occlusion_cull_workgroups(setup.candidate_count);
    const std::pair<const vesk_gpu::ComputePipelineHandle*, std::size_t> steps[] = {{&cull, 0}, {&rank, 0}, {&cull, 1}};
    for (const auto& [pipeline, phase] : steps) {
      vesk_gpu::ComputePass pass = encoder.begin_compute_pass("occlusion-cull");
      pass.set_pipeline(*pipeline);
      pass.set_bind_group(0, group[phase]);
      pass.dispatch(workgroups);
    }
    device.submit_one(encoder.finish("occlusion-kernel"));
    auto popped = vesk_gpu::block_on(device.pop_error_scope());
    EXPECT_TRUE(popped && !*popped) << (popped && *popped ? (*popped)->message : "");
    Outcome out;
    for (std::size_t phase = 0; phase < 2; ++phase) out.args[phase] = kernel_read(*gpu, args[phase], 9 * 20);
    out.candidates = kernel_read(*gpu, candidates, setup.candidates.size());
    out.rows = kernel_read(*gpu, out_rows[0], 11 * 64);
    return out;
  }

  std::shared_ptr<GpuContext> gpu;
  GpuDrawTable table;
  camera::FrameCamera camera;
};

TEST_F(OcclusionKernel, ATrustedPyramidHidesOnlyWhatItCanJudgeAndPhaseTwoTestsOnlyTheRest) {
  // Phase 1 trusts the pyramid, phase 2 does not.
  const Outcome out = run({true, false});
  EXPECT_EQ(out.drawn(0), 0u) << "A lies behind the pyramid's depth";
  EXPECT_EQ(out.drawn(1), 1u) << "a sphere straddling the camera plane is never occluded";
  EXPECT_EQ(out.drawn(2), 1u) << "an empty screen rectangle is never occluded";
  EXPECT_EQ(out.drawn(3), 0u);
  EXPECT_EQ(out.drawn(4), 0u) << "outside the frustum";
  EXPECT_EQ(out.instances(0, 0), 2u);
  EXPECT_EQ(out.instances(0, 1), 0u);
  // Phase 2 takes up A and D only (and D's outline), never B and C again, never E.
  EXPECT_EQ(out.instances(1, 0), 2u);
  EXPECT_EQ(out.instances(1, 1), 1u);
}

TEST_F(OcclusionKernel, WithoutAValidPyramidPhaseOneOccludesNothingAndAnOutlineCountsInBothBatches) {
  const Outcome out = run({false, false});
  EXPECT_EQ(out.instances(0, 0), 4u) << "A, B, C and D; E is outside";
  EXPECT_EQ(out.instances(0, 1), 1u) << "D in its outline batch too";
  EXPECT_EQ(out.instances(1, 0), 0u) << "phase 2 finds nothing phase 1 left";
  EXPECT_EQ(out.instances(1, 1), 0u);
}

TEST_F(OcclusionKernel, TheSortedSetsRankFrontToBackAndBackToFrontKeepingListOrderOnTies) {
  const Outcome out = run({true, true});
  // The opaque batches take rows 0..5; set 0's rows start at 6, set 1's at 8.
  struct Expect {
    const char* what;
    std::size_t row;
    std::uint32_t table_row;
  };
  const Expect rows[] = {
      {"set 0 nearest first", 6, 106}, {"set 0 then the far one", 7, 105},
      {"set 1 farthest first", 8, 107}, {"set 1 the equal far one keeps its later place", 9, 109},
      {"set 1 nearest last", 10, 108},
  };
  for (const Expect& e : rows) EXPECT_EQ(out.row(e.row), e.table_row) << e.what;
  // Each rank's record (P = 1): the mesh's indices, one instance, the rank's row as first instance.
  for (std::uint32_t draw = 4; draw < 9; ++draw) {
    EXPECT_EQ(kernel_at<std::uint32_t>(out.args[0], draw * 20), 36u) << draw;
    EXPECT_EQ(out.instances(0, draw), 1u) << draw;
    EXPECT_EQ(kernel_at<std::uint32_t>(out.args[0], draw * 20 + 16), draw + 2) << draw;
  }
}

// A 9 x 1 pyramid: level 1 is 4 texels wide, its texel j covering level-0 pixels [2j, 2j + 2)
// and the last the odd rest. A rect over pixels 0.3 to 2.2 picks level 1 and must read texels 0
// and 1; scaled by the level's own width (4 / 9) its end maps into texel 0 and the background
// under texel 1 would go unseen.
TEST_F(OcclusionKernel, ARectIsMappedOntoTheTexelsThatCoverItOnAnOddSizedPyramid) {
  namespace c = vesk_gpu::c;
  const auto pyramid = gpu->device.create_texture({.label = "odd-pyramid",
                                                   .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                                   .width = 9,
                                                   .height = 1,
                                                   .format = c::WGPUTextureFormat::RG32Float,
                                                   .mip_level_count = 4});
  // Level 1: texel 0 is an occluder at depth 0, the others background at 1.
  const std::uint32_t widths[] = {9, 4, 2, 1};
  for (std::uint32_t level = 0; level < 4; ++level) {
    std::vector<float> texels(widths[level] * 2, 1.0f);
    if (level == 1) texels[0] = texels[1] = 0.0f;
    gpu->device.write_texture_at(pyramid, level, 0, 0, 0, std::as_bytes(std::span(texels)), widths[level] * 8, 1,
                                 widths[level], 1);
  }
  // With an identity view-projection, ndc x = world x: pixels 0.3 and 2.2 of 9 are x = -0.933 and
  // -0.511; the sphere lies at depth 0.29 to 0.71, behind the occluder.
  table = {};
  table.batches = {BatchRow{.mesh = 1, .count = 1, .kind = 0}};
  table.opaque = {kernel_candidate({-0.7222f, 0.0f, 0.5f}, 0.2111f, 0, 0)};
  table.rows.push_back(GpuInstance{});
  table.previous_models.push_back(vesk_math::Mat4::identity());
  const std::vector<CullBatchMesh> meshes(1, CullBatchMesh{.location = MeshLocation{.index_count = 36}});
  OcclusionInputs in{.table = &table, .meshes = meshes, .enabled = true, .first_instance = true};
  in.camera.planes = vesk_math::frustum_planes(in.camera.view_proj);
  in.camera.forward = {0.0f, 0.0f, 1.0f};
  in.pyramid = {.exists = true, .kept = true, .history_recorded = true, .mips = 4, .width = 9, .height = 1};
  const Outcome out = dispatch(build_occlusion_setup(in), vesk_gpu::create_view(pyramid));
  EXPECT_EQ(out.drawn(0), 1u) << "texel 1's background shows the sphere";
  EXPECT_EQ(out.instances(0, 0), 1u);
}

}  // namespace
