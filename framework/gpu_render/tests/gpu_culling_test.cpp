/*
 * Runs the culling compute kernels on a Vulkan device and checks the draw arguments, compacted
 * rows and candidate marks read back from the GPU. The occlusion tests build a frame's buffers
 * with frame(), dispatch with run() and then read results, in that order, since run() binds what
 * frame() made and takes its group count from it. Both phases share the candidate buffer, which
 * carries what phase 1 drew into phase 2, while arguments and output rows are separate for each
 * phase. The shadow test builds its own buffers and borrows only the device and the built
 * pipelines. Two plain tests at the end cover availability, view stride and the order key without
 * a device.
 */
#include "framework/gpu_render/gpu_culling/culling_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/shadow_culling/shadow_cull.h"
#include "framework/gpu_render/tests/kernel_buffers.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::read_records;
using vesk_render_testing::shared_context;
using vesk_render_testing::storage_of;
namespace c = vesk_gpu::c;

using CullPlane = std::array<float, 4>;
using CullPlanes = std::array<CullPlane, 6>;

// CPU copy of the occlusion kernels' uniform block. Each member fills whole 16-byte units, so the
// C++ layout has no padding: 64 + 96 + 4 * 16 + 2 * 32 = 288 bytes. In params come the candidate
// count, the phase (1 or 2) and whether the pyramid may be used. Keep the member order, because
// the size check below cannot notice two swapped members.
struct CullBlock {
  std::array<float, 16> view_proj{};
  CullPlanes planes{};
  std::array<std::uint32_t, 4> params{};
  std::array<float, 4> size{};
  std::array<float, 4> eye{};
  std::array<float, 4> forward{};
  std::array<std::uint32_t, 8> sorted{};
  std::array<std::uint32_t, 8> sorted_rows{};
};
static_assert(sizeof(CullBlock) == cull_uniform_size);

// The sphere is centre and radius. ids holds the batch, the row in the source table, the batch's
// first output row, and a word the kernel writes: 1 for drawn in phase 1, or a depth key for
// sorted entries. more holds the outline batch plus one (0 for none), the flags, and the outline's
// first output row.
struct CullCandidate {
  std::array<float, 4> sphere;
  std::array<std::uint32_t, 4> ids;
  std::array<std::uint32_t, 4> more{};
};
static_assert(sizeof(CullCandidate) == cull_candidate_size);

// Five words in the order an indexed indirect draw reads them. Tests start with instance_count at
// 0 and the kernel counts survivors into it, so CullDrawArgs{36} is a 36-index mesh with nothing
// visible yet.
struct CullDrawArgs {
  std::uint32_t index_count = 0;
  std::uint32_t instance_count = 0;
  std::uint32_t first_index = 0;
  std::int32_t base_vertex = 0;
  std::uint32_t first_instance = 0;
  bool operator==(const CullDrawArgs&) const = default;
};
static_assert(sizeof(CullDrawArgs) == indirect_draw_size);

using CullRow = std::array<std::uint32_t, 16>;
using CullSkinnedRow = std::array<std::uint32_t, 20>;

// Rows told apart by their first word; one word a quiet NaN with payload, which must arrive as it
// was (rows are copied as words).
CullRow cull_test_row(std::uint32_t tag) {
  CullRow row{};
  // Row 3 starts 300, 301, 302. Tables use tags 0 to 7 for current rows and 1000 to 1007 for
  // previous ones, so a row taken from the wrong table or index never compares equal. Even row 0
  // differs from an unwritten, all-zero row through its second word.
  for (std::uint32_t w = 0; w < row.size(); ++w) row[w] = tag * 100 + w;
  row[7] = 0x7fc00001u;
  return row;
}
CullSkinnedRow cull_test_skinned_row(std::uint32_t tag) {
  CullSkinnedRow row{};
  // The offset of 50000 keeps skinned rows apart from both plain tables: skinned row 5 starts at
  // 50500, plain row 5 at 500.
  for (std::uint32_t w = 0; w < row.size(); ++w) row[w] = 50000 + tag * 100 + w;
  return row;
}

