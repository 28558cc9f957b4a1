// Extraction's camera choice and view, the ambient level, the directional lights, the point and
// spot records and the shadow switch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <variant>

#include "framework/render/scene/cluster_light.h"
#include "framework/render/shadow/shadow_settings.h"
#include "framework/render/scene/tests/extract_fixture.h"

namespace extract_camera_lights_test {
namespace {

using namespace extract_fixture;
using namespace vesk_render::scene;

// The matrix of an entity whose local Z axis has collapsed.
Mat4 flat_z(Vec3 at) {
  // Column 2 is the local Z axis. Zeroing it leaves the position and the other axes usable while
  // the view or light direction cannot be derived.
  Mat4 m = placed(at);
  m.at(2, 0) = m.at(2, 1) = m.at(2, 2) = 0.0f;
  return m;
}

TEST(ExtractCamera, ChoosesTheGreatestOrderAndTheLaterOnATie) {
  struct Case {
    const char* what;
    std::function<void(ExtractScene&)> setup;
    std::optional<Vec3> eye;  // none: no frame
  };
  // The two rows with a switched-off camera show that the choice is made by order alone, and the
  // projection is looked at only afterwards. A chosen camera that is off ends in no frame, without
  // falling back to the next one.
  const Case cases[] = {
      {"no camera", [](ExtractScene&) {}, std::nullopt},
      {"equal order: the later",
       [](ExtractScene& s) {
         s.camera(placed({1, 0, 0}));
         s.camera(placed({2, 0, 0}));
       },
       Vec3{2, 0, 0}},
      {"greater order before a later one",
       [](ExtractScene& s) {
         s.camera(placed({1, 0, 0}), 5);
         s.camera(placed({2, 0, 0}), 1);
       },
       Vec3{1, 0, 0}},
      {"a higher-order camera that is off suppresses an active one",
       [](ExtractScene& s) {
         s.camera(placed({1, 0, 0}), 0);
         s.camera(placed({2, 0, 0}), 1, ProjectionOff{});
       },
       std::nullopt},
      {"a lower-order camera that is off is passed over",
       [](ExtractScene& s) {
         s.camera(placed({1, 0, 0}), 0, ProjectionOff{});
         s.camera(placed({2, 0, 0}), 1, Orthographic{});
       },
       Vec3{2, 0, 0}},
  };
  for (const Case& c : cases) {
    ExtractScene scene;
    SceneDrawStats earlier;
    earlier.triangles = 7;
    // A non-zero fourth counter marks the report as drawn through the culling, so the cell starts
    // each row with both halves of its record filled.
    earlier.preparation[3] = 1;
    scene.queries.stats->store_report(earlier);
    scene.queries.stats->store_culling(3, 9);
    c.setup(scene);
    const std::optional<SceneFrame> frame = scene.extract();
    ASSERT_EQ(frame.has_value(), c.eye.has_value()) << c.what;
    if (frame) {
      EXPECT_EQ(frame->draws.camera.eye, *c.eye) << c.what;
      EXPECT_EQ(frame->stats, scene.queries.stats) << c.what << ": the frame shares the extraction's cell";
      EXPECT_EQ(scene.queries.stats->read().report, earlier) << c.what << ": the renderer's report stays";
    } else {
      // The whole record is compared, so the culling contribution seeded above must be gone too,
      // not just the report.
      EXPECT_EQ(scene.queries.stats->read(), SceneStatsRecord{}) << c.what << ": no frame reports all zeros";
    }
  }
}

TEST(ExtractCamera, CopiesTheCameraAndPlacesTheView) {
  ExtractScene scene;
  Camera3d camera;
  // Values chosen here come back field by field below: 0.5 in the frame's projection, 0.25 as near
  // and 80 as far.
  camera.projection = Perspective{0.5f, 0.25f, 80.0f};
  camera.view.bloom_mode = 1;
  camera.extra = {0.55f, 0.72f, 0.92f, 1.0f};
  camera.flag = 3;
  scene.world.spawn(camera, GlobalMatrix{placed({0, 0, 5})});

  std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  const FrameDrawList& draws = frame->draws;
  EXPECT_EQ(draws.camera.eye, (Vec3{0, 0, 5}));
  // The local Z axis is (0, 0, 1), so the target is (0, 0, 5) minus it.
  EXPECT_EQ(draws.camera.target, (Vec3{0, 0, 4})) << "one unit along the camera's -Z";
  EXPECT_EQ(draws.camera.up, (Vec3{0, 1, 0}));
  EXPECT_EQ(draws.default_view, 0);
  EXPECT_EQ(draws.camera.projection, (vesk_render::camera::FrameProjection{vesk_render::camera::PerspectiveProjection{0.5f}}));
  EXPECT_EQ(draws.camera.near, 0.25f);
  EXPECT_EQ(draws.camera.far, 80.0f);
  EXPECT_EQ(draws.camera.view, camera.view);
  EXPECT_EQ(draws.camera_extra, camera.extra);
  EXPECT_EQ(draws.camera_flag, 3);
  EXPECT_EQ(draws.ambient, 0.25f) << "no ambient resource";

  // A negative level is raised to 0, and the second insertion replaces the first rather than
  // adding to it.
  scene.world.insert_resource(AmbientLevel{-1.0f});
  EXPECT_EQ(scene.extract()->draws.ambient, 0.0f);
  scene.world.insert_resource(AmbientLevel{0.6f});
  EXPECT_EQ(scene.extract()->draws.ambient, 0.6f);
}

TEST(ExtractCamera, ACameraWithoutDirectionsFallsBackToTheDefaultOnes) {
  ExtractScene scene;
  Mat4 m = flat_z({1, 2, 3});
  // The Z axis is zero and the Y axis NaN, so neither view direction nor up can be taken from the
  // matrix. The view then looks along -Z from (1, 2, 3) to (1, 2, 2) with Y up.
  m.at(1, 0) = m.at(1, 1) = m.at(1, 2) = std::numeric_limits<float>::quiet_NaN();
  scene.camera(m);
  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->draws.camera.target, (Vec3{1, 2, 2}));
  EXPECT_EQ(frame->draws.camera.up, (Vec3{0, 1, 0}));
}

TEST(ExtractCamera, SceneResourcesAreCopiedWhenPresent) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  // Absent resources differ in kind: the environment falls back to its default value, while sky
  // and fog stay empty.
  EXPECT_EQ(frame->draws.environment, FrameEnvironment{});
  EXPECT_FALSE(frame->draws.sky);
  EXPECT_FALSE(frame->draws.fog);

