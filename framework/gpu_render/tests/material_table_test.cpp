/*
 * Checks the material table, a texture that holds one row of 57 texels per material, with lines
 * for instance entries at the bottom. upsert maps an id to a row, grows the texture when the soft
 * capacity is reached and uploads the row; release hands a row back once the frame has passed its
 * last use. The id maps live in a MaterialRowMaps beside the table and are passed to each of these
 * calls. Most tests give material n the red value n, so a readback shows which material lies in
 * which row.
 */
#include "framework/gpu_render/material_table/material_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/material_table/colour.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using material::Material;
using material::MaterialTexture;

// A material told apart by its base colour's red channel.
Material numbered(std::uint32_t n) {
  Material m;
  m.base_color = {static_cast<float>(n), 0.25f, 0.5f, 1.0f};
  return m;
}

AssetLease material_id(std::uint32_t n) { return AssetLease{n, 1}; }

// The whole table texture as words, line by line.
std::vector<std::uint32_t> read_table(const GpuContext& gpu, const MaterialTable& table) {
  // A table texel is four 32-bit components, hence 16 bytes. The copy covers the instance lines as
  // well as the material lines.
  auto pending = gpu_readback_copy(gpu, ReadbackRequest{.texture = table.table.texture,
                                                        .width = table.table.width,
                                                        .height = table.table.height,
                                                        .bytes_per_texel = 16});
  EXPECT_TRUE(pending);
  // Callers index the result directly, so they first assert that it is not empty.
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<std::uint32_t> words(bytes->size() / 4);
  std::memcpy(words.data(), bytes->data(), words.size() * 4);
  return words;
}

// The base colour is texel 0 of a row and red its first word, so x has to be a multiple of 57 to
// hit a row's start.
float red_at(const std::vector<std::uint32_t>& words, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return std::bit_cast<float>(words[(std::size_t{y} * width + x) * 4]);
}

// The width is cut to whole rows: 2048 holds 35 rows of 57 texels, which makes 1995. The height is
// the lines needed for the capacity plus the instance lines, so 70 rows take 2 + 1 = 3 lines, and
// 71 rows with two instance lines take 3 + 2 = 5.
TEST(MaterialTable, TextureShapeFollowsTheWidthBaseCapacityAndInstanceLines) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    std::uint32_t capacity, width_base, instance_lines, width, height;
  };
  for (const Case& c : {Case{64, 2048, 1, 1995, 3}, Case{70, 2048, 1, 1995, 3}, Case{71, 2048, 2, 1995, 5},
                        Case{1, 57, 1, 57, 2}, Case{3, 120, 1, 114, 3}}) {
    const MaterialTableTexture made = MaterialTable::create(gpu.device, c.capacity, c.width_base, c.instance_lines);
    EXPECT_EQ(made.width, c.width) << c.capacity << " " << c.width_base;
    EXPECT_EQ(made.height, c.height) << c.capacity << " " << c.width_base;
    const auto extent = vesk_gpu::texture_size(made.texture);
    EXPECT_EQ(extent.width, c.width);
    EXPECT_EQ(extent.height, c.height);
  }
  // This style runs the death test in a freshly started copy of the test program. A plain fork
  // would carry over a process in which the GPU driver may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A width of 56 cannot hold even one row.
  EXPECT_DEATH((void)MaterialTable::create(gpu.device, 64, 56, 1), "at least 57");
}

