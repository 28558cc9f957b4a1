// The frame's instance table in the material table texture: line counts, the word layout, the
// refresh with its "scene_table" overflow, the texture's recreation, and the entries read back
// through the shaders' `vesk::instance`.
#include "framework/gpu_render/instance_table/instance_upload.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/instance_table/row_upload.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/math/colour.h"

namespace instance_table_test {

using namespace vesk_render;

// Entry e told apart by every word.
InstanceTableEntry numbered_entry(std::uint32_t e) {
  InstanceTableEntry entry;
  // Entry 0 holds 1 to 8 and entry 5 holds 41 to 48, so a misplaced word shows which entry and
  // position it came from. The + 1 keeps 0 out, which is left to mean padding.
  for (std::uint32_t w = 0; w < 8; ++w) entry.words[w] = e * 8 + w + 1;
  return entry;
}

std::vector<InstanceTableEntry> numbered_entries(std::uint32_t n) {
  std::vector<InstanceTableEntry> entries;
  for (std::uint32_t e = 0; e < n; ++e) entries.push_back(numbered_entry(e));
  return entries;
}

std::vector<std::uint32_t> table_words(const GpuContext& gpu, const MaterialTableTexture& table) {
  // The whole texture, material lines included. A texel is 16 bytes, four words, so texel (x, y)
  // starts at word (y * width + x) * 4.
  auto pending = gpu_readback_copy(gpu, ReadbackRequest{.texture = table.texture,
                                                        .width = table.width,
                                                        .height = table.height,
                                                        .bytes_per_texel = 16});
  EXPECT_TRUE(pending);
  // The expectation above records the failure but does not stop the function, so it must return
  // before the result is used.
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<std::uint32_t> words(bytes->size() / 4);
  std::memcpy(words.data(), bytes->data(), words.size() * 4);
  return words;
}

// The eight words at texels (x, y) and (x + 1, y).
std::array<std::uint32_t, 8> entry_at(const std::vector<std::uint32_t>& words, std::uint32_t width, std::uint32_t x,
                                      std::uint32_t y) {
  std::array<std::uint32_t, 8> out{};
  // An entry spans two neighbouring texels, 32 bytes. The width must be the table's own and words
  // the complete readback, as no bounds are checked here.
  std::memcpy(out.data(), words.data() + (std::size_t{y} * width + x) * 4, sizeof(out));
  return out;
}

TEST(InstanceTable, InterningKeepsFirstUseOrder) {
  InstanceTable table;
  EXPECT_EQ(table.intern(numbered_entry(5)), 0u);
  EXPECT_EQ(table.intern(numbered_entry(2)), 1u);
  // Interning an equal entry again returns its first index and adds nothing, so indices already
  // handed out stay valid.
  EXPECT_EQ(table.intern(numbered_entry(5)), 0u);
  EXPECT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[1], numbered_entry(2));
}

TEST(InstanceTable, LinesHoldFiveHundredTwelveEntriesLowestFirst) {
  // An empty frame still takes one line, so the table texture always has an instance line to write
  // to.
  EXPECT_EQ(instance_table_rows(0), 1u);
  EXPECT_EQ(instance_table_rows(512), 1u);
  EXPECT_EQ(instance_table_rows(513), 2u);
  const std::vector<std::uint32_t> words = instance_table_words(numbered_entries(513), 2);
  // A line is 512 entries of 8 words, 4096 words.
  ASSERT_EQ(words.size(), 2u * 4096u);
  // Entry 512 opens the upper line (texture line H - 2), entry 0 the lower one (H - 1).
  EXPECT_EQ(words[0], numbered_entry(512).words[0]);
  EXPECT_EQ(words[7], numbered_entry(512).words[7]);
  // The upper line holds a single entry; everything after its eight words is zero.
  EXPECT_EQ(words[8], 0u);
  EXPECT_EQ(words[4096], numbered_entry(0).words[0]);
  // Entry 511 is the last of the lower line: 4096 + 511 * 8 + 7 = 8191, the final word of the two
  // lines.
  EXPECT_EQ(words[4096 + 511 * 8 + 7], numbered_entry(511).words[7]);
}

