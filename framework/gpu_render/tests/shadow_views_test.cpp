// The shadow views on the CPU: settings checks, cascade splits and matrices, local light
// selection, order and atlas tiles, the published bytes and the cascade cache.
#include "framework/gpu_render/shadows/shadow_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/math/transform.h"

namespace shadow_views_test_cases {

using namespace vesk_render;
using vesk_math::Mat4;
using vesk_math::Vec3;
using scene::ClusterLight;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Baseline that passes validation; each test changes only what it needs. With near 1, far 100 and
// lambda 1 the splits are purely logarithmic, 100^(i/4), which gives round numbers to check
// against.
shadow::ShadowSettings on_settings() {
  shadow::ShadowSettings s;
  s.enabled = 1;
  s.near = 1.0f;
  s.far = 100.0f;
  s.cascade_count = 4;
  s.cascade_split_lambda = 1.0f;
  s.local_tile_size = 256;
  return s;
}

// Leaves the kind at its default, which the view code treats as a point light with six faces. The
// shadow flag must be set here, since selection turns down a light without it.
ClusterLight point_light(Vec3 at, float range = 5.0f) {
  ClusterLight light;
  light.position = at;
  light.range = range;
  light.shadows = 1;
  return light;
}

// Both cone limits are cosines, not angles, so the inner value has to be the larger one: 0.9 is a
// narrower cone than 0.8.
ClusterLight spot_light(Vec3 at, float outer = 0.8f) {
  ClusterLight light = point_light(at);
  light.kind = scene::kClusterSpotLight;
  light.inner_cone_cos = 0.9f;
  light.outer_cone_cos = outer;
  return light;
}

// Every plane keeps every point.
vesk_math::FrustumPlanes open_planes() {
  vesk_math::FrustumPlanes planes;
  // The distance to such a plane is y plus infinity, which stays infinite for a finite y. No light
  // is culled, so the atlas tests depend only on order, slots and tiles.
  for (auto& p : planes) p = {0.0f, 1.0f, 0.0f, std::numeric_limits<float>::infinity()};
  return planes;
}

// Each case breaks one field of a valid baseline, so a refusal can only come from that field.
TEST(ShadowSettingsCheck, RefusesEachBadValueWithTheDebugForm) {
  EXPECT_TRUE(validate_shadow_settings(on_settings()));
  struct Case {
    const char* label;
    // A plain function pointer is enough because the lambdas capture nothing; kNaN is a namespace
    // constant and needs no capture.
    void (*change)(shadow::ShadowSettings&);
  };
  const Case cases[] = {
      {"near zero", [](shadow::ShadowSettings& s) { s.near = 0.0f; }},
      {"near at far", [](shadow::ShadowSettings& s) { s.near = s.far; }},
      {"far infinite", [](shadow::ShadowSettings& s) { s.far = std::numeric_limits<float>::infinity(); }},
      {"depth bias NaN", [](shadow::ShadowSettings& s) { s.depth_bias = kNaN; }},
      {"normal bias NaN", [](shadow::ShadowSettings& s) { s.normal_bias = kNaN; }},
      {"soft radius NaN", [](shadow::ShadowSettings& s) { s.soft_radius = kNaN; }},
      {"contact length negative", [](shadow::ShadowSettings& s) { s.contact_length = -0.1f; }},
      {"contact thickness zero", [](shadow::ShadowSettings& s) { s.contact_thickness = 0.0f; }},
      {"light angle 1.5", [](shadow::ShadowSettings& s) { s.filter = shadow::Pcss{1.5f}; }},
      {"light angle negative", [](shadow::ShadowSettings& s) { s.filter = shadow::Pcss{-0.1f}; }},
  };
  for (const Case& test : cases) {
    shadow::ShadowSettings s = on_settings();
    test.change(s);
    const auto result = validate_shadow_settings(s);
    // Must stop the test here on success: calling error() on a result that holds a value is
    // undefined.
    ASSERT_FALSE(result) << test.label;
    const auto* backend = std::get_if<vesk_render::Backend>(&result.error());
    ASSERT_NE(backend, nullptr) << test.label;
    EXPECT_EQ(backend->operation, "validate_shadow_settings");
    // The expected text is built from the changed copy, so the message has to print the refused
    // values and not the baseline.
    EXPECT_EQ(backend->message, "shadow settings are invalid (" + shadow_settings_debug(s) +
                                    "): near must be positive and below far, every value finite, contact length "
                                    "nonnegative, contact thickness positive, and a PCSS light angle in 0..1.5 radians");
  }
  shadow::ShadowSettings pcss = on_settings();
  // The angle range is half open: 0 passes here, while 1.5 itself is refused in the table above.
  pcss.filter = shadow::Pcss{0.0f};
  EXPECT_TRUE(validate_shadow_settings(pcss)) << "a zero light angle is allowed";
  pcss.filter = shadow::Pcss{0.25f};
  EXPECT_NE(shadow_settings_debug(pcss).find("filter: Pcss { light_angle: 0.25 }"), std::string::npos);
  // Whole floats keep a decimal part in the debug form, so 1 prints as 1.0.
  EXPECT_NE(shadow_settings_debug(on_settings()).find("near: 1.0, far: 100.0,"), std::string::npos);
  EXPECT_NE(shadow_settings_debug(on_settings()).find("filter: Pcf,"), std::string::npos);
}

TEST(ShadowCascadeSplits, CountLambdaAndClampedRange) {
  shadow::ShadowSettings s = on_settings();
  const CascadeSplits log = cascade_splits(s);
  ASSERT_EQ(log.count, 4u);
  const float want[] = {3.1623f, 10.0f, 31.623f, 100.0f};
  // The wanted values are rounded to five digits, so 31.6228 against 31.623 is already 0.0002 off;
  // the tolerance has to cover that.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(log.splits[i], want[i], 1e-3f) << i;

  s.cascade_split_lambda = 0.0f;
  const CascadeSplits uniform = cascade_splits(s);
  // Lambda 0 gives equal steps of 99 / 4 = 24.75 from near: 25.75, 50.5, 75.25 and 100.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(uniform.splits[i], 1.0f + 99.0f * (i + 1) / 4.0f, 1e-4f) << i;
  s.cascade_split_lambda = -3.0f;
  EXPECT_EQ(cascade_splits(s).splits, uniform.splits) << "lambda clamps to 0";

  // The count is clamped to 1..4, so 0 becomes 1 and 7 becomes 4. The last split must equal far
  // exactly, or a strip at the end of the range would have no cascade.
  s.cascade_count = 0;
  const CascadeSplits one = cascade_splits(s);
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.splits[0], one.far);
  s.cascade_count = 7;
  EXPECT_EQ(cascade_splits(s).count, 4u);