// Construction already puts the default material in row 0, so the ids 1 to 35 get the rows of the
// same number. That is one row more than the first line holds.
TEST(MaterialTable, RowsLandAtTheirLineAndTexel) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable table = MaterialTable::construct(gpu.device, 2048, 1);
  MaterialRowMaps maps;
  for (std::uint32_t n = 1; n <= 35; ++n) {
    auto placed = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
    ASSERT_TRUE(placed) << to_string(placed.error());
    EXPECT_EQ(placed->row, n);
  }
  const std::vector<std::uint32_t> words = read_table(gpu, table);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(red_at(words, 1995, 0, 0), 1.0f);  // row 0, the default material
  EXPECT_EQ(red_at(words, 1995, 1938, 0), 34.0f);
  EXPECT_EQ(red_at(words, 1995, 0, 1), 35.0f);
  // This is where row 36 would start, and it has not been written.
  EXPECT_EQ(red_at(words, 1995, 57, 1), 0.0f);
  // The row's other texels follow in the same line.
  EXPECT_EQ(std::bit_cast<float>(words[(std::size_t{1995} + 2) * 4 + 1]), table.rows[35].get(2, 1));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Rows 0 to 35 exist, so 36 is the first index out of range.
  EXPECT_DEATH(table.write_row(gpu.device, 36), "past the table's rows");
}

TEST(MaterialTable, InstanceEntriesFillTheBottomLinesUpward) {
  struct Case {
    std::uint32_t entry, x, y;
  };
  for (const Case& c : {Case{0, 0, 4}, Case{511, 1022, 4}, Case{512, 0, 3}, Case{513, 2, 3}}) {
    const InstanceEntryTexel at = instance_entry_texel(5, c.entry);
    EXPECT_EQ(at.x, c.x) << c.entry;
    EXPECT_EQ(at.y, c.y) << c.entry;
  }
}

TEST(MaterialTable, GrowingRecreatesTheTextureAndUploadsEveryRow) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // The callbacks below write to this list by reference, so it is declared before the table and
  // outlives it.
  std::vector<std::string> calls;
  MaterialTable table =
      MaterialTable::construct(gpu.device, 2048, 1,
                               {.upload_instance_table = [&] { calls.push_back("instance table"); },
                                .rebuild_table_bind_groups = [&] { calls.push_back("bind groups"); }});
  MaterialRowMaps maps;
  EXPECT_EQ(table.soft_capacity, 64u);
  std::uint32_t n = 1;
  // Row 0 counts towards the capacity of 64, so 63 more materials fit before the texture has to
  // grow.
  for (; n < 64; ++n) {
    auto placed = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
    ASSERT_TRUE(placed);
    ASSERT_FALSE(placed->recreated) << n;
  }
  // Neither construction nor an upsert that fits runs the callbacks.
  EXPECT_TRUE(calls.empty());
  struct Step {
    std::uint32_t row, soft_capacity, height;
  };
  // The capacity grows by a quarter, 64 to 80 to 100. Both need 3 material lines and 1 instance
  // line, so the second step recreates the texture although its height stays at 4.
  for (const Step& step : {Step{64, 80, 4}, Step{80, 100, 4}}) {
    for (; n < step.row; ++n) ASSERT_TRUE(table.upsert(maps, {}, gpu.device, material_id(n), numbered(n)));
    auto placed = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->recreated) << step.row;
    EXPECT_EQ(placed->row, step.row);
    EXPECT_EQ(table.soft_capacity, step.soft_capacity);
    EXPECT_EQ(table.table.height, step.height);
    // The order matters: the instance entries share the new texture and are uploaded first, then
    // the bind groups are rebuilt.
    EXPECT_EQ(calls, (std::vector<std::string>{"instance table", "bind groups"})) << step.row;
    calls.clear();
    ++n;
    // Every earlier row is in the new texture.
    const std::vector<std::uint32_t> words = read_table(gpu, table);
    ASSERT_FALSE(words.empty());
    for (std::uint32_t row : {1u, 34u, 63u, step.row}) {
      EXPECT_EQ(red_at(words, 1995, (row % 35) * 57, row / 35), static_cast<float>(row)) << row;
    }
  }
}