// A camera at the origin looking down -z with a 90 degree field of view, depth 0 at the near
// plane (0.1) and 1 at the far plane (100), and its six inward frustum planes.
CullBlock cull_test_camera() {
  constexpr float near = 0.1f, far = 100.0f;
  CullBlock block;
  // Stored column by column, so clip w is -z. At z = -0.1 the depth comes to (0.1001 - 0.1001) /
  // 0.1 = 0, and at z = -100 to (100.1001 - 0.1001) / 100 = 1.
  block.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, far / (near - far), -1, 0, 0, near * far / (near - far), 0};
  // The side planes lean 45 degrees. Scaling by 1/sqrt(2) gives them unit normals, so that a
  // plane's dot product with a centre is a true distance that can be held against the sphere's
  // radius.
  const float s = 1.0f / std::sqrt(2.0f);
  block.planes = {CullPlane{s, 0, -s, 0}, CullPlane{-s, 0, -s, 0}, CullPlane{0, s, -s, 0},
                  CullPlane{0, -s, -s, 0}, CullPlane{0, 0, -1, -near}, CullPlane{0, 0, 1, far}};
  block.size = {1, 1, 0, 0};
  block.eye = {0, 0, 0, 1};
  block.forward = {0, 0, -1, 0};
  return block;
}

// The camera block with its counts filled in. The sorted ranges stay zero, which leaves them
// empty; a test that uses sorted sets fills them in afterwards.
CullBlock cull_test_phase(std::uint32_t candidates, std::uint32_t phase, bool pyramid_valid) {
  CullBlock block = cull_test_camera();
  block.params = {candidates, phase, pyramid_valid ? 1u : 0u, 1};
  return block;
}

// Bit 0 marks a skinned candidate, whose row comes from the skinned table and goes to the skinned
// output. The bits above it hold the kind: 0 opaque, 1 transmissive, 2 translucent.
constexpr std::uint32_t opaque_flags = 0;
constexpr std::uint32_t skinned_flag = 1;
constexpr std::uint32_t transmissive_flags = 1u << 1;
constexpr std::uint32_t translucent_flags = 2u << 1;