  // The splits clamp a range that validation would refuse, because they are also computed while
  // shadows are off and the settings go unchecked. Near rises to 0.0001 first, then far to near +
  // 0.001.
  s.near = 0.0f;
  s.far = -1.0f;
  const CascadeSplits clamped = cascade_splits(s);
  EXPECT_EQ(clamped.near, 0.0001f);
  EXPECT_EQ(clamped.far, 0.0001f + 0.001f);

  camera::FrameCamera camera;
  s = on_settings();
  s.cascade_count = 0;
  // The views go through the same clamp as the splits: a count of 0 still yields one view,
  // covering the whole range from 1 to 100.
  const auto views = cascade_views(s, camera, {0, 1, 0}, 1024);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].near, 1.0f);
  EXPECT_EQ(views[0].far, 100.0f);
}

TEST(ShadowCascadeViews, SnappedMatricesMapTheSliceIntoTheMap) {
  shadow::ShadowSettings s = on_settings();
  camera::FrameCamera camera;
  const Vec3 key = vesk_math::normalize({0.3f, 0.9f, 0.2f});
  const auto views = cascade_views(s, camera, key, 1024);
  ASSERT_EQ(views.size(), 4u);
  for (const CascadeView& view : views) {
    SCOPED_TRACE(view.index);
    EXPECT_GT(view.depth_range, 0.0f);
    // The slice's middle on the camera axis lands inside the map and its depth range.
    const float mid = (view.near + view.far) / 2.0f;
    // The unit forward vector makes mid a true distance along the camera axis, so p lies halfway
    // through the slice.
    const Vec3 f = vesk_math::normalize(camera.target - camera.eye);
    const Vec3 p{camera.eye.x + f.x * mid, camera.eye.y + f.y * mid, camera.eye.z + f.z * mid};
    const Mat4& m = view.view_proj;
    float clip[4];
    // at() takes the column first, so this is row r of the matrix times (p, 1), with column 3 as
    // the translation.
    for (int r = 0; r < 4; ++r) clip[r] = m.at(0, r) * p.x + m.at(1, r) * p.y + m.at(2, r) * p.z + m.at(3, r);
    // The light projection is orthographic, so w stays exactly 1 and the checks below can compare
    // clip coordinates without dividing.
    EXPECT_EQ(clip[3], 1.0f);
    EXPECT_LT(std::fabs(clip[0]), 1.0f);
    EXPECT_LT(std::fabs(clip[1]), 1.0f);
    EXPECT_GT(clip[2], 0.0f);
    EXPECT_LT(clip[2], 1.0f);
  }
  // A small camera move within one texel of cascade 3 keeps its snapped matrix bit for bit.
  camera::FrameCamera moved = camera;
  moved.eye.x += views[3].texel_size * 1e-3f;
  // Eye and target shift by the same amount, so the view direction is unchanged and only the
  // position can affect the matrices.
  moved.target.x += views[3].texel_size * 1e-3f;
  const auto again = cascade_views(s, moved, key, 1024);
  // Exact equality matters because the cascade cache compares matrices by value: rounding noise
  // from a still camera would rerender cascades that could be kept.
  EXPECT_EQ(cascade_views(s, camera, key, 1024), views) << "a still camera repeats its matrices";
  EXPECT_NE(again[0].view_proj, views[0].view_proj) << "cascade 0 is small enough to move";

  // A degenerate key direction falls back to a fixed one instead of NaN matrices.
  for (const Vec3 bad : {Vec3{0, 0, 0}, Vec3{kNaN, 0, 0}}) {
    // Here the returned vector is itself the range, so it lives until the loop ends and the
    // references into it stay valid.
    for (const CascadeView& view : cascade_views(s, camera, bad, 1024)) {
      for (const float v : view.view_proj.m) EXPECT_TRUE(std::isfinite(v));
    }
  }
  // A key light straight down uses up (0, 0, 1), which keeps the look-at finite.
  EXPECT_EQ(shadow_view_up({0, -1, 0}), (Vec3{0, 0, 1}));
  // The switch happens when the size of y is above 0.95, and 0.95 itself keeps the usual up
  // vector. The y is compared as passed: normalizing (0.3, 0.95, 0) would give about 0.954 and
  // flip the next result.
  EXPECT_EQ(shadow_view_up({0.3f, 0.951f, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(shadow_view_up({0.3f, 0.95f, 0}), (Vec3{0, 1, 0}));
  // Kept in a local: a range-for over a member of a temporary's element would read freed memory.
  const std::vector<CascadeView> straight_down = cascade_views(s, camera, {0, -1, 0}, 1024);
  for (const float v : straight_down[0].view_proj.m) EXPECT_TRUE(std::isfinite(v));
}

TEST(LocalShadowViews, SpotFovRuleAndPointFaces) {
  // The rule is 2 * acos(cosine) + 0.05, clamped to 0.1..3.0 radians. A cosine of 1 gives 0.05,
  // raised to 0.1; a cosine of -1 gives about 6.33, lowered to 3.0. Staying below pi keeps the
  // tangent of the half angle finite and positive for the projection.
  EXPECT_FLOAT_EQ(spot_shadow_fov(1.0f), 0.1f);
  EXPECT_FLOAT_EQ(spot_shadow_fov(-1.0f), 3.0f);
  EXPECT_FLOAT_EQ(spot_shadow_fov(0.5f), 2.0f * std::acos(0.5f) + 0.05f);
  EXPECT_EQ(local_light_views(spot_light({0, 0, 0})).size(), 1u);
  // The light is off the origin with three different coordinates, so a face matrix that drops or
  // swaps part of the position fails below.
  const auto faces = local_light_views(point_light({1, 2, 3}));
  ASSERT_EQ(faces.size(), 6u);
  // Each face sees the point one unit along its axis at the centre of its view.
  const Vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The face order +x, -x, +y, -y, +z, -z is part of what is checked, because faces[f] is compared
  // with axes[f].
  for (int f = 0; f < 6; ++f) {
    const Vec3 p{1 + axes[f].x, 2 + axes[f].y, 3 + axes[f].z};
    const Mat4& m = faces[f];
    float clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m.at(0, r) * p.x + m.at(1, r) * p.y + m.at(2, r) * p.z + m.at(3, r);
    EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-5f) << f;
    EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-5f) << f;
    // The point on the opposite side of the light would also project to the centre; only the sign
    // of w tells a face from its opposite.
    EXPECT_GT(clip[3], 0.0f) << f;
  }
}

TEST(LocalShadowSelection, FlagRangeSphereAndOrder) {
  const vesk_math::FrustumPlanes planes = vesk_math::frustum_planes(camera::camera_view_proj(camera::FrameCamera{}));
  std::vector<ClusterLight> lights = {point_light({0, 0, 0}), point_light({0, 0, 0}, 0.0f), point_light({0, 0, 0})};
  lights[2].shadows = 0;
  EXPECT_TRUE(local_shadow_selected(lights, 0, planes));
  EXPECT_FALSE(local_shadow_selected(lights, 1, planes)) << "range 0";
  EXPECT_FALSE(local_shadow_selected(lights, 2, planes)) << "no casts-shadow flag";
  // Behind the camera (eye at z = 14 looking toward -z): out by less than its range still counts.
  const std::vector<ClusterLight> behind = {point_light({0, 8, 17}, 5.0f), point_light({0, 8, 30}, 5.0f)};
  // The first light is 3 units behind the eye in z, less than its range of 5, so its sphere can
  // still light visible surfaces. The second is 16 units behind, far beyond its range.
  EXPECT_TRUE(local_shadow_selected(behind, 0, planes));
  EXPECT_FALSE(local_shadow_selected(behind, 1, planes));
  // An index past the list is a broken precondition that ends the process rather than returning
  // false.
  EXPECT_DEATH(local_shadow_selected(behind, 2, planes), "light index");

  const std::vector<ClusterLight> ordered = {point_light({kNaN, 0, 0}), point_light({3, 0, 0}),
                                             point_light({0, 3, 0}), point_light({1, 0, 0})};
  std::vector<std::size_t> indices = {0, 1, 2, 3};
  // The distances are NaN, 3, 3 and 1. std::sort is not stable, so the comparator itself must
  // settle ties by index. It must also rank NaN explicitly, since a plain less-than on NaN breaks
  // the strict weak ordering that std::sort requires.
  std::sort(indices.begin(), indices.end(), local_shadow_order(ordered, {0, 0, 0}));
  EXPECT_EQ(indices, (std::vector<std::size_t>{3, 1, 2, 0})) << "ties keep list order, NaN last";
}

TEST(LocalShadowAtlas, TilesSlotLimitAndSkippedLights) {
  const vesk_math::FrustumPlanes planes = open_planes();
  // 65 point lights, room for 66 × 6 tiles (a 2048 atlas of 16-texel tiles has 16384).
  std::vector<ClusterLight> many;
  // Distance from the origin grows with the index, so the sorted order equals the list order and
  // the light left out is the last one, 64. Its tiles would fit, 65 * 6 = 390, so the limit of 64
  // slots is what stops it.
  for (int i = 0; i < 65; ++i) many.push_back(point_light({static_cast<float>(i), 0, 0}));
  const LocalShadowPlan full = plan_local_shadows(many, 16, 2048, planes, {0, 0, 0});
  EXPECT_EQ(full.shadows.size(), 64u);
  EXPECT_EQ(full.skipped, 1u);
  EXPECT_EQ(full.shadows.back().slot, 63u);
  EXPECT_EQ(full.shadows.back().light, 63u);

  // A 64-texel atlas of 16-texel tiles has 16 tiles: a point light and five spots take 11, the
  // next point light finds 5 (fewer than 6) and is skipped, the spot after it takes tile 11.
  std::vector<ClusterLight> lights = {point_light({0, 0, 0})};
  for (int i = 1; i <= 5; ++i) lights.push_back(spot_light({static_cast<float>(i), 0, 0}));
  lights.push_back(point_light({6, 0, 0}));
  lights.push_back(spot_light({7, 0, 0}));
  // Asks for 8-texel tiles to reach the lower limit of 16, which gives 64 / 16 = 4 tiles per row.
  const LocalShadowPlan plan = plan_local_shadows(lights, 8, 64, planes, {0, 0, 0});
  EXPECT_EQ(plan.tile, 16u) << "tiles are at least 16 texels";
  ASSERT_EQ(plan.shadows.size(), 7u);
  EXPECT_EQ(plan.skipped, 1u);
  EXPECT_EQ(plan.shadows[6].light, 7u);
  // Slots count placed lights only: light 7 gets slot 6 because the skipped light 6 leaves no gap.
  // The table rows follow slots, so a light's index must not be used to find its row.
  EXPECT_EQ(plan.shadows[6].slot, 6u);
  ASSERT_EQ(plan.shadows[6].views.size(), 1u);
  // With 4 tiles per row, tile 11 is column 3 of row 2, so x = 3 * 16 = 48 and y = 2 * 16 = 32.
  EXPECT_EQ(plan.shadows[6].views[0].atlas_x, 48u) << "tile 11: the last of row 2";
  EXPECT_EQ(plan.shadows[6].views[0].atlas_y, 32u);
  EXPECT_EQ(plan.shadows[1].views[0].atlas_x, 32u) << "tile 6 is the third of row 1";
  EXPECT_EQ(plan.shadows[1].views[0].atlas_y, 16u);

  // The matrix table: row = slot, view v's columns then its tile rectangle over the atlas.
  const std::vector<float> texels = local_shadow_table_texels(plan);
  // One row per placed light: 6 faces of 5 texels make 30 texels, with 4 floats in each. A face
  // holds four matrix columns and one rectangle texel.
  ASSERT_EQ(texels.size(), 7u * 30u * 4u);
  const float* row1 = texels.data() + 30 * 4;
  EXPECT_EQ(std::memcmp(row1, plan.shadows[1].views[0].view_proj.m.data(), 64), 0);
  // The rectangle follows the 16 matrix floats as x, y and size, each divided by the atlas edge of
  // 64: 0.5, 0.25 and 0.25 for tile 6.
  EXPECT_EQ(row1[4 * 4 + 0], 32.0f / 64.0f);
  EXPECT_EQ(row1[4 * 4 + 1], 16.0f / 64.0f);
  EXPECT_EQ(row1[4 * 4 + 2], 16.0f / 64.0f);
  const float* row6 = texels.data() + 6 * 30 * 4;
  for (int k = 5 * 4; k < 30 * 4; ++k) EXPECT_EQ(row6[k], 0.0f) << "a spot fills only face 0";
  const float* row0 = texels.data();
  // Face 5 starts at texel 25 and its rectangle is four texels on, at 29, the last texel of the
  // row.
  EXPECT_EQ(row0[(5 * 5 + 4) * 4 + 0], 16.0f / 64.0f) << "a point light's sixth face, tile 5: row 1, column 1";
  EXPECT_EQ(row0[(5 * 5 + 4) * 4 + 1], 16.0f / 64.0f);
}

TEST(ShadowViewsFrame, DisabledComputesOnlyCascadesAndPublishesNothing) {
  ShadowViewInputs in;
  in.settings = on_settings();
  in.settings.near = -5.0f;  // invalid, but never checked while shadows are off
  in.settings.enabled = 0;
  in.shadow_capable = true;
  in.map = ShadowMapInfo{1024, 4};
  in.atlas_edge = 1024;
  const std::vector<ClusterLight> lights = {point_light({0, 0, 0})};
  in.lights = lights;
  auto off = compute_shadow_views(in);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->enabled);
  // The cascades are still filled in while shadows are off, so the count of rendered cascades, not
  // the size of this list, tells whether there is a map to draw.
  EXPECT_EQ(off->cascades.size(), 4u);
  EXPECT_EQ(off->rendered_cascades, 0u);
  EXPECT_TRUE(off->views.empty());
  EXPECT_TRUE(off->local.shadows.empty());
  CascadeCache cache;
  EXPECT_TRUE(update_cascade_cache(cache, {true, false, {}, {}}).empty()) << "no flags without rendered cascades";

  in.settings.enabled = 1;
  // Only the enabled flag changed since the call that succeeded, so the near of -5 is what gets
  // refused now.
  EXPECT_FALSE(compute_shadow_views(in)) << "on: the settings are checked";
  in.settings.near = 1.0f;
  auto on = compute_shadow_views(in);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->rendered_cascades, 4u);
  EXPECT_EQ(on->blend_band, 0.1f);
  // Cascades come first and the light's six faces after them, so local views start at the index
  // rendered_cascades, here 4. Each view has its own culling planes at the same index.
  ASSERT_EQ(on->views.size(), 4u + 6u);
  EXPECT_EQ(on->planes.size(), on->views.size());
  EXPECT_EQ(on->views[4], on->local.shadows[0].views[0].view_proj);

  in.map = ShadowMapInfo{1024, 2};
  // The lower of the two counts wins: 4 cascades are set but the map has 2 layers.
  EXPECT_EQ(compute_shadow_views(in)->rendered_cascades, 2u) << "no more than the map's layers";
  in.map.reset();
  EXPECT_EQ(compute_shadow_views(in)->rendered_cascades, 0u);
  in.shadow_capable = false;
  EXPECT_TRUE(compute_shadow_views(in)->views.empty());

  const std::vector<Mat4> views = {Mat4::identity()};
  // A matrix takes 64 bytes, but each view sits at its own multiple of the 256-byte stride so that
  // a dynamic offset can select it.
  const auto bytes = shadow_view_bytes(views, 256);
  EXPECT_EQ(bytes.size(), 256u);
  EXPECT_EQ(shadow_view_bytes({}, 256).size(), 256u) << "at least one view's room";
  float first;
  std::memcpy(&first, bytes.data(), 4);
  EXPECT_EQ(first, 1.0f);
}

