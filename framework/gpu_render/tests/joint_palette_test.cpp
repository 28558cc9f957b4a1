/*
 * Checks how skinning matrices are laid out in a palette, which is either a storage buffer or a
 * texture holding 256 matrices per row of 1,024 texels. The first test covers the range arithmetic
 * alone, the second covers refusals and growth on the Null backend, and the last two write on
 * Vulkan and read the values back. The GPU tests move a palette into a store and call
 * write_joint_palette, which yields an error, true when the storage was replaced, or false when it
 * was kept. After a replacement, bind groups that name the palette have to be rebuilt, as the last
 * test does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/joint_palette/palette_writer.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/tests/float_texel_readback.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

// Matrix i holds 1000 i + k in its element k, so that every texel names its matrix and column.
std::vector<vesk_math::Mat4> palette_test_matrices(std::uint32_t from, std::uint32_t count) {
  std::vector<vesk_math::Mat4> matrices(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Adding `from` keeps the numbering global, so a batch meant for slot 300 starts at 300,000
    // and not at 0. The largest value used here is about 1.2 million, below 2^24, so a float holds
    // each one exactly and the tests can compare without a tolerance.
    for (std::uint32_t k = 0; k < 16; ++k) matrices[i].m[k] = static_cast<float>((from + i) * 1000 + k);
  }
  return matrices;
}
// Four consecutive elements form one column: matrix 299, column 3 gives {299012, 299013, 299014,
// 299015}. Even matrix 0, column 0 gives {0, 1, 2, 3}, so written data can't be mistaken for an
// empty Texel{}.
Texel palette_test_column(std::uint32_t matrix, std::uint32_t column) {
  const float base = static_cast<float>(matrix * 1000 + column * 4);
  return {base, base + 1, base + 2, base + 3};
}

TEST(JointPaletteWrites, StorageAndTextureRangesFollowTheLayout) {
  // A matrix takes 64 bytes, so slot 10 starts at byte 640 and five matrices span 320 bytes.
  EXPECT_EQ(palette_buffer_range(10, 5), (ByteRange{640, 320}));
  struct Case {
    std::uint32_t first, count;
    std::uint32_t rows_needed;
    // Each write lists x, y, width and height in texels, then the bytes of one row, the index of
    // its first matrix within the given batch, and its matrix count. The two-row write below has
    // 16,384 bytes per row, not 32,768 in total.
    std::vector<PaletteTextureWrite> writes;
  };
  const std::vector<Case> cases{
      // One whole row, then 44 matrices: 176 texels, 2,816 bytes.
      {0, 300, 2, {{0, 0, 1024, 1, 16384, 0, 256}, {0, 1, 176, 1, 2816, 256, 44}}},
      // Row 1, columns 176 to 215.
      {300, 10, 2, {{176, 1, 40, 1, 640, 0, 10}}},
      // A partial first row, two whole rows in one write, a partial last row.
      {250, 520, 4, {{1000, 0, 24, 1, 384, 0, 6}, {0, 1, 1024, 2, 16384, 6, 512}, {0, 3, 8, 1, 128, 518, 2}}},
      {512, 256, 3, {{0, 2, 1024, 1, 16384, 0, 256}}},
      {7, 0, 1, {}},
  };
  for (const Case& k : cases) {
    // The sum is widened to 64 bits before the addition, so a large first slot plus a count can't
    // wrap around in 32 bits.
    EXPECT_EQ(palette_rows_needed(std::uint64_t{k.first} + k.count), k.rows_needed) << k.first << "+" << k.count;
    EXPECT_EQ(palette_texture_writes(k.first, k.count), k.writes) << k.first << "+" << k.count;
  }
  // Growing from 1 row to 5 rows needed: 8 rows, or the device limit when that is smaller.
  EXPECT_EQ(palette_grown_rows(5, 8192), 8u);
  // Doubling would give 8 rows here, but the limit of 6 still covers the 5 needed, so the growth
  // is cut short and not refused.
  EXPECT_EQ(palette_grown_rows(5, 6), 6u);
  EXPECT_EQ(palette_grown_rows(5, 5), 5u);
  EXPECT_EQ(palette_grown_rows(1, 8192), 1u);
  // Even a request for no rows gives one, since a texture can't have a height of 0.
  EXPECT_EQ(palette_grown_rows(0, 8192), 1u);
}

TEST(JointPaletteGpu, CapacityIsTheLastMatrixAccepted) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  for (bool as_texture : {false, true}) {
    auto palette = create_joint_palette(gpu.device, as_texture, "scene-joint-palette");
    ASSERT_TRUE(palette) << palette.error();
    // Lowered before the palette moves into the store, so that a few matrices reach the limit.
    // What counts is the end of the written range: 15 + 5 = 20 passes and 16 + 5 = 21 fails, with
    // five matrices in both calls.
    palette->capacity = 20;
    PaletteStore store = palette_store(std::move(*palette), "scene-joint-palette");
    EXPECT_TRUE(write_joint_palette(store, gpu.device, *limits, 15, palette_test_matrices(0, 5))) << as_texture;
    auto over = write_joint_palette(store, gpu.device, *limits, 16, palette_test_matrices(0, 5));
    ASSERT_FALSE(over) << as_texture;
    EXPECT_EQ(to_string(over.error()),
              "render unavailable: 21 skinning matrices in one frame (baked sets and joints) exceed the 20 this "
              "device's palette holds");
  }
  // A texture may not outgrow the device's 2D limit, whatever the capacity says.
  auto palette = create_joint_palette(gpu.device, true, "scene-joint-palette");
  ASSERT_TRUE(palette) << palette.error();
  PaletteStore store = palette_store(std::move(*palette), "scene-joint-palette");
  // Only this copy of the limits changes, not the device. The write obeys the limits it is handed,
  // which lets the test imitate a smaller device.
  vesk_gpu::Limits one_row = *limits;
  one_row.max_texture_dimension_2d = 1;
  auto tall = write_joint_palette(store, gpu.device, one_row, 0, palette_test_matrices(0, 300));
  ASSERT_FALSE(tall);
  EXPECT_EQ(to_string(tall.error()),
            "render unavailable: 300 skinning joints in one frame need a palette texture 2 rows tall, and this "
            "device allows 1");
  // The refused write leaves the store at its single starting row, so the same store can serve the
  // next case.
  EXPECT_EQ(store.rows, 1u);
  // Five rows needed on a device that allows six: six, not eight.
  vesk_gpu::Limits six_rows = *limits;
  six_rows.max_texture_dimension_2d = 6;
  // Slot 1,024 opens the fifth row (4 x 256), so this single matrix needs five rows although
  // nothing is written to the first four.
  auto grown = write_joint_palette(store, gpu.device, six_rows, 1024, palette_test_matrices(0, 1));
  ASSERT_TRUE(grown) << to_string(grown.error());
  EXPECT_TRUE(*grown);
  EXPECT_EQ(store.rows, 6u);
}

TEST(JointPaletteGpu, TextureFormReadsBackMatrixColumnsWhereTheShaderLooks) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  auto palette = create_joint_palette(gpu.device, true, "scene-joint-palette");
  ASSERT_TRUE(palette) << palette.error();
  PaletteStore store = palette_store(std::move(*palette), "scene-joint-palette");
  // Collects validation errors from all writes and readbacks up to the matching pop at the end,
  // where none may have been reported.
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto first = write_joint_palette(store, gpu.device, *limits, 0, palette_test_matrices(0, 300));
  ASSERT_TRUE(first) << to_string(first.error());
  EXPECT_TRUE(*first);
  EXPECT_EQ(store.rows, 2u);
  auto second = write_joint_palette(store, gpu.device, *limits, 300, palette_test_matrices(300, 10));
  ASSERT_TRUE(second) << to_string(second.error());
  // Slots 300 to 309 fit in the two rows present (512 matrices), so the texture is kept, and with
  // it the first 300 matrices.
  EXPECT_FALSE(*second);
  const auto& view = std::get<PaletteTexture>(store.palette.storage).view;
  // Matrix i starts at column (i mod 256) x 4 of row i / 256. Matrix 300 is therefore at (176, 1),
  // and 309 ends at (215, 1). The texels on either side show that the second write neither overran
  // its range nor touched matrix 299.
  const auto texels = vesk_render_testing::fetch_texels(gpu, view, {{0, 0}, {1023, 0}, {175, 1}, {176, 1}, {215, 1},
                                                                    {216, 1}});
  ASSERT_EQ(texels.size(), 6u);
  EXPECT_EQ(texels[0], palette_test_column(0, 0));
  EXPECT_EQ(texels[1], palette_test_column(255, 3));
  EXPECT_EQ(texels[2], palette_test_column(299, 3));
  EXPECT_EQ(texels[3], palette_test_column(300, 0));
  EXPECT_EQ(texels[4], palette_test_column(309, 3));
  EXPECT_EQ(texels[5], Texel{});

  // Five rows needed grow the texture to eight, losing what it held.
  auto grown = write_joint_palette(store, gpu.device, *limits, 1200, palette_test_matrices(1200, 1));
  ASSERT_TRUE(grown) << to_string(grown.error());
  EXPECT_TRUE(*grown);
  EXPECT_EQ(store.rows, 8u);
  // Fetched from the store again, because the growth replaced the texture and its view.
  const auto& grown_view = std::get<PaletteTexture>(store.palette.storage).view;
  const auto after = vesk_render_testing::fetch_texels(gpu, grown_view, {{704, 4}, {0, 0}});
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], palette_test_column(1200, 0));  // 1,200 = 4 x 256 + 176
  EXPECT_EQ(after[1], Texel{});
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_FALSE(popped->has_value()) << (*popped)->message;
}

TEST(JointPaletteGpu, StorageFormWritesTheRangeAndRebuildsTheSets) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  auto palette = create_joint_palette(gpu.device, false, "scene-joint-palette");
  auto previous = create_joint_palette(gpu.device, false, "scene-prev-joint-palette");
  ASSERT_TRUE(palette && previous);
  PaletteStore store = palette_store(std::move(*palette), "scene-joint-palette");
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto written = write_joint_palette(store, gpu.device, *limits, 10, palette_test_matrices(10, 5));
  ASSERT_TRUE(written) << to_string(written.error());
  EXPECT_TRUE(*written);  // the first write makes the palette's own buffer
  // Slots 10 to 14 end at byte 15 x 64 = 960, and the buffer made for them has 1,024 bytes.
  EXPECT_EQ(store.buffer.size(), 1024u);
  const auto& buffer = std::get<vesk_gpu::BufferHandle>(store.palette.storage);
  // The palette must hold the same buffer the store writes to; otherwise bind groups made from the
  // palette would read stale matrices.
  EXPECT_EQ(buffer.get(), store.buffer.buffer().get());
  // Indices count vec4s, four per matrix: 10 x 4 = 40 is the first column written and 14 x 4 + 3 =
  // 59 the last.
  const auto vec4s = vesk_render_testing::fetch_vec4s(gpu, buffer, {40, 59});
  ASSERT_EQ(vec4s.size(), 2u);
  EXPECT_EQ(vec4s[0], palette_test_column(10, 0));
  EXPECT_EQ(vec4s[1], palette_test_column(14, 3));
  auto rewritten = write_joint_palette(store, gpu.device, *limits, 0, palette_test_matrices(0, 16));
  ASSERT_TRUE(rewritten);
  // Sixteen matrices fill the 1,024 bytes exactly, so the buffer is kept and groups that name it
  // stay valid.
  EXPECT_FALSE(*rewritten);

  // The sets that name the palette are made anew, the morphing mesh's with its own resources.
  const SceneLayouts layouts = create_scene_layouts(gpu.device, {});
  auto light2d = gpu.device.create_buffer(
      {"light2d", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, light2d_array_size, false});
  ASSERT_TRUE(light2d);
  // Put together after the first write, which replaced the palette's buffer; groups made from the
  // earlier one would name the wrong buffer.
  const Group1Sources sources{layouts, *light2d, store.palette, *previous};
  MorphRecords records;
  scene::MorphTargetSet set;
  set.targets.push_back({{{1, 2, 3}, {4, 5, 6}}, {}, {}});
  ASSERT_TRUE(pack_morph_targets(records, gpu.device, *limits, sources, true, 3, set, 0, 2));
  const auto old_morph_group = records.at(3).groups.lit.get();
  Group1Sets sets;
  // Uses the same key, 3, as the morph record, so the rebuild meets a mesh that is both skinned
  // and morphing.
  std::unordered_map<std::uint32_t, SkinnedMeshEntry> skinned{{3, SkinnedMeshEntry{}}};
  rebuild_group1_bind_groups(gpu.device, sources, sets, records, skinned);
  EXPECT_TRUE(sets.static_meshes.lit && sets.static_meshes.shadow);
  EXPECT_TRUE(sets.skinned_meshes.lit && sets.skinned_meshes.prepass && sets.skinned_meshes.shadow);
  EXPECT_TRUE(records.at(3).groups.lit);
  EXPECT_NE(records.at(3).groups.lit.get(), old_morph_group);
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_FALSE(popped->has_value()) << (*popped)->message;
}

}  // namespace
