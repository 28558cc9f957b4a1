// A shadow view's draws through the draw interface, its caster ranges and the culling
// dispatch's early outs.
#include "framework/gpu_render/shadows/shadow_view_draws.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/tests/draw_sink_fake.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace shadow_view_draws_test_cases {

using namespace vesk_render;
using vesk_render_testing::RecordingSink;
using vesk_render_testing::SinkCall;
namespace c = vesk_gpu::c;

TEST(ShadowCasterSlices, RangesPerViewAndTheirFaults) {
  // The third number of a draw is its first row and the fourth its instance count.
  const std::vector<DrawRange> draws = {{1, 0, 0, 1}, {2, 0, 1, 1}, {3, 0, 2, 1}};
  // Ranges are half open over the draws: {0, 2} covers draws 0 and 1. {3, 3} begins at the end of
  // the list and is still valid, only empty.
  const std::vector<IndexRange> views = {{0, 2}, {2, 3}, {3, 3}};
  const ShadowCasters casters{draws, views};
  EXPECT_EQ(caster_slice(casters, 0).size(), 2u);
  EXPECT_EQ(caster_slice(casters, 1)[0].mesh, 3u);
  EXPECT_TRUE(caster_slice(casters, 2).empty());
  EXPECT_TRUE(caster_slice(casters, 3).empty()) << "a view index equal to the view count";
  // The end 4 passes the three draws. A bad range aborts, whereas an unknown view above merely has
  // no casters.
  const std::vector<IndexRange> beyond = {{1, 4}};
  EXPECT_DEATH(caster_slice({draws, beyond}, 0), "caster_slice");
  // An end before the begin would give a negative count, so it must be caught before a slice is
  // formed.
  const std::vector<IndexRange> reversed = {{2, 1}};
  EXPECT_DEATH(caster_slice({draws, reversed}, 0), "caster_slice");
}

TEST(ShadowCullDispatch, WorkgroupsAndEarlyOuts) {
  // Groups of 64 candidates, rounded up: the 65th needs a second group.
  EXPECT_EQ(shadow_cull_workgroups(65), 2u);
  EXPECT_EQ(shadow_cull_workgroups(64), 1u);
  EXPECT_EQ(shadow_cull_workgroups(0), 0u);
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto encoder = gpu.device.create_command_encoder("shadow-cull-test");
  ShadowCullState state;
  // Valid counts from the start, so that each check below fails for one reason alone: first the
  // group, then the view index, then the candidates.
  state.candidate_count = 65;
  state.view_count = 2;
  EXPECT_FALSE(dispatch_shadow_cull(state, encoder, 0)) << "no views group";
  const BindLayout layout = create_bind_layout(gpu.device, {"empty", {}});
  state.views_group = gpu.device.create_bind_group({"views", layout.handle, {}});
  EXPECT_FALSE(dispatch_shadow_cull(state, encoder, 2)) << "a view index equal to the view count";
  state.candidate_count = 0;
  EXPECT_FALSE(dispatch_shadow_cull(state, encoder, 0)) << "no candidates";
}

class ShadowViewDraws : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::null);
    VESK_END_TEST_WITHOUT(made);
    gpu_ = made->get();
    const BindLayout layout = create_bind_layout(gpu_->device, {"empty", {}});
    for (auto& group : groups_) group = gpu_->device.create_bind_group({"group", layout.handle, {}});
    for (auto& buffer : buffers_) {
      buffer = *gpu_->device.create_buffer({"buffer", c::buffer_usage::Vertex | c::buffer_usage::Index, 4096});
    }
    // The sources keep pointers into the fixture, so the groups, the morph map and the colour set
    // must stay in place for as long as sources_ is used.
    sources_.group0 = &groups_[0];
    sources_.shadow_view = &groups_[1];
    // The dynamic offset of a view is its index times this stride, so view 1 binds at 256.
    sources_.shadow_view_stride = 256;
    // Kind 0 is the static one and kind 1 the skinned one, each with its own vertices, rows and
    // default group 1.
    sources_.kinds[0] = {buffers_[0], {}, {&buffers_[2], 4096}, groups_[2]};
    sources_.kinds[1] = {buffers_[1], {}, {&buffers_[3], 4096}, groups_[3]};
    sources_.indices_u16 = buffers_[4];
    sources_.indices_u32 = buffers_[5];
    sources_.morph_shadow_groups = &morph_groups_;
    sources_.colour_meshes = &colours_;
    morph_groups_[3] = groups_[4];
    // Mesh 2 has no location, which stands for a mesh that is not resident; the draws must pass
    // over it.
    sources_.locate = [](std::uint32_t mesh, bool) -> std::optional<MeshLocation> {
      if (mesh == 2) return std::nullopt;
      return MeshLocation{0, 3, 6 * mesh, 6, mesh == 3, true};
    };
    // The request is recorded before it is refused, so asked_ also shows the attempts that failed.
    sources_.pipeline = [this](std::uint32_t kind_bits, std::uint32_t) -> std::optional<vesk_gpu::RenderPipelineHandle> {
      asked_.push_back(kind_bits);
      if ((kind_bits & (1u << 16)) != 0) return std::nullopt;  // no coloured form: the pass asks again
      return vesk_gpu::RenderPipelineHandle{};
    };
  }

  // Keeps the order of the binds, so a test can compare which group each draw received.
  std::vector<const void*> group1_of(const std::vector<SinkCall>& calls) const {
    std::vector<const void*> out;
    for (const SinkCall& call : calls) {
      if (call.kind == SinkCall::set_bind_group && call.index == 1) out.push_back(call.object);
    }
    return out;
  }

  // Stays null until SetUp has a context; the tests return early on null.
  const GpuContext* gpu_ = nullptr;
  std::array<vesk_gpu::BindGroupHandle, 5> groups_;
  std::array<vesk_gpu::BufferHandle, 6> buffers_;
  std::unordered_map<std::uint32_t, vesk_gpu::BindGroupHandle> morph_groups_;
  std::unordered_set<std::uint32_t> colours_ = {1};
  // Grows over every draw_shadow_view call of a test and is not cleared between them.
  std::vector<std::uint32_t> asked_;
  ShadowDrawSources sources_;
};

