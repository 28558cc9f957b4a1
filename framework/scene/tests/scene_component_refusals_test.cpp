// Every way a scene component value is refused: the place inside the value and the message, as
// the registry the scene spawns with reports them.
#include <gtest/gtest.h>

#include <string_view>

#include "framework/scene/tests/scene_component_reads.h"

namespace {

struct Refusal {
  std::string_view key;
  std::string_view input;
  std::string_view path;
  std::string_view message;
};

void expect_refusals(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " " << c.input);
    auto read = scene_test::read_component(c.key, c.input);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().path, c.path);
    EXPECT_EQ(read.error().message, c.message);
  }
}


TEST(SceneComponentRefusals, Transform) {
  const Refusal cases[] = {
      {"transform", R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1.002], "scale": [1, 1, 1]})", "$",
       "rotation must be a unit quaternion [x, y, z, w]"},
      {"transform", R"({"translation": [0, 0, 0], "rotation": [0, 0, 1], "scale": [1, 1, 1]})", "$.rotation",
       "invalid length 3, expected a sequence of 4 f32 values"},
      {"transform", R"({"translation": [0, 0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})",
       "$.translation", "invalid length 4, expected fewer elements in array"},
      {"transform", R"({"translation": 5, "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})", "$.translation",
       "invalid type: integer `5`, expected a sequence of 3 f32 values"},
      {"transform", R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1], "skew": 0})",
       "$.skew", "unknown field"},
      {"transform", R"({"translation": [0, null, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})",
       "$.translation[1]", "invalid type: null, expected f32"},
      {"transform", R"({"translation": [0, 0, 1e39], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})", "$",
       "translation, rotation and scale must be finite"},
      // Finiteness is checked before the rotation's length.
      {"transform", R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 2], "scale": [1, -1e39, 1]})", "$",
       "translation, rotation and scale must be finite"},
      {"transform", R"([[0, 0, 0], [0, 0, 0, 1], [1, 1, 1], [1, 1, 1]])", "$",
       "invalid length 4, expected fewer elements in array"},
      {"transform", R"([[0, 0, 0], [0, 0, 0, 1]])", "$", "invalid length 2, expected struct Transform3d with 3 elements"},
      {"transform", R"([[0, 0, 0], [0, 0, 0, "w"], [1, 1, 1]])", "$.[1][3]",
       "invalid type: string \"w\", expected f32"},
      {"transform", R"({"rotation": [0, 0, 0, 1]})", "$", "missing field `translation`"},
      {"transform", R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1]})", "$", "missing field `scale`"},
      {"transform", R"("identity")", "$", "invalid type: string \"identity\", expected struct Transform3d"},
  };
  expect_refusals(cases);
}

TEST(SceneComponentRefusals, Skin) {
  const Refusal cases[] = {
      {"skin", R"({"source": "a", "skin": 0, "joints": [-1]})", "$.joints[0]",
       "invalid value: integer `-1`, expected u32"},
      {"skin", R"({"source": "a", "skin": 0, "joints": [3, 4294967296]})", "$.joints[1]",
       "invalid value: integer `4294967296`, expected u32"},
      {"skin", R"({"source": "a", "skin": 0, "joints": [3], "x": 1})", "$.x",
       "unknown field `x`, expected one of `source`, `skin`, `joints`"},
      {"skin", R"({"source": "a", "skin": 0.5, "joints": []})", "$.skin",
       "invalid type: floating point `0.5`, expected u32"},
      {"skin", R"({"source": 1, "skin": 0, "joints": []})", "$.source", "invalid type: integer `1`, expected a string"},
      {"skin", R"({"source": "a", "skin": 0, "joints": 3})", "$.joints", "invalid type: integer `3`, expected a sequence"},
      {"skin", R"({"source": "a", "joints": []})", "$", "missing field `skin`"},
      {"skin", R"(["a", 0])", "$", "invalid length 2, expected struct SkinInstance with 3 elements"},
      {"skin", R"(["a", 0, [], 1])", "$", "invalid length 4, expected fewer elements in array"},
      {"skin", R"(null)", "$", "invalid type: null, expected struct SkinInstance"},
  };
  expect_refusals(cases);
}

TEST(SceneComponentRefusals, Material) {
  const Refusal cases[] = {
      {"material", R"({"base_color": [1, 1, 1, 1]})", "$", "missing field `id`"},
      {"material", R"({"id": ""})", "$", "material id must not be empty"},
      {"material", R"({"id": null})", "$", "material id must be a string"},
      {"material", R"([{"id": "m"}])", "$", "invalid type: sequence, expected a map"},
      {"material", R"({"id": "m", "metallic": 2})", "$", "material metallic is 2; it must be finite and in 0..=1"},
      // An empty id is refused before the material's numbers are looked at.
      {"material", R"({"id": "", "metallic": 2})", "$", "material id must not be empty"},
      // Colours pass over keys they do not know; the write-back comparison finds them.
      {"material", R"({"id": "m", "base_color": {"r": 1, "g": 1, "b": 1, "a": 1, "x": 0}})", "$.base_color.x",
       "unknown field"},
  };
  expect_refusals(cases);
}