TEST(ShadowViewsFrame, FrameBlockFieldsAndThePublishedBuffer) {
  ShadowViewInputs in;
  in.settings = on_settings();
  in.settings.near = 0.0f;  // shadows off: not checked, and the range still clamps
  in.settings.enabled = 0;
  in.map = ShadowMapInfo{512, 4};
  auto views = compute_shadow_views(in);
  ASSERT_TRUE(views);
  const FrameBlockShadows block = frame_block_shadows(*views, in, true);
  EXPECT_EQ(block.cascades.size(), 4u);
  EXPECT_FALSE(block.cascade_rendered);
  // The block carries the clamped near, not the 0 from the settings.
  EXPECT_EQ(block.near, 0.0001f);
  EXPECT_EQ(block.far, 100.0f);
  EXPECT_EQ(block.blend_band, 0.1f);
  EXPECT_EQ(block.map_edge, 512u);
  EXPECT_FALSE(block.atlas_edge);
  EXPECT_EQ(block.cascades[2].depth_range, views->cascades[2].depth_range);

  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  namespace c = vesk_gpu::c;
  in.settings.near = 1.0f;
  in.settings.enabled = 1;
  in.shadow_capable = true;
  in.atlas_edge = 1024;
  const std::vector<ClusterLight> lights = {point_light({0, 0, 0})};
  in.lights = lights;
  views = compute_shadow_views(in);
  ASSERT_TRUE(views);
  ASSERT_EQ(views->views.size(), 10u);
  // The dynamic offset lets one bind group serve all the views, and the 64-byte minimum is exactly
  // one matrix.
  const BindLayout layout = create_bind_layout(
      gpu.device, {"scene-shadow-view",
                   {{.binding = 0, .visibility = c::shader_stage::Vertex, .has_dynamic_offset = true, .min_binding_size = 64}}});
  GrowableBuffer buffer{"scene-shadow-views", c::buffer_usage::Uniform | c::buffer_usage::CopyDst};
  // The size matches the table layout: 30 texels for each light and 64 rows, one for each possible
  // slot.
  auto table = gpu.device.create_texture({"local-shadow-table", c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                          30, 64, c::WGPUTextureFormat::RGBA32Float, 1, 1, 1});
  vesk_gpu::BindGroupHandle group;
  // True reports that a new bind group was made. The 10 views need 2560 bytes, which grows the
  // buffer to 4096.
  EXPECT_TRUE(publish_shadow_views(gpu.device, gpu.limits.device, *views, buffer, 256, layout.handle, group, table));
  EXPECT_TRUE(group);
  EXPECT_EQ(buffer.size(), 4096u) << "10 views of 256 bytes, to the next power of two";
  const auto* first = group.get();
  // The same views fit the existing buffer, so nothing is rebuilt. A group points at one
  // particular buffer and needs replacing only when growth swaps that buffer.
  EXPECT_FALSE(publish_shadow_views(gpu.device, gpu.limits.device, *views, buffer, 256, layout.handle, group, table));
  EXPECT_EQ(group.get(), first) << "the group stays while the buffer does";
}