  FrameEnvironment environment;
  environment.ibl_intensity = 0.7f;
  vesk_render::sky::FrameSky sky;
  sky.time = 12.5f;
  sky.stylised.emplace();
  sky.stylised->keys.resize(2);
  vesk_render::sky::FogSettings fog;
  fog.density = 0.1f;
  scene.world.insert_resource(environment);
  scene.world.insert_resource(sky);
  scene.world.insert_resource(fog);
  frame = scene.extract();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->draws.environment, environment);
  EXPECT_EQ(frame->draws.sky, sky);
  // Equality alone would also pass if both sides shared one buffer, so the addresses are compared.
  // With its own copy, the frame does not change when the world's keys do.
  EXPECT_NE(frame->draws.sky->stylised->keys.data(), scene.world.get_resource<vesk_render::sky::FrameSky>()->stylised->keys.data())
      << "the frame's own copy of the keys";
  EXPECT_EQ(frame->draws.fog, fog);
}

TEST(ExtractLights, NoDirectionalLightLeavesBothSlotsDark) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  DirectionalSlot key = kDefaultKeyLight;
  DirectionalSlot fill = kDefaultFillLight;
  // The slots keep their default direction and colour, and only the intensity goes to 0, so an
  // unlit scene is not lit by the defaults.
  key.intensity = fill.intensity = 0.0f;
  EXPECT_EQ(frame->draws.key_light, key);
  EXPECT_EQ(frame->draws.fill_light, fill);
  EXPECT_EQ(frame->draws.shadows.enabled, 0);
}

TEST(ExtractLights, TwoDirectionalLightsAreDrawnAndAnyMayAskForShadows) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  // Luminance 0 cannot be divided out of the colour, which is the case this light covers. It still
  // takes the key slot, since the slots go by walk order and not by brightness.
  DirectionalLight black;
  black.color = {0, 0, 0, 1};
  black.intensity = 5.0f;
  DirectionalLight grey;
  // All channels are 2, so the luminance is 2: the colour becomes 1, 1, 1 and the intensity 1
  // times 2.
  grey.color = {2, 2, 2, 1};
  grey.intensity = 1.0f;
  DirectionalLight third;
  // Brighter than the other two, yet not drawn, because both slots are already taken.
  third.intensity = 9.0f;
  third.shadows = true;
  scene.world.spawn(black, GlobalMatrix{placed({})});
  scene.world.spawn(grey, GlobalMatrix{flat_z({})});
  scene.world.spawn(third, GlobalMatrix{placed({})});

  std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  const FrameDrawList& draws = frame->draws;
  EXPECT_EQ(draws.key_light, (DirectionalSlot{{0, 0, 1}, 0.0f, {1, 1, 1}})) << "no luminance: white at 0";
  EXPECT_EQ(draws.fill_light, (DirectionalSlot{{0, 1, 0}, 2.0f, {1, 1, 1}}))
      << "colour over luminance, intensity times it; a collapsed Z axis points up";
  EXPECT_EQ(draws.shadows.enabled, 1) << "the third light is not drawn, but asks for shadows";

  vesk_render::shadow::ShadowSettings settings;
  settings.map_size = 2048;
  // Off on purpose: the third light still asks for shadows, so a merge of the two would give 1.
  settings.enabled = 0;
  scene.world.insert_resource(settings);
  frame = scene.extract();
  EXPECT_EQ(frame->draws.shadows, settings) << "the world's settings win whole, their switch included";
}