TEST(SceneComponentRefusals, MeshLightCameraMorph) {
  const Refusal cases[] = {
      {"mesh", R"({"source": "a", "mesh": 0, "x": 1})", "$.x", "unknown field `x`, expected `source` or `mesh`"},
      {"mesh", R"({"source": "a", "mesh": 1.5})", "$.mesh", "invalid type: floating point `1.5`, expected u32"},
      {"mesh", R"({"source": "a", "mesh": "3"})", "$.mesh", "invalid type: string \"3\", expected u32"},
      {"mesh", R"({"source": "a", "mesh": -1})", "$.mesh", "invalid value: integer `-1`, expected u32"},
      {"mesh", R"({"source": "a", "mesh": 4294967296})", "$.mesh", "invalid value: integer `4294967296`, expected u32"},
      {"mesh", R"({"mesh": 0})", "$", "missing field `source`"},
      {"mesh", R"(["a"])", "$", "invalid length 1, expected struct MeshInstance with 2 elements"},
      {"mesh", R"(["a", 0, 0])", "$", "invalid length 3, expected fewer elements in array"},
      {"mesh", R"(7)", "$", "invalid type: integer `7`, expected struct MeshInstance"},

      {"light", R"({"kind": "Spot", "color": [1, 1, 1, 1], "intensity": 1})", "$.kind",
       "invalid type: unit variant, expected struct variant"},
      {"light", R"({"kind": {"Spot": [0, 1]}, "color": [1, 1, 1, 1], "intensity": 1})", "$.kind.Spot",
       "invalid type: sequence, expected struct variant"},
      {"light", R"({"kind": {"Spot": {"inner_cone_angle": 0}}, "color": [1, 1, 1, 1], "intensity": 1})",
       "$.kind.Spot", "missing field `outer_cone_angle`"},
      {"light", R"({"kind": {"Point": 1}, "color": [1, 1, 1, 1], "intensity": 1})", "$.kind.Point",
       "invalid type: integer `1`, expected unit"},
      {"light", R"({"kind": "Sun", "color": [1, 1, 1, 1], "intensity": 1})", "$.kind",
       "unknown variant `Sun`, expected one of `Directional`, `Point`, `Spot`"},
      {"light", R"({"kind": {}, "color": [1, 1, 1, 1], "intensity": 1})", "$.kind",
       "invalid value: map, expected map with a single key"},
      {"light", R"({"kind": 3, "color": [1, 1, 1, 1], "intensity": 1})", "$.kind",
       "invalid type: integer `3`, expected string or map"},
      {"light", R"({"kind": "Point", "color": {"r": 1, "g": 1, "b": 1, "a": 1, "x": 0}, "intensity": 1})",
       "$.color.x", "unknown field"},
      {"light", R"({"kind": "Point", "color": [1, 1, 1, 1], "intensity": 1, "shadows": true})", "$.shadows",
       "unknown field"},
      {"light", R"({"kind": {"Spot": {"inner_cone_angle": 0, "outer_cone_angle": 1, "x": 2}}, "color": [1, 1, 1, 1],
        "intensity": 1})", "$.kind.Spot.x", "unknown field"},
      {"light", R"({"kind": "Point", "color": [1, 1, 1], "intensity": 1})", "$.color",
       "invalid length 3, expected struct LinearRgba with 4 elements"},
      {"light", R"({"kind": "Point", "color": {"r": 1, "g": 1, "a": 1}, "intensity": 1})", "$.color",
       "missing field `b`"},
      {"light", R"({"kind": "Point", "color": [1, 1, 1, 1], "intensity": null})", "$.intensity",
       "invalid type: null, expected f32"},
      {"light", R"({"color": [1, 1, 1, 1]})", "$", "missing field `kind`"},
      {"light", R"([null, "Point", [1, 1, 1, 1], 1])", "$", "invalid length 4, expected struct GltfLight with 5 elements"},
      {"light", R"("Point")", "$", "invalid type: string \"Point\", expected struct GltfLight"},

      {"camera", R"({"Fisheye": {}})", "$.Fisheye", "unknown variant `Fisheye`, expected `Perspective` or `Orthographic`"},
      {"camera", R"({"Perspective": {"yfov": 1, "znear": 0.1}, "Orthographic": {}})", "$",
       "invalid value: map, expected map with a single key"},
      {"camera", R"("Perspective")", "$", "invalid type: unit variant, expected struct variant"},
      {"camera", R"({"Perspective": {"znear": 0.1}})", "$.Perspective", "missing field `yfov`"},
      {"camera", R"({"Orthographic": {"xmag": 1, "ymag": 1, "znear": 0, "zfar": null}})", "$.Orthographic.zfar",
       "invalid type: null, expected f32"},
      {"camera", R"({"Perspective": {"yfov": 1, "znear": 0.1, "fov": 2}})", "$.Perspective.fov", "unknown field"},
      {"camera", R"([1])", "$", "invalid type: sequence, expected string or map"},

      {"morph_weights", R"([0.5, "x"])", "$.[1]", "invalid type: string \"x\", expected f32"},
      {"morph_weights", R"({"0": 1})", "$", "invalid type: map, expected a sequence"},
      {"morph_target_names", R"(["smile", 2])", "$.[1]", "invalid type: integer `2`, expected a string"},
      {"morph_target_names", R"("smile")", "$", "invalid type: string \"smile\", expected a sequence"},
  };
  expect_refusals(cases);
}

}  // namespace
