/*
 * Checks the interning, box-scanning, id-collecting and texture-creating helpers through their
 * results. Only the texture test needs a device, and the null backend is enough for it because it
 * reads sizes and handles, not texels.
 */
#include "framework/gpu_render/gpu_util.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_math::Aabb;

TEST(GpuUtil, InternIndexGivesDenseIndicesInFirstSeenOrder) {
  InternState state;
  EXPECT_EQ(intern_index(state, {7, 1}), 0u);
  EXPECT_EQ(intern_index(state, {3, 1}), 1u);
  EXPECT_EQ(intern_index(state, {7, 1}), 0u);
  EXPECT_EQ(intern_index(state, {7, 2}), 2u);
  // Three distinct keys came in, so the repeated {7, 1} used up no index.
  EXPECT_EQ(state.next, 3u);
}

TEST(GpuUtil, NextNonemptyBoxSkipsInvertedBoxes) {
  const Aabb boxes[] = {
      {{0, 0, 0}, {1, 1, 1}},
      {{2, 0, 0}, {1, 1, 1}},  // x inverted
      {{0, 0, 5}, {1, 1, 4}},  // z inverted
      {{1, 1, 1}, {1, 1, 1}},  // a point is not empty
  };
  // The cursor carries the scan from call to call; each result pairs an index into boxes with the
  // box there.
  std::size_t position = 0;
  std::vector<std::size_t> found;
  while (auto next = next_nonempty_box(boxes, position)) {
    EXPECT_EQ(next->second, boxes[next->first]);
    found.push_back(next->first);
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 3}));
  // A finished scan stays finished when called again with the same cursor.
  EXPECT_FALSE(next_nonempty_box(boxes, position));
}

TEST(GpuUtil, CollectIdsInsertsEveryIdAndFreesTheList) {
  struct Record {
    IdPair id;
    int payload;
  };
  std::vector<Record> records = {{{1, 0}, 5}, {{2, 0}, 6}, {{1, 0}, 7}};
  // The id already present must survive, since collecting adds to the set; the repeated {1, 0}
  // collapses to one entry.
  IdSet ids = {{9, 9}};
  collect_ids(std::move(records), ids);
  EXPECT_EQ(ids, (IdSet{{1, 0}, {2, 0}, {9, 9}}));
  EXPECT_EQ(records.capacity(), 0u);  // NOLINT(bugprone-use-after-move): the list is freed in place
}

TEST(GpuUtil, TextureShapes) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  // Asking for 0 still gives a 2048 x 1 texture, as WebGPU refuses a zero-sized extent.
  const TextureWithView data = create_data_texture(context.device, "morph-deltas", c::WGPUTextureFormat::R32Float, 0);
  const c::WGPUExtent3D data_size = vesk_gpu::texture_size(data.texture);
  EXPECT_EQ(data_size.width, 2048u);
  EXPECT_EQ(data_size.height, 1u);
  EXPECT_EQ(data_size.depthOrArrayLayers, 1u);
  EXPECT_TRUE(data.view);
  const auto [ping, pong] =
      create_texture_pair(context.device, "post-ping-pong", 32, 16, c::WGPUTextureFormat::RGBA16Float);
  EXPECT_NE(ping.texture.get(), pong.texture.get());
  EXPECT_EQ(vesk_gpu::texture_size(pong.texture).width, 32u);
  EXPECT_EQ(vesk_gpu::texture_size(pong.texture).height, 16u);
  // WebGPU hands back a handle even when creation is invalid, so such errors surface only here.
  EXPECT_TRUE(take_gpu_faults(context, true));
}

}  // namespace