// Buffers of one frame: the candidates and tables shared by both phases, per phase the
// arguments and the compacted rows; a 1 x 1 pyramid whose farthest depth is `pyramid_far`.
class OcclusionCullKernel : public ::testing::Test {
 protected:
  // Room for the highest row a test addresses, which is 25 in the sorted test. Rows no draw claims
  // stay zero, and tests rely on that to show nothing was written there.
  static constexpr std::size_t out_rows = 32;
  static constexpr std::size_t table_rows = 8;

  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu_ = made->get();
    SceneShaderConfig config;
    config.clustered = true;
    auto built = vesk_gpu::block_on(
        build_gpu_culling(device_pipeline_cache(*gpu_), gpu_->device, gpu_->limits.device, config));
    ASSERT_TRUE(built) << to_string(built.error());
    // The result has two layers: the outer one carries a build error, the inner one is empty when
    // the device cannot support culling. Both must hold before the value is moved out below.
    ASSERT_TRUE(*built) << "lavapipe has the storage buffers the culling needs";
    culling_.emplace(**std::move(built));
  }

  // Replaces the whole set of buffers, so counts and marks from an earlier case cannot leak into
  // the next one. Call it before run() and before any of the readers.
  void frame(const std::vector<CullCandidate>& candidates, const std::vector<CullDrawArgs>& args, float pyramid_far) {
    const auto& gpu = *gpu_;
    candidates_ = storage_of(gpu, "cull-test-candidates", candidates);
    std::vector<CullRow> table, prev;
    std::vector<CullSkinnedRow> skinned;
    for (std::uint32_t i = 0; i < table_rows; ++i) {
      table.push_back(cull_test_row(i));
      prev.push_back(cull_test_row(1000 + i));
      skinned.push_back(cull_test_skinned_row(i));
    }
    table_ = storage_of(gpu, "cull-test-table", table);
    prev_ = storage_of(gpu, "cull-test-prev", prev);
    skinned_ = storage_of(gpu, "cull-test-skinned", skinned);
    // Each phase gets its own copy of the arguments, with instance counts as the test passed them,
    // so phase 2's counts do not include phase 1's draws.
    for (std::size_t phase = 0; phase < 2; ++phase) {
      args_[phase] = storage_of(gpu, "cull-test-args", args, c::buffer_usage::Indirect);
      rows_[phase] = storage_of(gpu, "cull-test-rows", std::vector<CullRow>(out_rows));
      prev_rows_[phase] = storage_of(gpu, "cull-test-prev-rows", std::vector<CullRow>(out_rows));
      skinned_rows_[phase] = storage_of(gpu, "cull-test-skinned-rows", std::vector<CullSkinnedRow>(out_rows));
    }
    const std::array<float, 2> texel{0.0f, pyramid_far};
    pyramid_ = gpu.device.create_texture({.label = "cull-test-pyramid",
                                          .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                          .format = c::WGPUTextureFormat::RG32Float});
    // One texel of two 32-bit floats makes a row of 8 bytes. The second float is the farthest
    // depth; the first is 0 here.
    gpu.device.write_texture(pyramid_, std::as_bytes(std::span(texel)), 8, 1, 1);
    candidate_count_ = static_cast<std::uint32_t>(candidates.size());
  }

  // Phase 1 or 2 (`phase_index` 0 or 1) of `pipeline` under `block`.
  void run(const vesk_gpu::ComputePipelineHandle& pipeline, std::size_t phase_index, const CullBlock& block) {
    const auto uniform = vesk_render_testing::uniform_of(*gpu_, "occlusion-cull-test", block);
    const vesk_gpu::BindEntry entries[] = {
        {0, vesk_gpu::BufferRange{uniform}},
        {1, vesk_gpu::BufferRange{candidates_}},
        {2, vesk_gpu::BufferRange{args_[phase_index]}},
        {3, vesk_gpu::BufferRange{table_}},
        {4, vesk_gpu::BufferRange{prev_}},
        {5, vesk_gpu::BufferRange{rows_[phase_index]}},
        {6, vesk_gpu::BufferRange{prev_rows_[phase_index]}},
        {7, vesk_gpu::create_view(pyramid_)},
        {8, vesk_gpu::BufferRange{skinned_}},
        {9, vesk_gpu::BufferRange{skinned_rows_[phase_index]}},
    };
    const auto group =
        create_bind_group_from_entries(gpu_->device, "occlusion-cull", culling_->occlusion.layout.handle, entries);
    // Rounds up, so a partly filled last workgroup still runs: one candidate needs one group, and
    // cull_workgroup + 1 candidates need two. With no candidates the max below still dispatches
    // one group.
    const std::uint32_t groups = (candidate_count_ + cull_workgroup - 1) / cull_workgroup;
    EXPECT_EQ(vesk_render_testing::dispatch_kernel(*gpu_, pipeline, group, std::max(groups, 1u)), "");
  }

  std::vector<CullCandidate> candidates() { return read_records<CullCandidate>(*gpu_, candidates_, candidate_count_); }
  std::vector<CullDrawArgs> args(std::size_t phase, std::size_t count) {
    return read_records<CullDrawArgs>(*gpu_, args_[phase], count);
  }
  std::vector<CullRow> rows(std::size_t phase) { return read_records<CullRow>(*gpu_, rows_[phase], out_rows); }
  std::vector<CullRow> prev_rows(std::size_t phase) { return read_records<CullRow>(*gpu_, prev_rows_[phase], out_rows); }
  std::vector<CullSkinnedRow> skinned_rows(std::size_t phase) {
    return read_records<CullSkinnedRow>(*gpu_, skinned_rows_[phase], out_rows);
  }

  const GpuContext* gpu_ = nullptr;
  std::optional<GpuCullingObjects> culling_;
  vesk_gpu::BufferHandle candidates_, table_, prev_, skinned_;
  std::array<vesk_gpu::BufferHandle, 2> args_, rows_, prev_rows_, skinned_rows_;
  vesk_gpu::TextureHandle pyramid_;
  std::uint32_t candidate_count_ = 0;
};