TEST(ExtractLights, PointAndSpotRecords) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto spot = [](float inner, float outer) {
    SpotLight light;
    light.intensity = 2.0f;
    light.range = 4.0f;
    light.inner_angle = inner;
    light.outer_angle = outer;
    return light;
  };
  struct Case {
    const char* what;
    std::variant<PointLight, SpotLight> light;
    Mat4 matrix;
    std::function<void(const ClusterLight&)> check;
    std::optional<std::string_view> refused;  // the field cluster_light_to_gpu names
  };
  PointLight point;
  // Both values are out of range for a light; the expected record has them raised to 0.001 and 0.
  point.range = 0.0f;
  point.intensity = -3.0f;
  // Extraction limits angles before taking cosines. An inner angle of 1.0 is cut to the outer 0.5;
  // unlimited, its cosine of about 0.54 would lie below the outer 0.88, which the converter
  // refuses. An outer angle of 3.0 is cut to a right angle. A NaN angle is not replaced, so it
  // reaches the converter, which names the cones.
  const Case cases[] = {
      {"point light of range 0", point, placed({1, 2, 3}),
       [](const ClusterLight& r) {
         EXPECT_EQ(r.kind, kClusterPointLight);
         EXPECT_EQ(r.position, (Vec3{1, 2, 3}));
         EXPECT_EQ(r.range, 0.001f);
         EXPECT_EQ(r.intensity, 0.0f);
         EXPECT_EQ(r.direction, (Vec3{0, -1, 0}));
         EXPECT_EQ(r.inner_cone_cos, 1.0f);
         EXPECT_EQ(r.outer_cone_cos, 0.0f);
       },
       std::nullopt},
      {"spot with inner above outer", spot(1.0f, 0.5f), placed({}),
       [](const ClusterLight& r) {
         EXPECT_EQ(r.kind, kClusterSpotLight);
         EXPECT_EQ(r.inner_cone_cos, r.outer_cone_cos);
         EXPECT_EQ(r.outer_cone_cos, std::cos(0.5f));
         EXPECT_EQ(r.direction, (Vec3{0, 0, -1}));
       },
       std::nullopt},
      {"spot beyond a right angle", spot(0.0f, 3.0f), placed({}),
       [](const ClusterLight& r) { EXPECT_EQ(r.outer_cone_cos, std::cos(std::numbers::pi_v<float> / 2.0f)); },
       std::nullopt},
      {"spot with a NaN inner angle", spot(nan, 0.5f), placed({}),
       [](const ClusterLight& r) { EXPECT_TRUE(std::isnan(r.inner_cone_cos)); }, "spot_cones"},
      {"spot whose Z axis collapsed", spot(0.1f, 0.2f), flat_z({}),
       [](const ClusterLight& r) { EXPECT_EQ(r.direction, (Vec3{0, 0, -1})); }, std::nullopt},
  };
  for (const Case& c : cases) {
    ExtractScene scene;
    scene.camera(placed({0, 0, 5}));
    // Visiting spawns the light under its concrete type, so the world sees a PointLight or
    // SpotLight component and not the variant.
    std::visit([&](const auto& light) { scene.world.spawn(light, GlobalMatrix{c.matrix}); }, c.light);
    const std::optional<SceneFrame> frame = scene.extract();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->draws.cluster_lights.size(), 1u) << c.what;
    const ClusterLight& record = frame->draws.cluster_lights[0];
    c.check(record);
    // Running the real converter ties the two stages together: the records extraction has limited
    // must pass, and the NaN one must be refused by field.
    const auto gpu = cluster_light_to_gpu(record, 0);
    if (c.refused) {
      ASSERT_FALSE(gpu) << c.what;
      EXPECT_EQ(gpu.error().field, *c.refused) << c.what;
    } else {
      EXPECT_TRUE(gpu) << c.what;
    }
  }
}

TEST(ExtractLights, PointsComeBeforeSpotsAndAShadowingOneTurnsShadowsOn) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  SpotLight spot;
  spot.outer_angle = 0.5f;
  // The spot is spawned first, so the expected order cannot come from the order of spawning.
  scene.world.spawn(spot, GlobalMatrix{placed({})});
  PointLight point;
  point.shadows = true;
  scene.world.spawn(point, GlobalMatrix{placed({})});
  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->draws.cluster_lights.size(), 2u);
  EXPECT_EQ(frame->draws.cluster_lights[0].kind, kClusterPointLight);
  // The request shows in two places: on the light's own record, and as the frame's shadow switch
  // checked below.
  EXPECT_EQ(frame->draws.cluster_lights[0].shadows, 1);
  EXPECT_EQ(frame->draws.cluster_lights[1].kind, kClusterSpotLight);
  EXPECT_EQ(frame->draws.shadows.enabled, 1);
}

}  // namespace
}  // namespace extract_camera_lights_test
