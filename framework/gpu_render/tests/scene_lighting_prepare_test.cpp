// The frame's light rows, decals, uniform light array, froxel grid and reflection probes; on
// lavapipe the prepared grid, rows and view uniform go through the real assignment kernel and
// its records are checked against an assignment computed here.
#include "framework/gpu_render/scene_pass/scene_lighting_prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/tests/kernel_buffers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/math/transform.h"

namespace scene_lighting_prepare_test_cases {

using namespace vesk_render;
using scene::ClusterLight;
using vesk_math::Mat4;
using vesk_math::Vec3;

// The lease's numbers differ from the handle 5 it maps to below, so a row that stored the lease
// instead of the handle would be noticed.
constexpr AssetLease kDecalTexture{3, 1};

// Does no checking of its own: tests pass a range of 0 or -1 on purpose to reach the edge cases.
ClusterLight lighting_point(Vec3 at, float range) {
  ClusterLight light;
  light.position = at;
  light.range = range;
  light.color = {1, 1, 1, 1};
  light.intensity = 2.0f;
  return light;
}

scene::Decal lighting_decal(Vec3 at, float size) {
  scene::Decal decal;
  decal.transform = Mat4::identity();
  // Matrix elements are addressed column first, so the diagonal is the scale and column 3 the
  // translation.
  decal.transform.at(0, 0) = decal.transform.at(1, 1) = decal.transform.at(2, 2) = size;
  decal.transform.at(3, 0) = at.x;
  decal.transform.at(3, 1) = at.y;
  decal.transform.at(3, 2) = at.z;
  decal.texture = kDecalTexture;
  // 0 and 1 are unchanged by the sRGB conversion; only the 0.5 in green can show that it took
  // place.
  decal.color = {1.0f, 0.5f, 0.0f, 1.0f};
  return decal;
}

const TextureHandleMap& lighting_textures() {
  // Static because ClusterLightInputs keeps a pointer to the map, which must stay valid for as
  // long as the inputs are used.
  static const TextureHandleMap map = {{kDecalTexture, 5}};
  return map;
}

std::string error_text(const RenderError& error) { return to_string(error); }

TEST(ClusterRows, LightsShadowSlotsAndDecalRows) {
  std::vector<ClusterLight> lights = {lighting_point({1, 2, 3}, 4), lighting_point({0, 0, 0}, 1)};
  lights[1].kind = scene::kClusterSpotLight;
  // Light 1 owns shadow slot 3. Rows store the slot plus one, which leaves 0 free to mean no
  // shadow.
  const std::vector<LocalShadow> shadows = {{{}, 1, 3}};
  const std::vector<scene::Decal> decals = {lighting_decal({2, 0, -1}, 2.0f)};
  auto rows = build_cluster_rows(lights, decals, shadows, lighting_textures());
  ASSERT_TRUE(rows) << error_text(rows.error());
  // Lights come first with one row each, then two rows for each decal: 2 + 2 × 1 = 4.
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0], *scene::cluster_light_to_gpu(lights[0], 0));
  EXPECT_EQ((*rows)[1].outer_kind[2], 4.0f) << "slot 3 is table row 4";
  EXPECT_EQ((*rows)[0].outer_kind[2], 0.0f) << "no local shadow";
  const scene::ClusterLightGpu& first = (*rows)[2];
  EXPECT_EQ(first.position_range, (std::array<float, 4>{2, 0, -1, 3.0f})) << "centre and 0.5 × (2 + 2 + 2)";
  // The decal scales by 2 and moves x by 2, so its inverse maps x to 0.5x - 1, which gives (0.5,
  // 0, 0, -1).
  EXPECT_EQ(first.color_intensity, (std::array<float, 4>{0.5f, 0, 0, -1.0f})) << "inverse row 0";
  const scene::ClusterLightGpu& second = (*rows)[3];
  // The fourth component is the range the assignment tests. At zero it keeps this data-only row
  // out of every froxel; shading reaches it through the first row.
  EXPECT_EQ(second.position_range, (std::array<float, 4>{5.0f, 0.0f, 0.0f, 0.0f})) << "handle, threshold, radius 0";
  EXPECT_FLOAT_EQ(second.color_intensity[1], vesk_math::srgb_to_linear(0.5f));
  EXPECT_EQ(second.direction_inner, (std::array<float, 4>{}));

  // The validation yields each light's row or its first bad field.
  lights.push_back(lighting_point({0, 0, 0}, -1.0f));
  std::size_t seen = 0;
  // A bad light yields an error in its place and the walk goes on, so all three results are seen
  // and the first two hold rows.
  for (const auto& row : validate_cluster_lights(lights)) {
    EXPECT_EQ(row.has_value(), seen < 2) << seen;
    ++seen;
  }
  EXPECT_EQ(seen, 3u);
  auto bad = build_cluster_rows(lights, {}, {}, lighting_textures());
  ASSERT_FALSE(bad);
  EXPECT_EQ(error_text(bad.error()), "invalid clustered lights: cluster light 2 has invalid range");

  struct DecalCase {
    const char* label;
    scene::Decal decal;
    std::string message;
  };
  scene::Decal flat = lighting_decal({0, 0, 0}, 1.0f);
  // A zero on the diagonal makes the matrix singular, so the inverse the decal row needs doesn't
  // exist.
  flat.transform.at(1, 1) = 0.0f;
  scene::Decal facing = lighting_decal({0, 0, 0}, 1.0f);
  // The bound is exclusive, so exactly 1 is already rejected.
  facing.facing_threshold = 1.0f;
  scene::Decal nan_colour = lighting_decal({0, 0, 0}, 1.0f);
  nan_colour.color[3] = std::numeric_limits<float>::quiet_NaN();
  scene::Decal missing = lighting_decal({0, 0, 0}, 1.0f);
  // This decal is valid except that its lease has no entry in the texture map.
  missing.texture = AssetLease{9, 1};
  const DecalCase cases[] = {
      {"zero scale", flat, "invalid decal: decal 0: transform is not finite and invertible"},
      {"threshold 1", facing, "invalid decal: decal 0: color and facing_threshold must be finite, facing_threshold below 1"},
      {"NaN alpha", nan_colour, "invalid decal: decal 0: color and facing_threshold must be finite, facing_threshold below 1"},
  };
  // Each decal is passed alone, so every message names decal 0.
  for (const DecalCase& test : cases) {
    const std::vector<scene::Decal> one = {test.decal};
    auto result = build_cluster_rows({}, one, {}, lighting_textures());
    ASSERT_FALSE(result) << test.label;
    EXPECT_EQ(error_text(result.error()), test.message) << test.label;
  }
  const std::vector<scene::Decal> unknown = {missing};
  auto not_uploaded = build_cluster_rows({}, unknown, {}, lighting_textures());
  ASSERT_FALSE(not_uploaded);
  // A texture that isn't uploaded has its own error type, so a caller can tell it from invalid
  // decal data.
  EXPECT_TRUE(std::holds_alternative<TextureNotUploaded>(not_uploaded.error()));
}