// At the maximum a new material is refused with an error, but its id is still mapped to row 0, so
// it can be drawn with the default material. The fallback set remembers such ids, and a later
// upsert tries them again.
TEST(MaterialTable, TheCapacityStopsAtTheMaximumAndAFullTableSendsNewMaterialsToRowZero) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable table = MaterialTable::construct(gpu.device, 114, 1);  // 2 a line, 226 at most
  MaterialRowMaps maps;
  EXPECT_EQ(table.maximum_capacity(), 226u);
  std::uint32_t n = 1;
  // The ids 1 to 225 and row 0 fill all 226 rows.
  for (; n < 226; ++n) {
    auto placed = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
    ASSERT_TRUE(placed) << n;
    ASSERT_LE(table.soft_capacity, 226u);
  }
  // Growth lands on the maximum itself and does not overshoot it by the usual step.
  EXPECT_EQ(table.soft_capacity, 226u);
  EXPECT_EQ(table.table.height, 113u + 1u);
  auto full = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), RenderError(TableFull{RenderTable::Material, 226}));
  EXPECT_EQ(to_string(full.error()), "material table is full (226 on this device); release unused materials");
  EXPECT_EQ(maps.rows.at(material_id(n)), 0u);
  EXPECT_TRUE(maps.fallback.contains(material_id(n)));
  // The frame's other materials still upload.
  auto changed = table.upsert(maps, {}, gpu.device, material_id(7), numbered(700));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->row, 7u);
  // Releasing the fallback id frees nothing; releasing a real row lets the fallback id in.
  table.release(maps, material_id(n));
  EXPECT_FALSE(maps.rows.contains(material_id(n)));
  // Row 0 is shared by all fallback ids and must not be queued for reuse. The live count still
  // includes it.
  EXPECT_TRUE(table.pending_rows.empty());
  EXPECT_EQ(table.live_rows, 226u);
  // The table is still full, so the id is refused and goes back to the fallback set.
  ASSERT_FALSE(table.upsert(maps, {}, gpu.device, material_id(n), numbered(n)));
  table.release(maps, material_id(9));
  // The fallback id is treated as new and not as a replacement of row 0. Row 9 was not marked as
  // drawn, so it is free at once.
  auto retried = table.upsert(maps, {}, gpu.device, material_id(n), numbered(n));
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->row, 9u);
  EXPECT_FALSE(maps.fallback.contains(material_id(n)));
}

TEST(MaterialTable, ReleasedRowsWaitUntilTheFramePassedTheirLastUse) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable table = MaterialTable::construct(gpu.device, 2048, 1);
  MaterialRowMaps maps;
  table.current_frame = 5;
  const std::uint32_t unused = table.upsert(maps, {}, gpu.device, material_id(1), numbered(1))->row;
  const std::uint32_t drawn = table.upsert(maps, {}, gpu.device, material_id(2), numbered(2))->row;
  // Tests set by hand what drawing would record; the release below then has to keep the row for
  // this frame.
  table.records[drawn].held = 1;  // the draw gathering's mark for this frame
  table.records[drawn].last_use_frame = 5;
  table.release(maps, material_id(1));
  table.release(maps, material_id(2));
  // Both releases lower the live count at once, even though one row is still waiting. Only row 0
  // is left.
  EXPECT_EQ(table.live_rows, 1u);
  EXPECT_EQ(table.upsert(maps, {}, gpu.device, material_id(3), numbered(3))->row, unused);
  EXPECT_EQ(table.pending_rows, std::vector<std::uint32_t>{drawn});
  // Row 2 is still in use by frame 5, so the table takes a new row instead.
  EXPECT_EQ(table.upsert(maps, {}, gpu.device, material_id(4), numbered(4))->row, 3u);
  // The frame is now past the last use in frame 5, so the next upsert can take the waiting row.
  table.current_frame = 6;
  EXPECT_EQ(table.upsert(maps, {}, gpu.device, material_id(5), numbered(5))->row, drawn);
  EXPECT_EQ(table.records[drawn].generation, 1u);
  // Row 0 and unknown ids are never released.
  maps.rows.insert_or_assign(material_id(9), 0);
  table.release(maps, material_id(9));
  table.release(maps, material_id(10));
  EXPECT_TRUE(table.pending_rows.empty());
}

