// The default draw list's fixed values, and the two appends that hand back where their values went.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "framework/math/vector.h"
#include "framework/render/scene/frame.h"

namespace frame_draw_list_test {
namespace {

using namespace vesk_render::scene;
using vesk_math::Mat4;

TEST(FrameDrawList, DefaultsAreTheRenderersFallbackScene) {
  const FrameDrawList list;
  EXPECT_TRUE(list.instances.empty() && list.skinned.empty() && list.palette.empty() && list.particles.empty());
  EXPECT_FALSE(list.sky.has_value());
  EXPECT_FALSE(list.fog.has_value());
  EXPECT_FALSE(list.bend.has_value());

  // `get_if` gives null when the variant holds another projection, so the assert has to come
  // before the field is read.
  const auto* perspective = std::get_if<vesk_render::camera::PerspectiveProjection>(&list.camera.projection);
  ASSERT_NE(perspective, nullptr);
  // The value is a third of pi, compared within a few float steps; the plain equalities below
  // demand the exact float.
  EXPECT_FLOAT_EQ(perspective->fov_y, 1.0471976f);
  EXPECT_EQ(list.camera.near, 0.1f);
  EXPECT_EQ(list.camera.far, 500.0f);
  EXPECT_EQ(list.camera.eye, (vesk_math::Vec3{0.0f, 8.0f, 14.0f}));
  EXPECT_EQ(list.camera.aspect, 1.7777778f);
  EXPECT_EQ(list.camera.view.manual_exposure, 1.0f);
  EXPECT_EQ(list.camera.view.ao_quality, 255);

  // The stored light directions are the normalised defaults, to the last digit printed.
  const auto expect_unit_of = [](vesk_math::Vec3 stored, vesk_math::Vec3 raw) {
    // For the key light, (0.35, 0.85, 0.25) has length about 0.9526, which gives about (0.367,
    // 0.892, 0.262). The tolerance is needed because the stored digits and the computed root may
    // differ in the last place.
    const vesk_math::Vec3 unit = vesk_math::normalize(raw);
    EXPECT_NEAR(stored.x, unit.x, 1e-7f);
    EXPECT_NEAR(stored.y, unit.y, 1e-7f);
    EXPECT_NEAR(stored.z, unit.z, 1e-7f);
  };
  expect_unit_of(list.key_light.direction, {0.35f, 0.85f, 0.25f});
  expect_unit_of(list.fill_light.direction, {-0.55f, 0.25f, -0.35f});
  EXPECT_EQ(list.key_light.intensity, 1.0f);
  EXPECT_EQ(list.fill_light.intensity, 0.35f);
  EXPECT_EQ(list.ambient, 0.42f);

  // Checks which filter is chosen, not the settings inside it.
  EXPECT_TRUE(std::holds_alternative<vesk_render::shadow::Pcf>(list.shadows.filter));
  EXPECT_EQ(list.shadows.map_size, 1024u);
  EXPECT_EQ(list.shadows.enabled, 0);
  EXPECT_EQ(list.environment.sky_color, (std::array<float, 4>{0.55f, 0.68f, 0.92f, 1.0f}));
  EXPECT_EQ(list.environment.ground_color, (std::array<float, 4>{0.22f, 0.20f, 0.18f, 1.0f}));
  EXPECT_EQ(list.camera_extra, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(list.default_view, 1);
  EXPECT_EQ(list.gpu_culling, 1);
}

TEST(FrameDrawList, AppendsReturnTheRangesTheyFilled) {
  FrameDrawList list;
  const std::vector<Mat4> two(2, Mat4::identity());
  const std::vector<Mat4> three(3, Mat4::identity());
  // A range is a start and a count. Two matrices fill palette entries 0 and 1, so the next three
  // start at 2 and the palette ends at 5.
  EXPECT_EQ(list.push_skinned(SkinnedDraw{}, two), (ListRange{0, 2}));
  EXPECT_EQ(list.push_skinned(SkinnedDraw{}, three), (ListRange{2, 3}));
  ASSERT_EQ(list.skinned.size(), 2u);
  // The draw was passed in default-made, so the append itself writes the palette start and joint
  // count into the stored copy.
  EXPECT_EQ(list.skinned[1].palette_start, 2u);
  EXPECT_EQ(list.skinned[1].joint_count, 3u);
  EXPECT_EQ(list.palette.size(), 5u);

  const std::vector<float> weights{0.5f, 1.0f};
  EXPECT_EQ(list.push_morph_weights(weights), (ListRange{0, 2}));
  // Two weights are already stored, yet the start returned is 0, not 2, so the start of an empty
  // range says nothing about the list's length. The next append starting at 2 shows that nothing
  // was added.
  EXPECT_EQ(list.push_morph_weights({}), (ListRange{0, 0})) << "no weights name no range";
  // Equal weights are stored again rather than shared, which leaves four values in the list.
  EXPECT_EQ(list.push_morph_weights(weights), (ListRange{2, 2}));
  EXPECT_EQ(list.morph_weights, (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f}));
}

}  // namespace
}  // namespace frame_draw_list_test
