// Camera conversion: the type text names the projection exactly and its object must be there.
#include <gtest/gtest.h>

#include <variant>

#include "framework/assets/gltf/camera_convert.h"
#include "framework/assets/gltf/tests/data_test_support.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace camera_convert_test {

// The type text alone picks the projection. With both objects present, "orthographic" yields the
// orthographic numbers and the perspective object has no effect, and an object of the other kind
// does not stand in for a missing one.
TEST(GltfCameraConversion, TypeNamesItsProjection) {
  // There is no zfar here, so the expected perspective ends in std::nullopt.
  const std::string perspective = R"("perspective":{"yfov":0.8,"znear":0.1,"aspectRatio":1.5})";
  // The text puts zfar before znear, while the expected OrthographicProjection{2, 3, 0.5f, 50}
  // holds near before far. Four different numbers make a swap show up.
  const std::string orthographic = R"("orthographic":{"xmag":2,"ymag":3,"zfar":50,"znear":0.5})";
  struct Case {
    const char* name;
    std::string camera;
    // A GltfCamera means the conversion must succeed with that value. A string means it must fail
    // with exactly that text.
    std::variant<model::GltfCamera, std::string> expected;
  };
  const std::vector<Case> cases{
      {"perspective", R"({"name":"eye","type":"perspective",)" + perspective + "}",
       model::GltfCamera{"eye", model::PerspectiveProjection{0.8f, 1.5f, 0.1f, std::nullopt}}},
      {"orthographic", R"({"type":"orthographic",)" + orthographic + "}",
       model::GltfCamera{std::nullopt, model::OrthographicProjection{2, 3, 0.5f, 50}}},
      {"both objects: the type chooses", R"({"type":"orthographic",)" + perspective + "," + orthographic + "}",
       model::GltfCamera{std::nullopt, model::OrthographicProjection{2, 3, 0.5f, 50}}},
      {"perspective without its object", R"({"type":"perspective",)" + orthographic + "}",
       R"(camera 2: type "perspective" without its matching projection object)"},
      {"case matters", R"({"type":"Perspective",)" + perspective + "}",
       R"(camera 2: type "Perspective" without its matching projection object)"},
      {"the type is quoted with escapes", R"({"type":"a\"b\n"})",
       R"(camera 2: type "a\"b\n" without its matching projection object)"},
  };
  for (const Case& c : cases) {
    // The index 2 passed here is where "camera 2" in the expected messages comes from.
    const auto camera = convert_camera(gltf_data_test::record_of<Camera>(c.camera), 2);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(camera), *text) << c.name;
      continue;
    }
    // This must come before the dereference below. A failure leaves the whole test, so later cases
    // do not run.
    ASSERT_TRUE(camera) << c.name << ": " << gltf_fixture::outcome(camera);
    EXPECT_EQ(*camera, std::get<model::GltfCamera>(c.expected)) << c.name;
  }
}

}  // namespace camera_convert_test
}  // namespace vesk_assets::gltf