TEST(MaterialTable, ReplacingAMappedIdWithoutARowIsRefused) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable table = MaterialTable::construct(gpu.device, 2048, 1);
  MaterialRowMaps maps;
  // Row 5 is mapped here without the table having made it. A mapped id means a replacement, so the
  // upsert must refuse instead of writing past the rows, and it leaves the mapping and the single
  // default row as they were.
  maps.rows.insert_or_assign(material_id(1), 5);
  auto refused = table.upsert(maps, {}, gpu.device, material_id(1), numbered(1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            RenderError(Backend{"upsert", "material 5 is not registered; register it before replacing it"}));
  EXPECT_EQ(maps.rows.at(material_id(1)), 5u);
  EXPECT_EQ(table.rows.size(), 1u);
}

// Retargeting replaces a handle in the rows that use it, refreshes their linear flags and feature
// word, and passes the old handle to the callback only when the new one lies in another storage.
TEST(MaterialTable, RetargetingRewritesRowsAndReleasesOnlyAnotherStorage) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable table = MaterialTable::construct(gpu.device, 2048, 1);
  MaterialRowMaps maps;
  const AssetLease block{1, 0};
  const AssetLease albedo{2, 0};
  Material m;
  m.base_color_texture = MaterialTexture(block);
  m.normal_texture = MaterialTexture(albedo);
  const std::uint32_t row = table.upsert(maps, {{block, 1045}, {albedo, 7}}, gpu.device, material_id(1), m)->row;
  // The new handle is marked linear before any row uses it, so the flag has to be picked up during
  // the retargeting itself.
  table.set_handle_linear(gpu.device, 1301, true);
  struct Case {
    std::uint32_t from, to, slot;
    std::vector<std::uint32_t> released;
    bool word_bit;
  };
  // 1045 and 1301 differ by 256 and count as the same storage, so nothing is released; moving from
  // 7 to 9 releases 7. The second case changes the normal map in slot 2, and the word keeps its
  // bit because the base colour still uses the linear handle 1301.
  for (const Case& c : {Case{1045, 1040 + 256 + 5, 0, {}, true}, Case{7, 9, 2, {7}, true}}) {
    std::vector<std::uint32_t> released;
    retarget_texture_handle(table, gpu.device, c.from, c.to, [&](std::uint32_t h) { released.push_back(h); });
    EXPECT_EQ(table.rows[row].get_u32(slot_texel(c.slot), 3), c.to) << c.from;
    EXPECT_EQ(released, c.released) << c.from;
    EXPECT_EQ((table.words[row] & kLinearColourBit) != 0, c.word_bit) << c.from;
  }
  // The uploaded row reads the new handle and its linear flag.
  const std::vector<std::uint32_t> words = read_table(gpu, table);
  ASSERT_FALSE(words.empty());
  const std::size_t texel12 = std::size_t{row} * 57 + 12;
  // Handles and flags are stored as float values, not as integer bits, so the handle reads back as
  // 1301.0.
  EXPECT_EQ(std::bit_cast<float>(words[(texel12 - 1) * 4 + 3]), 1301.0f);
  EXPECT_EQ(std::bit_cast<float>(words[texel12 * 4 + 3]), static_cast<float>(kSlotFlagLinear));
  // Taking the handle out of the linear set clears the flag and the word's bit.
  table.set_handle_linear(gpu.device, 1301, false);
  // The stored row is corrected too, not just the set of linear handles, so a later upload of the
  // row cannot bring the flag back.
  EXPECT_EQ(table.rows[row].get_u32(12, 3), 0u);
  EXPECT_EQ(table.words[row] & kLinearColourBit, 0u);
}

}  // namespace