TEST(ClusterRows, UniformArrayLimitAndEmptyCounts) {
  const auto empty = uniform_light_array({}, 0, 0);
  ASSERT_TRUE(empty);
  // The size doesn't depend on the number of rows: 64 rows × 64 bytes + 16 bytes of counts, even
  // with nothing to light.
  ASSERT_EQ(empty->size(), 4112u);
  EXPECT_EQ(*empty, std::vector<std::byte>(4112)) << "4096 zero bytes and counts (0, 0, 0, 0)";

  const std::vector<ClusterLight> lights(30, lighting_point({0, 0, 0}, 1));
  // Chosen to fill the array exactly: 30 lights + 2 × 17 decal rows = 64.
  std::vector<scene::Decal> decals(17, lighting_decal({0, 0, 0}, 1.0f));
  auto rows = build_cluster_rows(lights, decals, {}, lighting_textures());
  ASSERT_TRUE(rows);
  auto full = uniform_light_array(*rows, 30, 17);
  ASSERT_TRUE(full) << "64 rows fit";
  std::uint32_t counts[4];
  // The counts sit after the fixed 4096 bytes of rows. The second is the number of decals, 17, and
  // not of their 34 rows.
  std::memcpy(counts, full->data() + 4096, 16);
  EXPECT_EQ(counts[0], 30u);
  EXPECT_EQ(counts[1], 17u);
  decals.push_back(decals[0]);
  rows = build_cluster_rows(lights, decals, {}, lighting_textures());
  auto over = uniform_light_array(*rows, 30, 18);
  ASSERT_FALSE(over);
  // The number reported is rows: 30 + 2 × 18 = 66.
  EXPECT_EQ(error_text(over.error()),
            "invalid clustered lights: cluster light list has 66 lights; this device shades at most 64");

  // The same through the preparation on a device without compute: the failure writes nothing.
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  SceneShaderConfig config;
  auto built = vesk_gpu::block_on(build_scene_lights(device_pipeline_cache(gpu), gpu.device, gpu.limits.device, config));
  ASSERT_TRUE(built);
  ClusterLightingState state;
  // The inputs view the vectors rather than own them, so neither may be resized while they are in
  // use; the eighteenth decal was added before this point.
  ClusterLightInputs in{lights, decals, {}, &lighting_textures(), {}, 64, 64};
  EXPECT_FALSE(prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, in));
  // The limit is checked before anything is staged, so a failed call leaves the state as it was.
  EXPECT_TRUE(state.staged_rows.empty());
  // Dropping the eighteenth decal brings the list back to 64 rows, and the same state can be used
  // again after the failure.
  in.decals = std::span(decals).first(17);
  auto done = prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, in);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->rows, 64u);
  // 64 rows of 64 bytes each, a row being four vectors of four floats.
  EXPECT_EQ(state.staged_rows.size(), 64u * 64u);
}

