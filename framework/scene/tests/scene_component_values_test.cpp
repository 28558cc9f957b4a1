// What scene component values read as, and what their writers give back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/scene/component_checks.h"
#include "framework/scene/scene_component_json.h"
#include "framework/scene/tests/scene_component_reads.h"

namespace {

using scene_test::json;
using scene_test::read_component;
using scene_test::read_component_value;
using vesk_math::Transform3d;
using vesk_scene::gltf::CameraProjection;
using vesk_scene::gltf::MeshInstance;
using vesk_scene::gltf::PerspectiveProjection;
using vesk_scene::gltf::PunctualLight;
using vesk_scene::gltf::SkinInstance;
namespace model = vesk_assets::gltf::model;

TEST(SceneComponentValues, TransformForms) {
  struct Case {
    std::string_view input;
    Transform3d want;
  };
  const Case cases[] = {
      {R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})", Transform3d{}},
      {R"([[0, 0, 0], [0, 0, 0, 1], [1, 1, 1]])", Transform3d{}},
      {R"({"translation": [2, -3, 0.5], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})",
       Transform3d{{2.0f, -3.0f, 0.5f}, {}, {1.0f, 1.0f, 1.0f}}},
      // Within the tolerance and kept as given, not normalised.
      {R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1.0005], "scale": [1, 1, 1]})",
       Transform3d{{}, {0.0f, 0.0f, 0.0f, 1.0005f}, {1.0f, 1.0f, 1.0f}}},
      // The nearest f32 of a number with more digits than an f32 holds.
      {R"({"translation": [0.1, 16777217, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})",
       Transform3d{{0.1f, 16777216.0f, 0.0f}, {}, {1.0f, 1.0f, 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_component_value<Transform3d>("transform", c.input), c.want);
  }
}

TEST(SceneComponentValues, RotationLengthToleranceInSinglePrecision) {
  struct Case {
    vesk_math::Quat rotation;
    bool accepted;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f, 0.999f}, true},   // 1 - 0.999f is just under 0.001f
      {{0.0f, 0.0f, 0.0f, 0.9989f}, false},
      {{0.0f, 0.0f, 0.0f, 1.0009999f}, true},
      {{0.0f, 0.0f, 0.0f, 1.001f}, false},  // 1.001f - 1 is just over 0.001f
      {{0.5f, 0.5f, 0.5f, 0.5f}, true},
      {{0.6f, 0.0f, 0.8f, 0.0f}, true},
      {{0.0f, 0.0f, 0.0f, 0.0f}, false},
      // Summed ((x² + y²) + z²) + w² this length is just outside the tolerance; the pairs
      // (x² + z²) + (y² + w²) keep it inside.
      {{0.0520305447f, 0.0241518393f, 0.0154098533f, 0.999236226f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z << " "
                                      << c.rotation.w);
    const Transform3d transform{{}, c.rotation, {1.0f, 1.0f, 1.0f}};
    EXPECT_EQ(vesk_scene::registry::check_transform(transform).has_value(), c.accepted);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto not_finite = vesk_scene::registry::check_transform({{}, {0.0f, 0.0f, 0.0f, 2.0f}, {nan, 1.0f, 1.0f}});
  ASSERT_FALSE(not_finite);
  EXPECT_EQ(not_finite.error(), "translation, rotation and scale must be finite");
}

TEST(SceneComponentValues, SkinReadsJointsAsNodeReferencesAndWritesThemBack) {
  constexpr std::string_view text = R"({"joints": [3, 4], "skin": 0, "source": "a"})";
  const auto skin = read_component_value<SkinInstance>("skin", text);
  ASSERT_TRUE(skin);
  EXPECT_EQ(*skin, (SkinInstance{"a", 0, {{3, 0}, {4, 0}}}));
  EXPECT_EQ(vesk_scene::registry::write_skin_instance(*skin), json(text));
  EXPECT_EQ(read_component_value<SkinInstance>("skin", R"(["a", 4294967295, []])"),
            (SkinInstance{"a", 4294967295u, {}}));
  // Only the index of a joint is written.
  EXPECT_EQ(vesk_scene::registry::write_skin_instance(SkinInstance{"b", 1, {{7, 9}}}),
            json(R"({"source": "b", "skin": 1, "joints": [7]})"));
}

TEST(SceneComponentValues, MeshLightCameraMorph) {
  EXPECT_EQ(read_component_value<MeshInstance>("mesh", R"({"source": "a", "mesh": 4294967295})"),
            (MeshInstance{"a", 4294967295u}));
  EXPECT_EQ(read_component_value<MeshInstance>("mesh", R"(["a", 2])"), (MeshInstance{"a", 2}));

  const model::GltfLight point{std::nullopt, model::PointLight{}, {1.0f, 0.5f, 0.25f, 1.0f}, 3.0f, std::nullopt};
  for (const std::string_view text : {
           R"({"kind": "Point", "color": [1, 0.5, 0.25, 1], "intensity": 3})",
           R"({"kind": {"Point": null}, "color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}, "intensity": 3, "range": null})",
           R"({"kind": {"Point": null}, "name": null, "color": [1, 0.5, 0.25, 1], "intensity": 3})",
           R"([null, "Point", [1, 0.5, 0.25, 1], 3, null])",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_component_value<PunctualLight>("light", text), PunctualLight{point});
  }
  EXPECT_EQ(read_component_value<PunctualLight>(
                "light", R"({"name": "sun", "kind": "Directional", "color": [1, 1, 1, 1], "intensity": 2, "range": 5})"),
            (PunctualLight{{"sun", model::DirectionalLight{}, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, 5.0f}}));
  EXPECT_EQ(read_component_value<PunctualLight>(
                "light",
                R"({"kind": {"Spot": {"inner_cone_angle": 0.25, "outer_cone_angle": 0.5}}, "color": [1, 1, 1, 1], "intensity": 2})"),
            (PunctualLight{{std::nullopt, model::SpotLight{0.25f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, std::nullopt}}));

  EXPECT_EQ(read_component_value<CameraProjection>("camera", R"({"Perspective": {"yfov": 0.5, "znear": 0.1}})"),
            (CameraProjection{PerspectiveProjection{0.5f, std::nullopt, 0.1f, std::nullopt}}));
  EXPECT_EQ(read_component_value<CameraProjection>(
                "camera", R"({"Orthographic": {"xmag": 2, "ymag": 1, "znear": 0, "zfar": 100}})"),
            (CameraProjection{vesk_scene::gltf::OrthographicProjection{2.0f, 1.0f, 0.0f, 100.0f}}));

  EXPECT_EQ(read_component_value<vesk_render::scene::MorphWeights>("morph_weights", "[]"),
            vesk_render::scene::MorphWeights{});
  EXPECT_EQ(read_component_value<vesk_render::scene::MorphWeights>("morph_weights", "[0.5, 1, -2]"),
            (vesk_render::scene::MorphWeights{{0.5f, 1.0f, -2.0f}}));
  EXPECT_EQ(read_component_value<vesk_render::scene::MorphTargetNames>("morph_target_names", R"(["smile", ""])"),
            (vesk_render::scene::MorphTargetNames{{"smile", ""}}));
}