TEST_F(ShadowViewDraws, CpuCastersUseTheirGroupsAndSkipMissingMeshes) {
  if (gpu_ == nullptr) return;
  const std::vector<DrawRange> statics = {{1, 0, 0, 2}, {2, 0, 2, 1}, {3, 0, 3, 1}};
  const std::vector<DrawRange> skinned = {{7, 0, 0, 1}};
  // One view only, so the second draw below, for view 1, finds no casters in either list.
  const std::vector<IndexRange> static_views = {{0, 3}};
  const std::vector<IndexRange> skinned_views = {{0, 1}};
  RecordingSink sink;
  draw_shadow_view(sink, sources_, {statics, static_views}, {skinned, skinned_views}, 0);
  const auto& calls = sink.calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], (SinkCall{.kind = SinkCall::set_bind_group, .object = groups_[0].get(), .offsets = {0}}));
  EXPECT_EQ(calls[1],
            (SinkCall{.kind = SinkCall::set_bind_group, .object = groups_[1].get(), .index = 2, .offsets = {0}}));
  // Mesh 1 the static default, mesh 3 its morph record's member, the skinned caster without a
  // morph record the skinned default.
  EXPECT_EQ(group1_of(calls), (std::vector<const void*>{groups_[2].get(), groups_[4].get(), groups_[3].get()}));
  std::size_t draws = 0;
  std::vector<std::uint64_t> row_offsets;
  for (const SinkCall& call : calls) {
    draws += call.kind == SinkCall::draw_indexed;
    if (call.kind == SinkCall::set_vertex_buffer && call.index == 1) row_offsets.push_back(call.offset);
  }
  EXPECT_EQ(draws, 3u) << "mesh 2 has no location";
  // Static rows are 64 bytes: mesh 3 starts at row 3, byte 192. Mesh 2 owns row 2 but binds
  // nothing, and the skinned caster starts at row 0 of its own buffer.
  EXPECT_EQ(row_offsets, (std::vector<std::uint64_t>{0, 3 * 64, 0}));
  // Four requests for three draws: mesh 1 is in the colour set, so it asks with bit 16, is refused
  // and asks again with 0.
  EXPECT_EQ(asked_, (std::vector<std::uint32_t>{1u << 16, 0, 1u << 8, 1})) << "colour fallback, morph, skinned";

  RecordingSink other;
  draw_shadow_view(other, sources_, {statics, static_views}, {skinned, skinned_views}, 1);
  ASSERT_EQ(other.calls.size(), 2u) << "a view without casters binds its two groups only";
  EXPECT_EQ(other.calls[1].offsets, (std::vector<std::uint32_t>{256}));
}

TEST_F(ShadowViewDraws, CulledBatchesDrawIndirectFromTheirRecords) {
  if (gpu_ == nullptr) return;
  ShadowCullState culling;
  culling.candidate_count = 10;
  // The fourth number is the batch's first row: 4 for the static batch, 2 for the skinned one.
  culling.batches = {{1, 0, false, 4, false}, {7, 0, true, 2, true}};
  culling.arguments = buffers_[5];
  culling.static_rows = buffers_[2];
  culling.skinned_rows = buffers_[3];
  // Held by pointer, so the changes made to culling further down take effect in the next draw
  // without setting it again.
  sources_.culling = &culling;
  RecordingSink sink;
  // The caster lists are empty, so every draw recorded here comes from the culling batches.
  draw_shadow_view(sink, sources_, {}, {}, 0);
  std::vector<std::uint64_t> indirect;
  std::vector<std::uint64_t> row_offsets;
  for (const SinkCall& call : sink.calls) {
    if (call.kind == SinkCall::draw_indexed_indirect) indirect.push_back(call.offset);
    if (call.kind == SinkCall::set_vertex_buffer && call.index == 1) row_offsets.push_back(call.offset);
  }
  // An indexed indirect record is five 32-bit words, so the second batch's arguments begin at byte
  // 20.
  EXPECT_EQ(indirect, (std::vector<std::uint64_t>{0, 20}));
  // The base row has to go into the buffer offset: 4 × 64 = 256 for static rows and 2 × 80 = 160
  // for skinned ones.
  EXPECT_EQ(row_offsets, (std::vector<std::uint64_t>{4 * 64, 2 * 80})) << "without first-instance support";
  // With support, the first instance in the indirect record can select the row, so the buffer is
  // bound from 0. Applying both would shift the rows twice.
  culling.first_instance = true;
  RecordingSink first;
  draw_shadow_view(first, sources_, {}, {}, 0);
  for (const SinkCall& call : first.calls) {
    if (call.kind == SinkCall::set_vertex_buffer && call.index == 1) {
      EXPECT_EQ(call.offset, 0u);
    }
  }
  // The batches are still present; the candidate count alone turns the culled path off, leaving
  // the two group binds.
  culling.candidate_count = 0;
  RecordingSink none;
  draw_shadow_view(none, sources_, {}, {}, 0);
  EXPECT_EQ(none.calls.size(), 2u) << "no candidates: no culled draws";
}

}  // namespace shadow_view_draws_test_cases