TEST(ClusterGridSlicing, NearFloorsAndOrthographicRanges) {
  camera::FrameCamera perspective;
  // Zero has no logarithm, so the slicing must replace it with a small positive near plane.
  perspective.near = 0.0f;
  perspective.far = 100.0f;
  const ClusterSlicing p = cluster_slicing(perspective);
  EXPECT_EQ(p.near, 0.0001f);
  EXPECT_FALSE(p.orthographic);
  // A depth's slice is log(depth) × scale + bias: the near plane lands on 0 and the far plane on
  // 24, the number of slices.
  EXPECT_NEAR(std::log(0.0001f) * p.scale + p.bias, 0.0f, 1e-4f);
  EXPECT_NEAR(std::log(100.0f) * p.scale + p.bias, 24.0f, 1e-3f);

  camera::FrameCamera ortho;
  ortho.projection = camera::OrthographicProjection{5.0f};
  ortho.near = 2.0f;
  // Far lies in front of near here. The slicing raises it to near + 0.001, so the depth range
  // stays positive.
  ortho.far = 1.0f;
  const ClusterSlicing o = cluster_slicing(ortho);
  EXPECT_TRUE(o.orthographic);
  EXPECT_EQ(o.near, 2.0f);
  EXPECT_EQ(o.far, 2.0f + 0.001f);

  // The boxes tile the frustum: slice 0's near face at near', the last slice's far face at far'.
  perspective.near = 0.5f;
  // Recomputed because near has changed; the boxes need a slicing that belongs to the same camera
  // as the projection.
  const ClusterSlicing s = cluster_slicing(perspective);
  const auto boxes = build_froxel_boxes(camera::camera_projection(perspective), s);
  // 24 slices of 144 froxels each. Depth varies slowest, so box 0 is in the first slice and box
  // 3455 in the last.
  ASSERT_EQ(boxes.size(), 3456u);
  // View space looks down negative z, so a box's near face is its max.z and its far face its
  // min.z.
  EXPECT_NEAR(boxes[0].max.z, -0.5f, 1e-4f);
  EXPECT_NEAR(boxes[3455].min.z, -100.0f, 1e-2f);
  EXPECT_GT(boxes[0].max.y, 0.0f) << "row 0 is the top of the screen";
  EXPECT_LT(boxes[0].min.x, 0.0f) << "column 0 is the left";
  const auto ortho_boxes = build_froxel_boxes(camera::camera_projection(ortho), o);
  EXPECT_NEAR(ortho_boxes[0].max.z, -2.0f, 1e-5f);
  EXPECT_NEAR(ortho_boxes[3455].min.z, -2.001f, 1e-4f);
  // With an orthographic camera the boxes don't widen with depth: the top edge is at the
  // projection's 5.
  EXPECT_NEAR(ortho_boxes[0].max.y, 5.0f, 1e-4f);
}