// Each case puts one sphere through phase 1 alone. A drawn candidate must show up in three places:
// the batch's instance count, its own mark, and the copied current and previous rows.
TEST_F(OcclusionCullKernel, OcclusionNeedsAValidPyramidAndASphereWhollyBeforeTheCamera) {
  if (!culling_) return;
  struct Case {
    const char* name;
    std::array<float, 4> sphere;
    bool pyramid_valid;
    float pyramid_far;
    bool drawn;
    std::optional<CullPlanes> planes = {};
  };
  // Only x >= 0 bounds the view: the sphere at x = -1 with radius 1 touches that plane.
  CullPlanes half_space{};
  half_space[0] = {1, 0, 0, 0};
  const Case cases[] = {
      {"behind a pyramid at the near plane", {0, 0, -5, 0.5f}, true, 0.0f, false},
      {"before a pyramid at the far plane", {0, 0, -5, 0.5f}, true, 1.0f, true},
      {"with an invalid pyramid", {0, 0, -5, 0.5f}, false, 0.0f, true},
      {"crossing the camera plane", {0, 0, -0.5f, 1.0f}, true, 0.0f, true},
      {"outside the frustum", {50, 0, -5, 0.5f}, false, 1.0f, false},
      {"touching a plane", {-1, 0, -5, 1.0f}, false, 1.0f, true, half_space},
      {"just behind a plane", {-1, 0, -5, 0.999f}, false, 1.0f, false, half_space},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Batch 0, source row 3, first output row 4: the only survivor takes slot 0 and so lands in
    // output row 4 + 0.
    frame({{test.sphere, {0, 3, 4, 0}, {0, opaque_flags, 0, 0}}}, {CullDrawArgs{36}}, test.pyramid_far);
    CullBlock block = cull_test_phase(1, 1, test.pyramid_valid);
    if (test.planes) block.planes = *test.planes;
    run(culling_->occlusion.cull_main, 0, block);
    const auto drawn = args(0, 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].instance_count, test.drawn ? 1u : 0u);
    EXPECT_EQ(candidates().at(0).ids[3], test.drawn ? 1u : 0u) << "phase 1 records what it drew";
    if (test.drawn) {
      EXPECT_EQ(rows(0).at(4), cull_test_row(3)) << "the row at the batch's first row plus its slot";
      EXPECT_EQ(prev_rows(0).at(4), cull_test_row(1003));
    }
  }
}