TEST(SceneComponentWriting, LightKeysWideningAndNull) {
  const PunctualLight light{{std::nullopt, model::PointLight{}, {0.1f, 1.0f, 1.0f, 1.0f}, 2.0f, std::nullopt}};
  const auto written = vesk_scene::registry::write_punctual_light(light);
  ASSERT_TRUE(written);
  std::vector<std::string> keys;
  for (const auto& [key, value] : *written->as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"color", "intensity", "kind", "name", "range"}));
  EXPECT_EQ(*written, json(R"({"color": {"r": 0.10000000149011612, "g": 1.0, "b": 1.0, "a": 1.0}, "intensity": 2.0,
                              "kind": "Point", "name": null, "range": null})"));

  // A light read without a range, or with a null one, is written back with a null range.
  const auto planned = read_component("light", R"({"kind": "Point", "color": [1, 1, 1, 1], "intensity": 1})");
  ASSERT_TRUE(planned);
  EXPECT_TRUE((*planned)->to_json().find("range")->is_null());
}

TEST(SceneComponentWriting, NotFiniteNumbersBecomeNullAndOnlyOptionalOnesComeBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();

  const PunctualLight light{{"l", model::SpotLight{inf, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}, nan, nan}};
  const auto light_json = vesk_scene::registry::write_punctual_light(light);
  ASSERT_TRUE(light_json);
  EXPECT_TRUE(light_json->find("intensity")->is_null());
  EXPECT_TRUE(light_json->find("range")->is_null());
  EXPECT_TRUE(light_json->find("kind")->find("Spot")->find("inner_cone_angle")->is_null());
  const auto reread = scene_test::scene_components().at("light").read(*light_json);
  ASSERT_FALSE(reread);
  EXPECT_EQ(reread.error().path, "$.intensity");

  const CameraProjection camera{PerspectiveProjection{0.5f, nan, 0.1f, -inf}};
  const auto camera_json = vesk_scene::registry::write_camera_projection(camera);
  ASSERT_TRUE(camera_json);
  const auto camera_back = vesk_scene::registry::decode_camera_projection(*camera_json);
  ASSERT_TRUE(camera_back);
  EXPECT_EQ(*camera_back, (CameraProjection{PerspectiveProjection{0.5f, std::nullopt, 0.1f, std::nullopt}}));

  const auto transform_json = vesk_scene::registry::write_transform({{nan, 0.0f, 0.0f}, {}, {1.0f, 1.0f, 1.0f}});
  ASSERT_TRUE(transform_json);
  EXPECT_EQ(*transform_json, json(R"({"translation": [null, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0, 1.0],
                                      "scale": [1.0, 1.0, 1.0]})"));
  EXPECT_EQ(vesk_scene::registry::write_morph_weights({{0.1f, nan}}), json("[0.10000000149011612, null]"));
}

TEST(SceneComponentWriting, EveryValidValueReadsBackEqualFromWhatItWrites) {
  // Read, write, read again: the second read sees the normalised form and gives the same value.
  const std::pair<std::string_view, std::string_view> inputs[] = {
      {"transform", R"([[1, 2, 3], [0, 0.6, 0, 0.8], [2, 2, 2]])"},
      {"skin", R"(["a", 1, [5, 6, 7]])"},
      {"mesh", R"(["a", 1])"},
      {"light", R"(["l", {"Spot": {"inner_cone_angle": 0.1, "outer_cone_angle": 0.7}}, [1, 1, 1, 1], 5, 10])"},
      {"camera", R"({"Perspective": {"yfov": 0.7, "aspect_ratio": 1.5, "znear": 0.1, "zfar": 50}})"},
      {"morph_weights", "[0.3, 0.7]"},
      {"morph_target_names", R"(["a", "b"])"},
      {"material", R"({"id": "m", "roughness": 0.3})"},
  };
  for (const auto& [key, text] : inputs) {
    SCOPED_TRACE(key);
    const auto first = read_component(key, text);
    ASSERT_TRUE(first);
    const vesk_json::JsonValue written = (*first)->to_json();
    const auto second = scene_test::scene_components().at(std::string(key)).read(written);
    ASSERT_TRUE(second) << second.error().path << ": " << second.error().message;
    EXPECT_EQ((*second)->to_json(), written);
  }
}

}  // namespace