TEST(ReflectionProbePlacements, BakedIdsLimitAndBlock) {
  std::vector<ReflectionProbeEntry> table(20);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // State 1 marks a baked probe. The position's x equals the index, so the block shows which
    // probe went where.
    table[i] = {1, {float(i), 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0.5f};
  }
  table[4].state = 2;
  table[5].state = 0;
  std::vector<std::uint32_t> ids;
  // Ids 6 to 19 are 14 probes; adding 0 and 1 makes 16, the limit. Starting at 6 keeps slot and id
  // different, so mixing them up would fail.
  for (std::uint32_t i = 6; i < 20; ++i) ids.push_back(i);
  ids.push_back(0);
  ids.push_back(1);
  auto placements = gather_probe_placements(table, ids);
  ASSERT_TRUE(placements);
  ASSERT_EQ(placements->size(), 16u);
  // Slot 15 holds probe 1, whose map layer is its table index and not its slot.
  EXPECT_EQ((*placements)[15].map_layer, 1u);
  std::array<FrameVec4, frame_layout::probe_vectors> block;
  // Filled with nines so that any vector the write leaves alone stands out.
  block.fill({9, 9, 9, 9});
  write_probe_block(block, *placements);
  EXPECT_EQ(block[0], (FrameVec4{6, 0, 0, 0.5f}));
  EXPECT_EQ(block[1], (FrameVec4{-1, -1, -1, 6}));
  // A probe takes three vectors: position with the 0.5, minimum with the map layer, and maximum.
  // Slot 15 therefore ends at 15 × 3 + 2 = 47.
  EXPECT_EQ(block[47], (FrameVec4{1, 1, 1, 0}));
  write_probe_block(block, {});
  EXPECT_EQ(block[47], (FrameVec4{})) << "zeroed first";

  // Probe 2 is baked, so the count of 17 is the only thing wrong with this list.
  ids.push_back(2);
  auto many = gather_probe_placements(table, ids);
  ASSERT_FALSE(many);
  const auto* backend = std::get_if<vesk_render::Backend>(&many.error());
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->operation, "placements");
  EXPECT_EQ(backend->message, "17 reflection probes in one frame; at most 16");
  // Probe 4 has state 2, probe 5 has state 0 and 40 is beyond the 20 entries. All three must give
  // the same error, and the last must not read past the table.
  for (const std::uint32_t unbaked : {4u, 5u, 40u}) {
    const std::uint32_t one[] = {unbaked};
    auto missing = gather_probe_placements(table, one);
    ASSERT_FALSE(missing);
    EXPECT_EQ(std::get<vesk_render::Backend>(missing.error()).message,
              "reflection probe " + std::to_string(unbaked) +
                  " is not baked on this presenter; bake it with bake_reflection_probe");
  }
}

// The assignment's rule, row by row in order, at most 63 per froxel.
std::vector<std::vector<std::uint32_t>> lighting_cpu_records(const ClusterGrid& grid, const Mat4& view,
                                                             const std::vector<scene::ClusterLightGpu>& rows) {
  std::vector<std::vector<std::uint32_t>> records(grid.boxes.size());
  for (std::size_t f = 0; f < grid.boxes.size(); ++f) {
    const FroxelBounds& box = grid.boxes[f];
    // A record is 64 words, one for the count and 63 for row indices. Rows are tried in ascending
    // order, so in a full froxel the later ones are dropped.
    for (std::uint32_t i = 0; i < rows.size() && records[f].size() < 63; ++i) {
      const auto& p = rows[i].position_range;
      float c[3];
      // Moves the row's centre into view space, where the boxes are.
      for (int r = 0; r < 3; ++r) c[r] = view.at(0, r) * p[0] + view.at(1, r) * p[1] + view.at(2, r) * p[2] + view.at(3, r);
      const float lo[3] = {box.min.x, box.min.y, box.min.z};
      const float hi[3] = {box.max.x, box.max.y, box.max.z};
      float dd = 0.0f;
      for (int k = 0; k < 3; ++k) {
        // The distance to the nearest point of the box, per axis; it is zero where the centre lies
        // within the box's extent.
        const float d = c[k] - std::clamp(c[k], lo[k], hi[k]);
        dd += d * d;
      }
      // Without the first test a row of range 0 would still be assigned when its centre lies
      // inside a box, as 0 <= 0 holds. A sphere that just touches the box counts as inside.
      if (p[3] > 1e-6f && dd <= p[3] * p[3]) records[f].push_back(i);
    }
  }
  return records;
}