TEST_F(OcclusionCullKernel, PhaseTwoDrawsOnlyWhatPhaseOneDidNot) {
  if (!culling_) return;
  // Under an invalid pyramid at the near plane nothing is occluded, in either phase.
  const std::vector<CullCandidate> input = {
      // A: inside, with an outline batch (batch 1 from row 10).
      {{0, 0, -5, 0.5f}, {0, 1, 2, 0}, {2, opaque_flags, 10, 0}},
      // B: outside this frame's frustum in phase 1, inside phase 2's.
      {{50, 0, -5, 0.5f}, {0, 2, 2, 0}, {0, opaque_flags, 0, 0}},
      // C: skinned, inside.
      {{0, 1, -6, 0.5f}, {2, 5, 0, 0}, {0, skinned_flag, 0, 0}},
  };
  frame(input, {CullDrawArgs{36}, CullDrawArgs{12}, CullDrawArgs{24}}, 0.0f);
  run(culling_->occlusion.cull_main, 0, cull_test_phase(3, 1, false));
  CullBlock phase2 = cull_test_phase(3, 2, false);
  // All-zero planes give distance 0 everywhere. B now passes, and A and C would pass too, so only
  // their phase 1 marks can keep them out of the second draw.
  phase2.planes = {};  // every sphere inside
  run(culling_->occlusion.cull_main, 1, phase2);

  const auto first = args(0, 3);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].instance_count, 1u);
  EXPECT_EQ(first[1].instance_count, 1u) << "the outline batch counts A too";
  EXPECT_EQ(first[2].instance_count, 1u);
  const auto first_rows = rows(0);
  EXPECT_EQ(first_rows.at(2), cull_test_row(1));
  // One visible candidate with an outline is written twice, from the same source row: at 2 for its
  // own batch and at 10 for the outline's.
  EXPECT_EQ(first_rows.at(10), cull_test_row(1));
  EXPECT_EQ(skinned_rows(0).at(0), cull_test_skinned_row(5));
  const auto seen = candidates();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].ids[3], 1u);
  EXPECT_EQ(seen[1].ids[3], 0u);
  EXPECT_EQ(seen[2].ids[3], 1u);

  const auto second = args(1, 3);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].instance_count, 1u) << "only B";
  EXPECT_EQ(second[1].instance_count, 0u);
  EXPECT_EQ(second[2].instance_count, 0u);
  EXPECT_EQ(rows(1).at(2), cull_test_row(2));
}

// cull_main writes depth keys into the candidates and rank_main turns them into positions, so the
// two dispatches must run in this order on the same buffers. Each surviving sorted entry gets a
// draw of its own, with the mesh taken from its batch.
TEST_F(OcclusionCullKernel, SortedSetsAreRankedByDepthWithTiesInDrawListOrder) {
  if (!culling_) return;
  const std::vector<CullCandidate> input = {
      // Set 0, transmissive, front to back.
      {{0, 0, -5, 0.5f}, {0, 0, 0, 0}, {0, transmissive_flags, 0, 0}},
      {{0, 0, -3, 0.5f}, {0, 1, 0, 0}, {0, transmissive_flags, 0, 0}},
      // Set 1, translucent, back to front: two at one depth, one nearer, one outside.
      {{0, 0, -5, 0.5f}, {0, 2, 0, 0}, {0, translucent_flags, 0, 0}},
      {{0, 0, -5, 0.5f}, {0, 3, 0, 0}, {0, translucent_flags, 0, 0}},
      {{0, 0, -3, 0.5f}, {0, 4, 0, 0}, {0, translucent_flags, 0, 0}},
      {{50, 0, -5, 0.5f}, {0, 5, 0, 0}, {0, translucent_flags, 0, 0}},
  };
  const CullDrawArgs mesh{36, 0, 6, 4, 0};
  // Entry 0 is the mesh the sorted draws copy from. Entries 1 and 2 belong to set 0 and 3 to 6 to
  // set 1, and they start at zero so that an unused one can be recognised.
  std::vector<CullDrawArgs> args_in(7);
  args_in[0] = mesh;
  frame(input, args_in, 1.0f);
  CullBlock block = cull_test_phase(6, 1, true);
  // Set 0: candidates 0..2, draws from 1, one pipeline, rows from 20; set 1: 2..6, draws from 3,
  // rows from 22; both draw with a first instance.
  block.sorted = {0, 2, 1, 1, 2, 6, 3, 1};
  block.sorted_rows = {20, 0, 1, 0, 22, 0, 1, 0};
  run(culling_->occlusion.cull_main, 0, block);
  run(culling_->occlusion.rank_main, 0, block);

  const auto keyed = candidates();
  ASSERT_EQ(keyed.size(), 6u);
  EXPECT_EQ(keyed[0].ids[3], cull_order_key(5.0f));
  // Ranking runs in ascending key order. Complementing the key reverses it, which puts the
  // farthest translucent entry first.
  EXPECT_EQ(keyed[2].ids[3], ~cull_order_key(5.0f));
  EXPECT_EQ(keyed[5].ids[3], cull_key_none) << "outside the frustum";
  const auto drawn = args(0, 7);
  ASSERT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn[0], mesh) << "the mesh batch itself is left alone";
  // draw, row, candidate slot
  const std::array<std::array<std::uint32_t, 3>, 5> want = {{{1, 20, 1}, {2, 21, 0}, {3, 22, 2}, {4, 23, 3}, {5, 24, 4}}};
  const auto compacted = rows(0);
  for (const auto& [draw, row, slot] : want) {
    EXPECT_EQ(drawn[draw], (CullDrawArgs{36, 1, 6, 4, row})) << "draw " << draw;
    EXPECT_EQ(compacted.at(row), cull_test_row(slot)) << "row " << row;
  }
  EXPECT_EQ(drawn[6], CullDrawArgs{}) << "the entry outside the frustum gets no draw";
  EXPECT_EQ(compacted.at(25), CullRow{});
}

