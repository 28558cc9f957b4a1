// The overlay's line vertices: clip positions under the camera and the colour the target gets.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/gpu_render/debug_overlay/debug_line_vertices.h"
#include "framework/math/colour.h"

namespace debug_line_vertices_test {

using namespace vesk_render;

TEST(DebugLineVertices, EachLineGivesItsEndsInClipSpaceWithTheColourTheTargetStores) {
  // A view-projection that scales x by 2 and moves everything by (1, 2, 3).
  vesk_math::Mat4 m = vesk_math::Mat4::identity();
  m.at(0, 0) = 2.0f;
  m.at(3, 0) = 1.0f;
  m.at(3, 1) = 2.0f;
  m.at(3, 2) = 3.0f;
  const scene::DebugLine line{.color = {0.5f, 0.25f, 1.0f, 0.5f}, .start = {1, 1, 1}, .end = {-1, 0, 2}};
  struct Case {
    bool linear;
    std::array<float, 4> color;
  };
  const float r = vesk_math::srgb_to_linear(0.5f);
  const float g = vesk_math::srgb_to_linear(0.25f);
  for (const Case& c : {Case{false, {0.5f, 0.25f, 1.0f, 0.5f}}, Case{true, {r, g, 1.0f, 0.5f}}}) {
    std::vector<DebugLineVertex> out{DebugLineVertex{}};  // stale contents are replaced
    build_debug_line_vertices(std::vector{line}, m, c.linear, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].clip, (std::array<float, 4>{3, 3, 4, 1}));
    EXPECT_EQ(out[1].clip, (std::array<float, 4>{-1, 2, 5, 1}));
    EXPECT_EQ(out[0].color, c.color) << "linear " << c.linear;
    EXPECT_EQ(out[1].color, c.color);
  }
}

TEST(DebugLineVertices, TheDrawCountSaturates) {
  EXPECT_EQ(debug_line_draw_count(0), 0u);
  EXPECT_EQ(debug_line_draw_count(6), 6u);
  EXPECT_EQ(debug_line_draw_count(std::size_t{1} << 40), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace debug_line_vertices_test