TEST(ClusteredLightsPrepare, TheKernelAssignsThePreparedGridAsTheCpuDoes) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneShaderConfig config;
  config.clustered = true;
  auto built = vesk_gpu::block_on(build_scene_lights(device_pipeline_cache(gpu), gpu.device, gpu.limits.device, config));
  ASSERT_TRUE(built) << to_string(built.error());
  ClusterLightingState state;
  camera::FrameCamera camera;
  camera.near = 0.5f;
  camera.far = 60.0f;
  // The fourth light's range of 0 passes validation and takes a row, but it must not reach any
  // froxel.
  const std::vector<ClusterLight> lights = {lighting_point({0, 0, 0}, 2), lighting_point({3, 1, -2}, 1.5f),
                                            lighting_point({-4, 0.5f, 3}, 3), lighting_point({0, 6, 0}, 0)};
  const std::vector<scene::Decal> decals = {lighting_decal({1, 0, 1}, 1.5f)};
  ClusterLightInputs in{lights, decals, {}, &lighting_textures(), camera, 320, 180};

  const auto run_assignment = [&]() {
    // Looked up on each run, since preparing may have replaced the row buffer in between.
    auto& assignment = std::get<ClusterAssignment>(built->lights);
    // Filled with a value far above any legal count, so a froxel the kernel failed to write can't
    // pass for an empty one.
    const std::vector<std::uint32_t> sentinel(cluster_froxel_capacity * cluster_record_words, 0xdeadbeefu);
    const auto records = vesk_render_testing::storage_of(gpu, "cluster-records-readable", sentinel);
    // Same layout and inputs as the pass's own group, with a readable buffer in place of its
    // records.
    const auto group = cluster_assign_bind_group(gpu.device, assignment.layout.handle, assignment.view,
                                                 assignment.light_rows.buffer(), assignment.boxes, records);
    EXPECT_EQ(vesk_render_testing::dispatch_kernel(gpu, assignment.pipeline, group, 54), "");
    return vesk_render_testing::read_records<std::uint32_t>(gpu, records, sentinel.size());
  };

  // No lights and no decals: every froxel's record is empty.
  ClusterLightInputs none{{}, {}, {}, &lighting_textures(), camera, 320, 180};
  // The first preparation has no grid yet, so it must build one even with nothing to light.
  auto empty = prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, none);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rows, 0u);
  EXPECT_TRUE(empty->grid_rebuilt);
  const auto empty_records = run_assignment();
  ASSERT_EQ(empty_records.size(), std::size_t{cluster_froxel_capacity} * cluster_record_words);
  // Word 0 of each 64-word record is its count.
  for (std::size_t f = 0; f < cluster_froxel_capacity; ++f) ASSERT_EQ(empty_records[f * 64], 0u) << f;

  auto done = prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, in);
  ASSERT_TRUE(done) << error_text(done.error());
  // Four lights and one decal of two rows: the decal has rows 4 and 5.
  EXPECT_EQ(done->rows, 6u);
  EXPECT_FALSE(done->grid_rebuilt) << "the same projection keeps the grid";
  const auto records = run_assignment();
  auto rows = build_cluster_rows(lights, decals, {}, lighting_textures());
  // The expected records use the prepared boxes but rebuild rows and view from the inputs, so
  // wrongly uploaded rows or view would show as a difference.
  const auto want = lighting_cpu_records(*state.grid, vesk_math::mat4_look_at(camera.eye, camera.target, camera.up), *rows);
  std::size_t touched = 0;
  bool decal_seen = false;
  for (std::size_t f = 0; f < cluster_froxel_capacity; ++f) {
    const std::uint32_t count = records[f * 64];
    // Must come before the slice below: a larger count would run past the record, and in the last
    // froxel past the end of the vector.
    ASSERT_LT(count, 64u) << f;
    const std::vector<std::uint32_t> got(records.begin() + f * 64 + 1, records.begin() + f * 64 + 1 + count);
    ASSERT_EQ(got, want[f]) << "froxel " << f;
    touched += count > 0;
    for (const std::uint32_t row : got) {
      EXPECT_NE(row, 5u) << "a decal's second row is never assigned";
      decal_seen = decal_seen || row == 4u;
    }
  }
  EXPECT_GT(touched, 0u);
  EXPECT_TRUE(decal_seen) << "the decal's first row is";

  // A moved eye keeps the boxes; a new field of view rebuilds them.
  in.camera.eye = {1, 9, 12};
  // The boxes are in view space and depend on the projection, not on where the camera stands.
  EXPECT_FALSE(prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, in)->grid_rebuilt);
  in.camera.projection = camera::PerspectiveProjection{0.8f};
  EXPECT_TRUE(prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, in)->grid_rebuilt);

  // Enough rows to outgrow the first 4096 bytes recreate the buffer and its assignment group.
  const std::vector<ClusterLight> many(80, lighting_point({0, 0, 0}, 1));
  ClusterLightInputs grown{many, {}, {}, &lighting_textures(), camera, 320, 180};
  // Kept for comparison: a bind group refers to a particular buffer, so a recreated buffer needs a
  // new group, or the kernel would go on reading the old rows.
  const auto old_group = std::get<ClusterAssignment>(built->lights).bind_group.get();
  auto regrown = prepare_clustered_lights(state, *built, gpu.device, gpu.limits.device, grown);
  ASSERT_TRUE(regrown);
  EXPECT_TRUE(regrown->rows_recreated);
  EXPECT_NE(std::get<ClusterAssignment>(built->lights).bind_group.get(), old_group);
}

}  // namespace scene_lighting_prepare_test_cases