// Six planes, then the candidate count in counts[0]: 96 + 16 = 112 bytes. Views sit in one uniform
// buffer at a stride that can be larger than this.
struct ShadowView {
  CullPlanes planes{};
  std::array<std::uint32_t, 4> counts{};
};
static_assert(sizeof(ShadowView) == shadow_cull_view_size);

// ids holds the batch, the source row, the batch's first output row, and 1 for a skinned
// candidate.
struct ShadowCandidate {
  std::array<float, 4> sphere;
  std::array<std::uint32_t, 4> ids;
};
static_assert(sizeof(ShadowCandidate) == shadow_cull_candidate_size);

TEST_F(OcclusionCullKernel, ShadowViewsKeepSpheresTouchingAPlaneAndFillBatchesFromTheirFirstRow) {
  if (!culling_) return;
  const auto& gpu = *gpu_;
  const ShadowCullingObjects& shadow = culling_->shadow;
  // Slot 0 culls everything; the dispatch picks slot 1, whose one real plane is x >= 0.
  const std::uint64_t stride = shadow.view_stride;
  std::vector<std::byte> views(2 * stride);
  ShadowView none;
  // With a zero normal the distance is -1e9 for every centre, far below minus any radius used
  // here. If the dynamic offset were ignored, the counts would be 0 and the test would fail.
  none.planes.fill(CullPlane{0, 0, 0, -1e9f});
  none.counts = {4, 0, 0, 0};
  ShadowView view;
  view.planes[0] = {1, 0, 0, 0};
  view.counts = {4, 0, 0, 0};
  std::memcpy(views.data(), &none, sizeof none);
  std::memcpy(views.data() + stride, &view, sizeof view);
  const auto view_buffer = vesk_render_testing::bytes_buffer(gpu, "shadow-cull-test-views", c::buffer_usage::Uniform, views);
  const std::vector<ShadowCandidate> candidates = {
      {{-1, 0, 0, 1.0f}, {0, 0, 5, 0}},    // touches the plane: kept
      {{-1, 0, 0, 0.999f}, {0, 1, 5, 0}},  // just behind it: culled
      {{3, 0, 0, 1.0f}, {0, 2, 5, 0}},     // inside: kept, same batch
      {{0, 0, 0, 1.0f}, {1, 1, 0, 1}},     // skinned, batch 1
      {{3, 0, 0, 1.0f}, {1, 3, 0, 1}},     // past the count
  };
  std::vector<CullRow> table;
  std::vector<CullSkinnedRow> skinned;
  for (std::uint32_t i = 0; i < 4; ++i) {
    table.push_back(cull_test_row(i));
    skinned.push_back(cull_test_skinned_row(i));
  }
  const auto args = storage_of(gpu, "shadow-cull-test-args", std::vector<CullDrawArgs>{{36}, {12}}, c::buffer_usage::Indirect);
  const auto rows = storage_of(gpu, "shadow-cull-test-rows", std::vector<CullRow>(8));
  const auto skinned_rows = storage_of(gpu, "shadow-cull-test-skinned", std::vector<CullSkinnedRow>(4));
  const vesk_gpu::BindEntry entries[] = {
      {0, vesk_gpu::BufferRange{view_buffer, 0, shadow_cull_view_size}},
      {1, vesk_gpu::BufferRange{storage_of(gpu, "shadow-cull-test-candidates", candidates)}},
      {2, vesk_gpu::BufferRange{storage_of(gpu, "shadow-cull-test-table", table)}},
      {3, vesk_gpu::BufferRange{storage_of(gpu, "shadow-cull-test-skinned-table", skinned)}},
      {4, vesk_gpu::BufferRange{args}},
      {5, vesk_gpu::BufferRange{rows}},
      {6, vesk_gpu::BufferRange{skinned_rows}},
  };
  const auto group = create_bind_group_from_entries(gpu.device, "shadow-cull", shadow.layout.handle, entries);
  const std::uint32_t offsets[] = {static_cast<std::uint32_t>(stride)};
  ASSERT_EQ(vesk_render_testing::dispatch_kernel(gpu, shadow.pipeline, group, 1, offsets), "");

  const auto counted = read_records<CullDrawArgs>(gpu, args, 2);
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted[0].instance_count, 2u);
  EXPECT_EQ(counted[1].instance_count, 1u);
  const auto out = read_records<CullRow>(gpu, rows, 8);
  ASSERT_EQ(out.size(), 8u);
  // Consecutive rows from the batch's first, in the order the increments happened.
  std::vector<CullRow> batch0 = {out[5], out[6]};
  // Invocations run in parallel, so either survivor may take row 5. Sorting leaves the set of rows
  // as the only thing compared.
  std::ranges::sort(batch0);
  EXPECT_EQ(batch0, (std::vector<CullRow>{cull_test_row(0), cull_test_row(2)}));
  EXPECT_EQ(out[7], CullRow{});
  EXPECT_EQ(out[4], CullRow{});
  EXPECT_EQ(read_records<CullSkinnedRow>(gpu, skinned_rows, 1).at(0), cull_test_skinned_row(1));
}