TEST(InstanceTable, TooManyLinesFailAndTheNextSmallerFrameSucceeds) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // 57 texels wide: one material a line, 56 material lines beside one instance line.
  MaterialTable materials = MaterialTable::construct(gpu.device, 57, 1);
  // 56 material lines and one instance line fill the permitted 57 exactly, so a second instance
  // line is one too many.
  ASSERT_EQ(materials.table.height, 57u);
  InstanceTableUpload state;
  // 513 entries need two lines, and 56 + 2 = 58 is the count named in the error.
  const auto failed = refresh_instance_table(state, numbered_entries(513), materials, gpu.device);
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()),
            "render backend: 58 material and instance-table rows exceed device capacity; release unused materials or "
            "reduce frame entries");
  EXPECT_EQ(std::get<vesk_render::Backend>(failed.error()).operation, "scene_table");
  // The failed refresh records nothing as uploaded and leaves the texture at its old height. Had
  // it stored the entries, a later frame could take them for already written.
  EXPECT_TRUE(state.uploaded.empty());
  EXPECT_EQ(materials.table.height, 57u);

  const auto done = refresh_instance_table(state, numbered_entries(3), materials, gpu.device);
  ASSERT_TRUE(done) << to_string(done.error());
  // 512 entries of 32 bytes are 16384: the line counts in full although only three entries are
  // used.
  EXPECT_EQ(*done, 16384u) << "the lines fit: the table alone is written";
  const std::vector<std::uint32_t> words = table_words(gpu, materials.table);
  EXPECT_EQ(entry_at(words, 57, 0, 56), numbered_entry(0).words);
  // Two texels to an entry put entry 2 at x = 4, on the last line, 56.
  EXPECT_EQ(entry_at(words, 57, 4, 56), numbered_entry(2).words);
  // The same entries again write nothing.
  EXPECT_EQ(refresh_instance_table(state, numbered_entries(3), materials, gpu.device).value_or(1), 0u);
}

TEST(InstanceTable, AnotherLineCountRecreatesTheTextureWithItsMaterialRows) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  int rebuilt = 0;
  MaterialTable materials = MaterialTable::construct(gpu.device, 2048, 1, {});
  // Set after construction, so the count covers only the recreation caused by the refresh. Bind
  // groups refer to the old texture's view and have to be rebuilt once it is replaced.
  materials.hooks.rebuild_table_bind_groups = [&rebuilt] { ++rebuilt; };
  ASSERT_EQ(materials.table.height, 3u);  // 64 materials at 35 a line, one instance line
  InstanceTableUpload state;
  const auto done = refresh_instance_table(state, numbered_entries(513), materials, gpu.device);
  ASSERT_TRUE(done) << to_string(done.error());
  // A new texture starts without the old contents, so every material row is written again along
  // with the two instance lines of 16384 bytes each.
  EXPECT_EQ(*done, std::uint64_t{kMaterialRowBytes} * materials.rows.size() + 2 * 16384);
  EXPECT_EQ(materials.table.height, 4u);
  EXPECT_EQ(materials.instance_lines, 2u);
  EXPECT_EQ(rebuilt, 1);
  const std::vector<std::uint32_t> words = table_words(gpu, materials.table);
  const std::uint32_t width = materials.table.width;
  EXPECT_EQ(entry_at(words, width, 0, 2), numbered_entry(512).words) << "entry 512 at line H - 2, x = 0";
  EXPECT_EQ(entry_at(words, width, 0, 3), numbered_entry(0).words);
  EXPECT_EQ(words[0], materials.rows[0].words[0]) << "the default material row survives the recreation";
  EXPECT_EQ(words[5], materials.rows[0].words[5]);

  // The material table's own recreation re-uploads the lines through the hook.
  materials.table = MaterialTable::create_texture(gpu.device, materials.texture_capacity, 2048, 2);
  // The entries are the same as before but the texture is new, so the hook has to write them
  // regardless; the comparison that lets a refresh skip equal entries would leave the lines empty
  // here.
  instance_table_upload_hook(state, materials, gpu.device)();
  const std::vector<std::uint32_t> again = table_words(gpu, materials.table);
  EXPECT_EQ(entry_at(again, width, 0, 2), numbered_entry(512).words);
}

