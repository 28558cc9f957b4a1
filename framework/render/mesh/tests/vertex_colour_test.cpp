// Vertex colours packed as sRGB bytes, red low: the curve, the rounding and the non-finite rules.
#include "framework/render/mesh/vertex_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace vesk_render::mesh::vertex_colour_test {
namespace {

TEST(VertexColour, PacksSrgbBytesRedLow) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::array<float, 4> colour;
    std::array<std::uint32_t, 4> bytes;  // red, green, blue, alpha
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.5f}, {188, 188, 188, 128}},
      {{1.0f, 0.0f, 0.25f, 1.0f}, {255, 0, 137, 255}},
      // Below the curve's knee the line 12.92 c: 0.001 gives 3.79, truncated to 3.
      {{0.001f, 0.0031308f, 0.0f, 0.0f}, {3, 10, 0, 0}},
      // Out of range clamps; a non-finite colour channel is 0 but a non-finite alpha is opaque.
      {{2.0f, -1.0f, 0.0f, 7.0f}, {255, 0, 0, 255}},
      {{kNan, 1.0f, 1.0f, 1.0f}, {0, 255, 255, 255}},
      {{kInf, -kInf, 1.0f, kNan}, {0, 0, 255, 255}},
      {{0.0f, 0.0f, 0.0f, -kInf}, {0, 0, 0, 255}},
      {{0.0f, 0.0f, 0.0f, -0.5f}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colour[0] << " " << c.colour[1] << " " << c.colour[2] << " " << c.colour[3]);
    const std::uint32_t packed = pack_vertex_colour(c.colour);
    EXPECT_EQ(packed & 0xFFu, c.bytes[0]);
    EXPECT_EQ((packed >> 8) & 0xFFu, c.bytes[1]);
    EXPECT_EQ((packed >> 16) & 0xFFu, c.bytes[2]);
    EXPECT_EQ(packed >> 24, c.bytes[3]);
  }
}

}  // namespace
}  // namespace vesk_render::mesh::vertex_colour_test