// Each update clears maps_rendered, so the test sets it again after each call, standing in for a
// finished shadow pass. Cascade 0 is flagged every time; the others are skipped only if the flag
// is set, the frame is static and the instances, culling form and their own matrix are unchanged.
TEST(CascadeCacheFlags, StaticSceneRerendersCascadeZeroAndMovedCascades) {
  std::vector<scene::Instance> instances(2);
  std::vector<Mat4> matrices(4, Mat4::identity());
  CascadeCache cache;
  using Flags = std::vector<std::uint8_t>;
  EXPECT_EQ(update_cascade_cache(cache, {true, false, instances, matrices}), (Flags{1, 1, 1, 1})) << "first frame";
  cache.maps_rendered = true;
  EXPECT_EQ(update_cascade_cache(cache, {true, false, instances, matrices}), (Flags{1, 0, 0, 0}));
  cache.maps_rendered = true;
  // Element 12 is the x translation of a column-major matrix. Only this cascade's matrix differs
  // from its cached copy, so 1 and 3 keep their maps.
  matrices[2].m[12] = 0.5f;
  EXPECT_EQ(update_cascade_cache(cache, {true, false, instances, matrices}), (Flags{1, 0, 1, 0})) << "cascade 2 moved";
  // An asset upload clears the maps-rendered flag: everything again.
  EXPECT_EQ(update_cascade_cache(cache, {true, false, instances, matrices}), (Flags{1, 1, 1, 1}));
  cache.maps_rendered = true;
  // A tint moves no geometry, yet it counts: the comparison is not limited to the transforms.
  instances[1].tint.r = 0.5f;
  EXPECT_EQ(update_cascade_cache(cache, {true, false, instances, matrices}), (Flags{1, 1, 1, 1})) << "instance changed";
  cache.maps_rendered = true;
  EXPECT_EQ(update_cascade_cache(cache, {true, true, instances, matrices}), (Flags{1, 1, 1, 1})) << "culling form";
  cache.maps_rendered = true;
  // The previous call stored the new culling form, so keeping it lets cascades 1 to 3 be reused
  // again.
  EXPECT_EQ(update_cascade_cache(cache, {true, true, instances, matrices}), (Flags{1, 0, 0, 0}));
  // A NaN never equals its cached copy.
  instances[0].transform.translation.x = kNaN;
  // This call puts the NaN into the cached copy. The next one gets identical input with the flag
  // set and still redraws everything, because the instances are compared by value and not by their
  // bytes.
  update_cascade_cache(cache, {true, true, instances, matrices});
  cache.maps_rendered = true;
  EXPECT_EQ(update_cascade_cache(cache, {true, true, instances, matrices}), (Flags{1, 1, 1, 1}));
  cache.maps_rendered = true;
  EXPECT_EQ(update_cascade_cache(cache, {false, true, instances, matrices}), (Flags{1, 1, 1, 1})) << "not static";

  scene::FrameDrawList draws;
  draws.instances.resize(2);
  EXPECT_TRUE(shadow_frame_static(draws, false));
  EXPECT_FALSE(shadow_frame_static(draws, true)) << "an animated shadow batch";
  // One such instance out of two is enough to make the whole frame count as not static.
  draws.instances[1].morph = {0, 2};
  EXPECT_FALSE(shadow_frame_static(draws, false)) << "an instance with morph weights";
}

}  // namespace shadow_views_test_cases