TEST(InstanceTable, ShadersReadTheEntriesAndTintBack) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MaterialTable materials = MaterialTable::construct(gpu.device, 2048, 1);
  InstanceTableUpload state;
  // 600 entries take two lines. Entry 513 is the second on the upper one, at x = 2, so the shader
  // has to get both the line and the column right.
  std::vector<InstanceTableEntry> entries = numbered_entries(600);
  InstanceTableEntry& probe = entries[513];
  // Channels above 1 don't fit in bytes, so the tint is stored as bytes with a separate scale. The
  // scale is 3 here, the largest channel, as the expected params.w shows.
  const PackedTint tint = pack_linear_tint({3.0f, 1.5f, 0.3f, 0.25f});
  // The order in the table is not the order the shader returns: words 1, 2, 3 and 7 come back as
  // params, words 0, 4, 5 and 6 as ids. Word 1 is an integer that arrives as the number 3.0, while
  // 2, 3 and 7 are float bits.
  probe.words = {12, 3, std::bit_cast<std::uint32_t>(0.5f), std::bit_cast<std::uint32_t>(-2.0f), 40, 2, (77u << 2) | 3,
                 std::bit_cast<std::uint32_t>(tint.scale)};
  ASSERT_TRUE(refresh_instance_table(state, entries, materials, gpu.device));
  const std::string program = R"wgsl(#import vesk::instance
fn run(i: u32) {
  let input = vesk_test_in[i];
  let extra = vesk_instance_extra(u32(input.x));
  vesk_test_out[i * 3u] = extra.params;
  vesk_test_out[i * 3u + 1u] = bitcast<vec4<f32>>(extra.ids);
  let stored = vec4<f32>(input.yzw / 255.0, 1.0);
  vesk_test_out[i * 3u + 2u] = vesk_instance_tint(stored, extra.params.w);
}
)wgsl";
  // The row's r, g, b bytes, as the unorm8x4 attribute would deliver them.
  const auto byte = [&](int shift) { return static_cast<float>((tint.packed >> shift) & 0xffu); };
  const vesk_render_testing::Bound table{0, 8, materials.table.view};
  // One input makes three outputs: params, ids and the tint. The entry index travels as a float,
  // which is exact for a number as small as 513.
  auto out = vesk_render_testing::run_kernel(gpu, program, ShaderDefs(), {{513.0f, byte(0), byte(8), byte(16)}}, 3,
                                             {table});
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ((*out)[0], (vesk_render_testing::Vec4{3.0f, 0.5f, -2.0f, 3.0f}));
  // The kernel returns floats only, so the ids came out as raw bits and are turned back before
  // they are compared as integers.
  const auto ids = std::bit_cast<std::array<std::uint32_t, 4>>((*out)[1]);
  EXPECT_EQ(ids, (std::array<std::uint32_t, 4>{12, 40, 2, (77u << 2) | 3}));
  // rgb back to linear light within the 8-bit step.
  const auto& linear = (*out)[2];
  EXPECT_NEAR(linear[0], 3.0f, 0.02f);
  EXPECT_NEAR(linear[1], 1.5f, 0.02f);
  EXPECT_NEAR(linear[2], 0.3f, 0.02f);
}

TEST(InstanceRows, UploadsWriteOnlyTheRowsThatChanged) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  InstanceRowBuffers buffers;
  std::vector<GpuInstance> rows(4);
  std::vector<vesk_math::Mat4> previous(4, vesk_math::Mat4::identity());
  std::vector<SkinnedInstanceRow> skinned(1);
  // The first upload writes everything: four instance rows and four previous matrices of 64 bytes
  // each, plus one skinned row of 80, 592 in all.
  EXPECT_EQ(upload_instance_rows(buffers, gpu.device, rows, previous, skinned), 4u * 64 + 4u * 64 + 80);
  // The buffers object remembers what was uploaded, so it has to be the same one from call to call
  // for equal rows to cost nothing.
  EXPECT_EQ(upload_instance_rows(buffers, gpu.device, rows, previous, skinned), 0u);
  rows[2].table_row = 9;
  // Only row 2 is written, 64 bytes; its unchanged neighbours, the previous matrices and the
  // skinned row are left alone.
  EXPECT_EQ(upload_instance_rows(buffers, gpu.device, rows, previous, skinned), 64u);
}

}  // namespace instance_table_test
