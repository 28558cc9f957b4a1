/*
 * Tests two features that meet only in FrameCamera: a bend that moves points vertically with
 * distance, and the validation of camera layers. The bend cases first turn a view and a camera
 * into parameters with gpu_params, because the other bend functions work on that result. The layer
 * cases run a table of edits to default layers and compare the error as text, so they also pin the
 * wording that to_string produces.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/render/camera/bend.h"
#include "framework/render/camera/camera_layer.h"

namespace vesk_render::camera {
namespace {

using vesk_math::Vec3;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The eye sits 5 units up, so a target at the origin means looking straight down and a target at
// height 5 means looking level.
FrameCamera camera_at_origin(Vec3 target) {
  FrameCamera camera;
  camera.eye = {0.0f, 5.0f, 0.0f};
  camera.target = target;
  return camera;
}

TEST(Bend, SphericalDropsRadiallyPastTheStart) {
  // Curvature 0.001, start 10; the false picks the radial form, which leaves `forward` at zero.
  const BendView view{0.001f, 10.0f, false};
  const auto params = view.gpu_params(camera_at_origin({0.0f, 0.0f, -1.0f}));
  ASSERT_TRUE(params);
  EXPECT_EQ(params->forward, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(params->eye, (Vec3{0.0f, 5.0f, 0.0f}));
  // 30 units away in XZ (18, 24): 20 past the start, 0.001 * 400 = 0.4.
  const Vec3 bent = BendView::apply(*params, {18.0f, 2.0f, 24.0f});
  EXPECT_EQ(bent.x, 18.0f);
  EXPECT_EQ(bent.z, 24.0f);
  // Height 2 less the drop of 0.4.
  EXPECT_NEAR(bent.y, 1.6f, 1e-5f);
  // The distance is the full 30, with the start not yet taken off.
  EXPECT_NEAR(bend_distance(*params, {18.0f, 2.0f, 24.0f}), 30.0f, 1e-5f);
  // Within the start nothing moves.
  EXPECT_EQ(BendView::apply(*params, {3.0f, 2.0f, 4.0f}), (Vec3{3.0f, 2.0f, 4.0f}));
  EXPECT_EQ(bend_shader_vector(params), (std::array<float, 4>{0.001f, 10.0f, 0.0f, 0.0f}));
}

TEST(Bend, CylindricalMeasuresAlongTheHorizontalForward) {
  const BendView view{0.001f, 10.0f, true};
  // The target is level with the eye, so the offset (0, 0, -2) normalises to (0, -1) in XZ.
  const auto ahead = view.gpu_params(camera_at_origin({0.0f, 5.0f, -2.0f}));
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->forward, (std::array<float, 2>{0.0f, -1.0f}));
  // Sideways distance does not count; 30 ahead drops 0.4.
  EXPECT_NEAR(BendView::apply(*ahead, {100.0f, 0.0f, -30.0f}).y, -0.4f, 1e-5f);
  // Looking straight down: no horizontal forward, (0, -1) stands in.
  const auto down = view.gpu_params(camera_at_origin({0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->forward, (std::array<float, 2>{0.0f, -1.0f}));
  // The height difference is dropped before normalising: the offset (3, -5, 4) leaves (3, 4) of
  // length 5, hence 0.6 and 0.8. Normalising in 3D first would give about 0.42 and 0.57.
  const auto diagonal = view.gpu_params(camera_at_origin({3.0f, 0.0f, 4.0f}));
  EXPECT_NEAR(diagonal->forward[0], 0.6f, 1e-6f);
  EXPECT_NEAR(diagonal->forward[1], 0.8f, 1e-6f);
}

TEST(Bend, OffWithoutAFiniteCurvatureAndStart) {
  const FrameCamera camera = camera_at_origin({0.0f, 0.0f, -1.0f});
  // Zero curvature of either sign and a non-finite value in either field each yield no parameters,
  // in both forms.
  for (const BendView view : {BendView{0.0f, 10.0f, false}, BendView{-0.0f, 10.0f, true}, BendView{kNan, 10.0f, false},
                              BendView{kInf, 10.0f, false}, BendView{0.001f, kInf, false},
                              BendView{0.001f, kNan, true}}) {
    const auto params = view.gpu_params(camera);
    EXPECT_FALSE(params) << view.curvature << " " << view.start;
    // Absent parameters become an all-zero vector, whose curvature of 0 means no bend.
    EXPECT_EQ(bend_shader_vector(params), (std::array<float, 4>{}));
  }
  // A negative curvature bends upwards and is allowed.
  EXPECT_TRUE((BendView{-0.001f, 0.0f, false}.gpu_params(camera)));
}

TEST(Bend, ABentSphereStillHoldsItsGeometry) {
  const BendView view{0.001f, 10.0f, false};
  const auto params = view.gpu_params(camera_at_origin({0.0f, 0.0f, -1.0f}));
  ASSERT_TRUE(params);
  // The centre is 30 away and drops 0.001 * 20 * 20 = 0.4. The sphere's far edge at 31 drops 0.001
  // * 21 * 21 = 0.441, and the expected radius is the old one plus that difference of 0.041.
  const BentSphere bent = bend_bounding_sphere(*params, {30.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_NEAR(bent.centre.y, -0.4f, 1e-6f);
  EXPECT_EQ(bent.centre.x, 30.0f);
  EXPECT_NEAR(bent.radius, 1.041f, 1e-6f);
  // Every bent point of the sphere's surface stays inside.
  for (int i = 0; i < 64; ++i) {
    const float a = static_cast<float>(i) * 0.1f;
    // The offset has length 1 for any `a`, so each sample lies on the original sphere while its
    // height and its heading change together.
    const Vec3 p{30.0f + std::cos(a) * std::cos(2.0f * a), std::sin(a), std::cos(a) * std::sin(2.0f * a)};
    const Vec3 q = BendView::apply(*params, p);
    const Vec3 d = q - bent.centre;
    EXPECT_LE(std::sqrt(vesk_math::dot(d, d)), bent.radius) << i;
  }
}

TEST(CameraLayers, ValidationInOrder) {
  using e_mask = camera_layer_error::MaskZero;
  // One row builds `count` default layers and edits the first. The count must be at least 1,
  // because the first layer is touched even by rows that change nothing.
  struct Case {
    const char* what;
    std::size_t count;
    std::function<void(CameraLayer&)> change;  // applied to the first layer
    std::string message;                       // empty: passes
  };
  const std::string viewport = "camera layer 0: viewport must be a finite, non-empty rect inside 0..=1";
  const Case cases[] = {
      {"seven layers", 7, [](CameraLayer&) {}, ""},
      {"eight layers", 8, [](CameraLayer&) {}, "camera layers: 8 layers with the frame camera exceeds 8 cameras"},
      {"mask 0 beats a bad viewport", 1,
       [](CameraLayer& l) {
         // Both the mask and the viewport break a rule, so the expected text shows that the mask
         // is checked first.
         l.mask = 0;
         l.viewport = LayerViewport{0.5f, 0.0f, 0.5f, 1.0f};
       },
       "camera layer 0: mask 0 names no instance"},
      {"near 0", 1,
       [](CameraLayer& l) {
         // With post set, only the range can be refused. The NaN row below leaves post unset and
         // still expects the range text, since the range is checked before the clear rule.
         l.depth = layer_depth::Range{0.0f, 100.0f};
         l.post = true;
       },
       "camera layer 0: depth range needs 0 < near < far"},
      {"near above far", 1,
       [](CameraLayer& l) {
         l.depth = layer_depth::Range{10.0f, 1.0f};
         l.post = true;
       },
       "camera layer 0: depth range needs 0 < near < far"},
      {"nan far", 1, [](CameraLayer& l) { l.depth = layer_depth::Range{0.1f, kNan}; },
       "camera layer 0: depth range needs 0 < near < far"},
      {"range outside post", 1, [](CameraLayer& l) { l.depth = layer_depth::Range{0.1f, 100.0f}; },
       "camera layer 0: a layer outside post needs LayerDepth::Clear"},
      {"range inside post", 1,
       [](CameraLayer& l) {
         l.depth = layer_depth::Range{0.1f, 100.0f};
         l.post = true;
       },
       ""},
      {"whole viewport", 1, [](CameraLayer& l) { l.viewport = LayerViewport{0.0f, 0.0f, 1.0f, 1.0f}; }, ""},
      {"empty viewport", 1, [](CameraLayer& l) { l.viewport = LayerViewport{0.5f, 0.0f, 0.5f, 1.0f}; }, viewport},
      {"viewport left of 0", 1, [](CameraLayer& l) { l.viewport = LayerViewport{-0.1f, 0.0f, 1.0f, 1.0f}; }, viewport},
      {"viewport below 1", 1, [](CameraLayer& l) { l.viewport = LayerViewport{0.0f, 0.0f, 1.0f, 1.5f}; }, viewport},
      {"nan viewport", 1, [](CameraLayer& l) { l.viewport = LayerViewport{0.0f, kNan, 1.0f, 1.0f}; }, viewport},
  };
  for (const Case& c : cases) {
    std::vector<CameraLayer> layers(c.count);
    c.change(layers[0]);
    const auto checked = validate_camera_layers(layers);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << c.what;
    } else {
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(to_string(checked.error()), c.message) << c.what;
    }
  }
  // A later layer's failure names its own index.
  std::vector<CameraLayer> layers(3);
  layers[2].mask = 0;
  // Compares the error value itself, index included; layers 0 and 1 keep their defaults and pass.
  EXPECT_EQ(validate_camera_layers(layers).error(), (CameraLayerError{e_mask{2}}));
}

}  // namespace
}  // namespace vesk_render::camera