TEST(GpuCulling, AvailableWithClustersAndEightStorageBuffersPerStage) {
  struct Case {
    bool clustered;
    std::uint32_t storage_buffers;
    bool available;
  };
  // Eight storage buffers is the lowest count accepted here, and without clustering even ten are
  // not enough.
  for (const Case& test : {Case{true, 8, true}, Case{true, 10, true}, Case{true, 4, false}, Case{false, 10, false}}) {
    SceneShaderConfig config;
    config.clustered = test.clustered;
    vesk_gpu::Limits limits;
    limits.max_storage_buffers_per_shader_stage = test.storage_buffers;
    EXPECT_EQ(gpu_culling_available(config, limits), test.available)
        << test.clustered << " with " << test.storage_buffers;
  }
  EXPECT_EQ(shadow_cull_view_stride(256), 256u);
  // The 112-byte view is rounded up to the alignment: 112 is already a multiple of 4, goes up to
  // 128 for 64, and to 256 for 256.
  EXPECT_EQ(shadow_cull_view_stride(4), 112u);
  EXPECT_EQ(shadow_cull_view_stride(64), 128u);
}

TEST(GpuCulling, TheOrderKeyKeepsFloatOrder) {
  const float values[] = {-INFINITY, -3.5f, -1e-30f, -0.0f, 0.0f, 1e-30f, 2.0f, 7.25f, INFINITY};
  // Comparing neighbours is enough, since the list ascends and the order carries over from pair to
  // pair.
  for (std::size_t i = 0; i + 1 < std::size(values); ++i) {
    EXPECT_LE(cull_order_key(values[i]), cull_order_key(values[i + 1])) << values[i] << " against " << values[i + 1];
  }
  EXPECT_EQ(cull_order_key(0.0f), 0x80000000u);
  // The two zeros get adjacent keys with -0.0 first, so negative values fall below 0x80000000 and
  // the rest start there.
  EXPECT_EQ(cull_order_key(-0.0f), 0x7fffffffu);
}

}  // namespace
