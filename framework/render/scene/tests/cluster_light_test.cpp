// Point and spot light records checked on their way to the GPU: which field each bad record names,
// what passes at the edges, and the layout of what passes.
#include "framework/render/scene/cluster_light.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <vector>

namespace vesk_render::scene::cluster_light_test {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A record that passes, which the cases below spoil one or two fields at a time, so a refusal can
// be traced to the edit. Position, colour, intensity and range differ from one another, so a
// swapped lane shows in the packing test.
ClusterLight point_record() {
  ClusterLight light;
  light.position = {1.0f, 2.0f, 3.0f};
  light.color = {1.0f, 0.5f, 0.25f, 1.0f};
  light.intensity = 4.0f;
  light.kind = kClusterPointLight;
  light.range = 10.0f;
  light.inner_cone_cos = 1.0f;
  light.outer_cone_cos = 0.0f;
  light.direction = {0.0f, -1.0f, 0.0f};
  return light;
}

// The cones are cosines, so the narrower inner cone has the larger value: 0.9 inside 0.7.
// Position, colour, intensity and range stay those of the point record.
ClusterLight spot_record() {
  ClusterLight light = point_record();
  light.kind = kClusterSpotLight;
  light.inner_cone_cos = 0.9f;
  light.outer_cone_cos = 0.7f;
  light.direction = {0.0f, 0.0f, -1.0f};
  return light;
}

// The light is taken by value, so each table row edits its own copy of the base record.
template <class Edit>
ClusterLight edited(ClusterLight light, Edit edit) {
  edit(light);
  return light;
}

TEST(ClusterLightToGpu, NamesTheFirstFailedField) {
  struct Case {
    std::string_view what;
    ClusterLight light;
    std::string_view field;  // empty: passes
  };
  // Rows with two bad fields fix the order of the checks: position is named before colour, and
  // range before intensity. The edge rows fix the bounds: cones may equal 1 or -1 and each other,
  // and -0.0 counts as not negative. Alpha may be negative but not NaN, while a negative green is
  // refused. A direction of length 1e-5 is too short for a spot, yet a point light passes with
  // none at all.
  const Case cases[] = {
      {"point as extraction writes it", point_record(), ""},
      {"spot", spot_record(), ""},
      {"cones both 1", edited(spot_record(), [](ClusterLight& l) { l.inner_cone_cos = l.outer_cone_cos = 1.0f; }), ""},
      {"cones both -1", edited(spot_record(), [](ClusterLight& l) { l.inner_cone_cos = l.outer_cone_cos = -1.0f; }),
       ""},
      {"inner below outer",
       edited(spot_record(), [](ClusterLight& l) { l.inner_cone_cos = 0.5f, l.outer_cone_cos = 0.6f; }), "spot_cones"},
      {"inner past 1", edited(spot_record(), [](ClusterLight& l) { l.inner_cone_cos = 1.0001f; }), "spot_cones"},
      {"outer below -1", edited(spot_record(), [](ClusterLight& l) { l.outer_cone_cos = -1.5f; }), "spot_cones"},
      {"nan cone", edited(spot_record(), [](ClusterLight& l) { l.outer_cone_cos = kNan; }), "spot_cones"},
      {"point cones apply too", edited(point_record(), [](ClusterLight& l) { l.outer_cone_cos = 2.0f; }),
       "spot_cones"},
      {"negative zero range and intensity",
       edited(point_record(), [](ClusterLight& l) { l.range = -0.0f, l.intensity = -0.0f; }), ""},
      {"negative intensity", edited(point_record(), [](ClusterLight& l) { l.intensity = -1.0f; }), "intensity"},
      {"infinite intensity", edited(point_record(), [](ClusterLight& l) { l.intensity = kInf; }), "intensity"},
      {"negative range", edited(point_record(), [](ClusterLight& l) { l.range = -0.5f; }), "range"},
      {"infinite range before bad intensity",
       edited(point_record(), [](ClusterLight& l) { l.range = kInf, l.intensity = -1.0f; }), "range"},
      {"negative alpha", edited(point_record(), [](ClusterLight& l) { l.color.a = -1.0f; }), ""},
      {"nan alpha", edited(point_record(), [](ClusterLight& l) { l.color.a = kNan; }), "color"},
      {"negative green", edited(point_record(), [](ClusterLight& l) { l.color.g = -0.01f; }), "color"},
      {"negative zero blue", edited(point_record(), [](ClusterLight& l) { l.color.b = -0.0f; }), ""},
      {"nan position before bad colour",
       edited(point_record(), [](ClusterLight& l) { l.position.y = kNan, l.color.r = -1.0f; }), "position"},
      {"infinite direction", edited(point_record(), [](ClusterLight& l) { l.direction.z = -kInf; }), "direction"},
      {"kind 2", edited(point_record(), [](ClusterLight& l) { l.kind = 2; }), "kind"},
      {"spot without direction", edited(spot_record(), [](ClusterLight& l) { l.direction = {0, 0, 0}; }),
       "spot_direction"},
      {"spot with a tiny direction", edited(spot_record(), [](ClusterLight& l) { l.direction = {1e-5f, 0, 0}; }),
       "spot_direction"},
      {"point without direction", edited(point_record(), [](ClusterLight& l) { l.direction = {0, 0, 0}; }), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A non-zero index lets the check below tell a passed-on index from one left at 0.
    const auto gpu = cluster_light_to_gpu(c.light, 5);
    if (c.field.empty()) {
      // The streamed message is evaluated only when the expectation fails, so `error()` is not
      // read on a result that holds a value.
      EXPECT_TRUE(gpu.has_value()) << gpu.error().field;
      continue;
    }
    // A fatal assertion here, because reading `error()` from a result that holds a value is
    // undefined.
    ASSERT_FALSE(gpu.has_value());
    EXPECT_EQ(gpu.error().field, c.field);
    EXPECT_EQ(gpu.error().index, 5u);
  }
}

TEST(ClusterLightToGpu, PacksFourVectorsWithoutAlpha) {
  const auto point = cluster_light_to_gpu(point_record(), 0);
  ASSERT_TRUE(point.has_value());
  // Each vector carries three components and one scalar in its last lane: range, intensity, then
  // the inner cosine. The values are copied rather than computed, so exact comparison holds.
  EXPECT_EQ(point->position_range, (std::array<float, 4>{1, 2, 3, 10}));
  EXPECT_EQ(point->color_intensity, (std::array<float, 4>{1, 0.5f, 0.25f, 4}));
  EXPECT_EQ(point->direction_inner, (std::array<float, 4>{0, -1, 0, 1}));
  // The point's outer cosine and its packed kind are both 0, so this line cannot tell the two
  // lanes apart; the spot's 0.7 and 1 below do.
  EXPECT_EQ(point->outer_kind, (std::array<float, 4>{0, 0, 0, 0}));
  const auto spot = cluster_light_to_gpu(spot_record(), 0);
  ASSERT_TRUE(spot.has_value());
  EXPECT_EQ(spot->direction_inner, (std::array<float, 4>{0, 0, -1, 0.9f}));
  EXPECT_EQ(spot->outer_kind, (std::array<float, 4>{0.7f, 1, 0, 0}));
}

TEST(ClusterLightToGpu, ListStopsAtTheFirstBadRecord) {
  std::vector<ClusterLight> lights = {point_record(), spot_record(), point_record(), point_record()};
  const auto all = cluster_lights_to_gpu(lights);
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 4u);
  // Output keeps the input order: element 1 is the spot, whose kind lane reads 1.
  EXPECT_EQ((*all)[1].outer_kind[1], 1.0f);

  // Two records are bad, and the error must carry index 2, the earlier one.
  lights[2].intensity = -1.0f;
  lights[3].kind = 9;  // never reached
  const auto refused = cluster_lights_to_gpu(lights);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (RenderError{ClusteredLights{cluster_light_error::InvalidField{2, "intensity"}}}));
  EXPECT_EQ(to_string(refused.error()), "invalid clustered lights: cluster light 2 has invalid intensity");

  // An empty list is a success with no records, not an error.
  EXPECT_EQ(cluster_lights_to_gpu({}).value(), std::vector<ClusterLightGpu>{});
}

}  // namespace
}  // namespace vesk_render::scene::cluster_light_test
