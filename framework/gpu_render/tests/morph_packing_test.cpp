/*
 * Checks how morph target deltas and per-frame data are laid out in one texture with rows of 2,048
 * texels. pack_morph_texels writes the deltas first, ordered by target, then vertex, then stream,
 * and the frame tail follows on a new row with weights and, for skinned meshes, matrix palettes.
 * The CPU tests cover layout, limits and error texts. The Vulkan test packs records, writes frames
 * into them, and reads texels back to confirm that growth and refused input leave the deltas
 * intact.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/morph_gpu/morph_frame_data.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/tests/float_texel_readback.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render::scene::MorphTarget;
using vesk_render::scene::MorphTargetSet;
namespace c = vesk_gpu::c;

// High enough that no set packed with it is refused for its row count.
constexpr std::uint32_t kMorphAnyRows = 8192;

// Each value depends on both base and vertex, so a texel read from the wrong target or vertex
// shows up. Base 10 and vertex 3 give (13, 7, 1.5).
std::vector<std::array<float, 3>> morph_test_deltas(std::uint32_t vertices, float base) {
  std::vector<std::array<float, 3>> deltas;
  for (std::uint32_t v = 0; v < vertices; ++v) deltas.push_back({base + v, base - v, 0.5f * v});
  return deltas;
}

MorphTargetSet morph_position_targets(std::uint32_t targets, std::uint32_t vertices) {
  MorphTargetSet set;
  // The two empty lists are the normal and tangent streams; the base of 10 x t tells targets
  // apart.
  for (std::uint32_t t = 0; t < targets; ++t) set.targets.push_back({morph_test_deltas(vertices, 10.0f * t), {}, {}});
  return set;
}

// Returns the message of a packing error. Another kind of error yields a text that matches no
// expected message, so the caller's comparison fails and prints it.
std::string morph_message(const RenderError& error) {
  const auto* backend = std::get_if<vesk_render::Backend>(&error);
  if (backend == nullptr) return "not a backend error: " + to_string(error);
  EXPECT_EQ(backend->operation, "pack_morph_targets");
  return backend->message;
}

TEST(MorphPacking, TwoPositionTargetsTakeOneTexelPerTargetAndVertex) {
  auto packed = pack_morph_texels(morph_position_targets(2, 1000), 1000, kMorphAnyRows);
  ASSERT_TRUE(packed) << to_string(packed.error());
  EXPECT_EQ(packed->streams, 1u);
  EXPECT_EQ(packed->rows, 1u);
  // 2 x 1000 deltas are padded to one whole row.
  EXPECT_EQ(packed->texels.size(), 2048u);
  // Target 1, vertex 0 is texel (1 x 1000 + 0) x 1; the 48 texels past the 2,000 deltas are zero.
  EXPECT_EQ(packed->texels[1000], (MorphTexel{10.0f, 10.0f, 0.0f, 0.0f}));
  // The last delta, target 1 vertex 999: 10 + 999, 10 - 999 and 999 / 2.
  EXPECT_EQ(packed->texels[1999], (MorphTexel{1009.0f, -989.0f, 499.5f, 0.0f}));
  EXPECT_EQ(packed->texels[2000], MorphTexel{});
}

TEST(MorphPacking, AnyTargetWithNormalsGivesEveryTargetANormalTexel) {
  MorphTargetSet set;
  set.targets.push_back({morph_test_deltas(3, 1.0f), morph_test_deltas(3, 5.0f), {}});
  set.targets.push_back({morph_test_deltas(3, 2.0f), {}, {}});
  auto packed = pack_morph_texels(set, 3, kMorphAnyRows);
  ASSERT_TRUE(packed) << to_string(packed.error());
  EXPECT_EQ(packed->streams, 2u);
  EXPECT_EQ(packed->texels[1], (MorphTexel{5.0f, 5.0f, 0.0f, 0.0f}));  // target 0 vertex 0 normal
  for (std::uint32_t v = 0; v < 3; ++v) {
    // With two streams, a texel sits at (target x 3 + vertex) x 2 + stream. Target 1 has no
    // normals, yet its slots must exist and hold zero, or the shared index formula would read the
    // wrong vertex.
    EXPECT_EQ(packed->texels[(3 + v) * 2], (MorphTexel{2.0f + v, 2.0f - v, 0.5f * v, 0.0f}));
    EXPECT_EQ(packed->texels[(3 + v) * 2 + 1], MorphTexel{}) << "target 1 vertex " << v;
  }
  // Streams are counted over the whole set: target 0 brings normals and target 1 tangents, which
  // makes three with positions.
  set.targets[1].tangents = morph_test_deltas(3, 0.0f);
  EXPECT_EQ(morph_stream_count(set), 3u);
}

TEST(MorphPacking, RefusedSetsNameWhatIsWrong) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each bad entry sits in a different target or stream, so the message has to name the right one.
  MorphTargetSet short_normals = morph_position_targets(2, 4);
  short_normals.targets[1].normals = morph_test_deltas(3, 0.0f);
  MorphTargetSet infinite = morph_position_targets(1, 4);
  infinite.targets[0].tangents = morph_test_deltas(4, 0.0f);
  infinite.targets[0].tangents[2][1] = std::numeric_limits<float>::infinity();
  MorphTargetSet not_a_number = morph_position_targets(3, 4);
  not_a_number.targets[2].positions[0][0] = nan;
  struct Case {
    const char* name;
    MorphTargetSet set;
    std::string message;
  };
  const std::vector<Case> cases{
      {"empty", {}, "morph targets refused: a morph target set needs at least one target"},
      {"257 targets", morph_position_targets(257, 1),
       "morph targets refused: 257 morph targets exceed the 256 one mesh may carry"},
      {"V - 1 normals", short_normals,
       "morph targets refused: morph target 1 normals has 3 entries but the mesh has 4 vertices; give one entry per "
       "vertex or leave the stream empty"},
      {"infinite tangent", infinite, "morph targets refused: morph target 0 tangents holds a non-finite value"},
      {"NaN position", not_a_number, "morph targets refused: morph target 2 positions holds a non-finite value"},
  };
  for (const Case& k : cases) {
    // The 257 targets have one vertex each but are packed against 4, so their expected message
    // also requires the target count to be checked before the stream lengths.
    auto packed = pack_morph_texels(k.set, 4, kMorphAnyRows);
    ASSERT_FALSE(packed) << k.name;
    EXPECT_EQ(morph_message(packed.error()), k.message) << k.name;
  }
  // 256 targets are still accepted, so the limit is inclusive.
  EXPECT_TRUE(pack_morph_texels(morph_position_targets(256, 1), 1, kMorphAnyRows));
}

TEST(MorphPacking, RowsUpToTheDeviceLimitPack) {
  // 2 targets of 2,048 vertices fill 2 rows exactly; one vertex more needs 3.
  auto at_limit = pack_morph_texels(morph_position_targets(2, 2048), 2048, 2);
  ASSERT_TRUE(at_limit) << to_string(at_limit.error());
  EXPECT_EQ(at_limit->rows, 2u);
  // 2 x 2049 = 4098 texels, two more than the 4096 that two rows hold.
  auto over = pack_morph_texels(morph_position_targets(2, 2049), 2049, 2);
  ASSERT_FALSE(over);
  EXPECT_EQ(morph_message(over.error()),
            "2 morph targets of 2049 vertices need 3 texture rows; this device allows 2: use fewer targets or split "
            "the mesh");
}

TEST(MorphPacking, TexelCountDoesNotWrapOnHugeMeshes) {
  // 256 targets without deltas over 2^24 vertices address 2^32 texels: counted in 32 bits that is
  // 0, one row, and a texture far shorter than what the shader reads.
  MorphTargetSet set;
  // Targets with empty streams cost almost no memory here. Packed, they would take 2^32 texels of
  // four floats, or 64 GiB, so the refusal has to come before the texels are allocated.
  set.targets.resize(256);
  auto packed = pack_morph_texels(set, 1u << 24, 16384);
  ASSERT_FALSE(packed);
  EXPECT_EQ(morph_message(packed.error()),
            "256 morph targets of 16777216 vertices need 2097152 texture rows; this device allows 16384: use fewer "
            "targets or split the mesh");
}

TEST(MorphFrameData, TailRowsAndMeshBlock) {
  // Three delta rows plus the tail rounded up to whole rows: 2,048 texels fill one row and 2,049
  // need two.
  for (const auto& [texels, rows] : {std::pair<std::uint64_t, std::uint32_t>{0, 3}, {2048, 4}, {2049, 5}}) {
    auto needed = morph_rows_needed(3, texels, 8);
    ASSERT_TRUE(needed);
    EXPECT_EQ(*needed, rows) << texels << " tail texels";
  }
  auto refused = morph_rows_needed(3, 2049, 4);
  ASSERT_FALSE(refused);
  const auto* backend = std::get_if<vesk_render::Backend>(&refused.error());
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->operation, "write_frame");
  EXPECT_EQ(backend->message,
            "morph deltas and frame deformation data need 5 texture rows; this device allows 4: use fewer targets or "
            "split the mesh");

  // A mesh that is not skinned carries only its weights: z = w = first weight texel + weights.
  EXPECT_EQ(morph_mesh_block(7, 2, 5, 0), (MorphMeshBlock{7, 4096, 4101, 4101}));
  // Two delta rows place the first weight at 2 x 2048 = 4096. Five weights end at 4101, and three
  // joints of four texels each end at 4113.
  EXPECT_EQ(morph_mesh_block(7, 2, 5, 3), (MorphMeshBlock{7, 4096, 4101, 4113}));
  const std::vector<float> weights{0.25f, 0.75f};
  // One texel per weight, with the value in its first component.
  EXPECT_EQ(morph_frame_tail(weights, std::nullopt).size(), 2u);
  std::vector<vesk_math::Mat4> baked(1), joints(2), previous(3);
  joints[1].m[13] = 9.0f;  // column 3, row 1
  // Behind the weights come the baked, joint and previous matrices in that order, one texel per
  // column: 2 + 4 x (1 + 2 + 3) = 26.
  const auto tail = morph_frame_tail(weights, MorphTailPalettes{baked, joints, previous});
  ASSERT_EQ(tail.size(), 2u + 4 * 6);
  EXPECT_EQ(tail[1], (MorphTexel{0.75f, 0, 0, 0}));
  // Skips two weights, the baked matrix and joint 0, then takes column 3 of joint 1.
  EXPECT_EQ(tail[2 + 4 * 2 + 3], (MorphTexel{0, 9.0f, 0, 0}));
}

// Owns the layouts, light buffer and joint palettes that pack_morph_targets receives as its
// sources, so the GPU test needs no full scene.
struct MorphGpuFixture {
  SceneLayouts layouts;
  vesk_gpu::BufferHandle light2d;
  JointPalette palette;
  JointPalette previous;
  Group1Sources sources() const { return {layouts, light2d, palette, previous}; }
};
MorphGpuFixture morph_gpu_fixture(const vesk_gpu::Device& device) {
  auto palette = create_joint_palette(device, false, "scene-joint-palette");
  auto previous = create_joint_palette(device, false, "scene-prev-joint-palette");
  EXPECT_TRUE(palette && previous);
  auto light2d = device.create_buffer({"light2d", c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                                       light2d_array_size, false});
  EXPECT_TRUE(light2d);
  return {create_scene_layouts(device, {}), *light2d, *palette, *previous};
}

TEST(MorphPackingGpu, DeltasTailAndGrowthReadBackAsPacked) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  const MorphGpuFixture fixture = morph_gpu_fixture(gpu.device);
  MorphRecords records;
  MorphTargetSet set;
  set.targets.push_back({morph_test_deltas(1500, 1.0f), morph_test_deltas(1500, 100.0f), {}});
  // Collects validation errors from all the GPU work up to the pop at the end of the test.
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto packed = pack_morph_targets(records, gpu.device, *limits, fixture.sources(), false, 4, set, 320, 1500);
  ASSERT_TRUE(packed) << to_string(packed.error());
  ASSERT_TRUE(records.contains(4));
  MorphRecord& record = records.at(4);
  EXPECT_EQ(record.packed.rows, 2u);  // 3,000 texels
  EXPECT_EQ(record.texture_rows, 2u);
  EXPECT_TRUE(record.groups.lit && record.groups.prepass && record.groups.shadow);
  // Coordinates are column and row. Texel 2999 is 2048 + 951, so (951, 1) holds the last normal
  // and (952, 1) is the first padding texel.
  const auto before = vesk_render_testing::fetch_texels(gpu, record.deformation.view, {{0, 0}, {1, 0}, {951, 1}, {952, 1}});
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[0], (MorphTexel{1, 1, 0, 0}));
  EXPECT_EQ(before[1], (MorphTexel{100, 100, 0, 0}));
  EXPECT_EQ(before[2], (MorphTexel{100 + 1499, 100 - 1499, 0.5f * 1499, 0}));  // texel 2,999
  EXPECT_EQ(before[3], MorphTexel{});

  // 2,049 weights add two rows to the two delta rows: the texture grows to 4 and keeps its deltas.
  std::vector<float> weights(2049, 0.0f);
  weights[2048] = 0.5f;
  auto grown = write_morph_frame(record, gpu.device, *limits, weights, std::nullopt);
  ASSERT_TRUE(grown) << to_string(grown.error());
  EXPECT_TRUE(*grown);
  EXPECT_EQ(record.texture_rows, 4u);
  // Weight 2048 is the first texel of the tail's second row, which is row 2 + 1 = 3 of the
  // texture.
  const auto after = vesk_render_testing::fetch_texels(gpu, record.deformation.view, {{1, 0}, {0, 3}, {1, 3}});
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], (MorphTexel{100, 100, 0, 0}));
  EXPECT_EQ(after[1], (MorphTexel{0.5f, 0, 0, 0}));
  EXPECT_EQ(after[2], MorphTexel{});
  // The result tells whether the texture grew; four rows now suffice, so the same weights report
  // false.
  auto again = write_morph_frame(record, gpu.device, *limits, weights, std::nullopt);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);

  // Only a skinned mesh copies the palettes behind its weights.
  MorphTargetSet small = morph_position_targets(1, 4);
  ASSERT_TRUE(pack_morph_targets(records, gpu.device, *limits, fixture.sources(), true, 8, small, 0, 4));
  std::vector<vesk_math::Mat4> joints(2, vesk_math::Mat4::identity());
  joints[1].m[12] = 7.0f;
  const std::vector<vesk_math::Mat4> previous(2);
  // Only mesh 8 is listed as skinned, so mesh 4 must get weights alone from the same call.
  const std::unordered_map<std::uint32_t, SkinnedMeshEntry> skinned{{8, SkinnedMeshEntry{}}};
  const std::vector<float> two_weights{0.25f, 0.5f};
  auto frames = write_morph_frames(records, gpu.device, *limits, skinned, two_weights, MorphTailPalettes{{}, joints, previous});
  ASSERT_TRUE(frames) << to_string(frames.error());
  // Tails are padded to whole rows, so mesh 4 also drops from the two rows of its earlier 2,049
  // weights to one.
  EXPECT_EQ(records.at(8).frame_tail.size(), 2048u);
  EXPECT_EQ(records.at(4).frame_tail.size(), 2048u);
  // Row 0 holds the four deltas and row 1 the tail: weights at 0 and 1, joint 0 at 2 to 5, joint 1
  // at 6 to 9, previous matrices from 10.
  const auto skinned_tail = vesk_render_testing::fetch_texels(gpu, records.at(8).deformation.view, {{1, 1}, {6, 1}, {10, 1}});
  ASSERT_EQ(skinned_tail.size(), 3u);
  EXPECT_EQ(skinned_tail[0], (MorphTexel{0.5f, 0, 0, 0}));
  EXPECT_EQ(skinned_tail[1], (MorphTexel{1, 0, 0, 0}));  // joint 1, column 0
  EXPECT_EQ(skinned_tail[2], MorphTexel{});             // the previous palette's zero matrices
  const auto first_joint_last_column = vesk_render_testing::fetch_texels(gpu, records.at(8).deformation.view, {{5, 1}, {9, 1}});
  ASSERT_EQ(first_joint_last_column.size(), 2u);
  EXPECT_EQ(first_joint_last_column[0], (MorphTexel{0, 0, 0, 1}));
  EXPECT_EQ(first_joint_last_column[1], (MorphTexel{7, 0, 0, 1}));
  // A copied palette would put joint 0's first column, (1, 0, 0, 0), in this texel.
  EXPECT_TRUE(records.at(4).frame_tail[2] == MorphTexel{});  // weights only

  // A refused set leaves the record it had.
  auto refused = pack_morph_targets(records, gpu.device, *limits, fixture.sources(), false, 4, {}, 0, 1500);
  EXPECT_FALSE(refused);
  EXPECT_EQ(records.at(4).packed.rows, 2u);
  // Popped last, so uploads, growth and the refused call are all covered; an empty optional means
  // that no validation error was raised.
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_FALSE(popped->has_value()) << (*popped)->message;
}

}  // namespace
