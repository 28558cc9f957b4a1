// The 2D light block byte for byte, and the attenuation the shaders agree with.
#include "framework/render/light2d/light2d.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vesk_render::light2d::light2d_test {
namespace {

float block_f32(const std::vector<std::uint8_t>& block, std::size_t offset) {
  // Read back little-endian whatever the host's order.
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(block.at(offset + k)) << (8 * k);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

std::uint32_t block_u32(const std::vector<std::uint8_t>& block, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(block.at(offset + k)) << (8 * k);
  return value;
}

Light2d numbered_light(float n) { return Light2d{{n, n + 0.5f}, 1.0f, {0.5f, 0.25f, 0.125f, 1.0f}, 2.0f, n}; }

TEST(Light2dBlock, NoLightsIsAllZero) {
  EXPECT_EQ(pack_lights_2d({}), std::vector<std::uint8_t>(528, 0));
}

TEST(Light2dBlock, WritesEachLightsEightWordsAndTheCount) {
  const std::vector<Light2d> lights = {numbered_light(7), Light2d{{2, 3}, 4, {1, 0.5f, 0.25f, 0.1f}, 5, 6}};
  const std::vector<std::uint8_t> block = pack_lights_2d(lights);
  ASSERT_EQ(block.size(), 528u);
  const std::array<float, 8> second = {2, 3, 4, 5, 1, 0.5f, 0.25f, 6};  // alpha is not stored
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(block_f32(block, 32 + 4 * k), second[k]) << "word " << k;
  EXPECT_EQ(block_f32(block, 0), 7.0f);
  EXPECT_EQ(block_f32(block, 28), 7.0f);  // the first light's intensity
  EXPECT_EQ(block_u32(block, 512), 2u);
  // Unused slots and the padding stay zero.
  for (std::size_t offset = 64; offset < 512; ++offset) ASSERT_EQ(block[offset], 0) << offset;
  for (std::size_t offset = 516; offset < 528; ++offset) ASSERT_EQ(block[offset], 0) << offset;
}

TEST(Light2dBlock, KeepsTheFirstSixteen) {
  std::vector<Light2d> lights;
  for (int i = 0; i < 20; ++i) lights.push_back(numbered_light(static_cast<float>(i)));
  const std::vector<std::uint8_t> block = pack_lights_2d(lights);
  ASSERT_EQ(block.size(), 528u);
  EXPECT_EQ(block_u32(block, 512), 16u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(block_f32(block, 32 * i), static_cast<float>(i));
  // Exactly sixteen: the same block as for the first sixteen alone.
  EXPECT_EQ(block, pack_lights_2d(std::span<const Light2d>(lights).first(16)));
}

TEST(Light2dAttenuation, SmoothFalloffInsideTheRadius) {
  const Light2d light{{1, 2}, 3, {1, 1, 1, 1}, 2, 4};
  struct Case {
    vesk_math::Vec3 point;
    float expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, 4.0f},             // at the light: t = 1
      {{2, 2, 3}, 0.84375f * 4.0f},  // |d|^2 = 1 of r^2 = 4: t = 0.75
      {{1, 2, 4}, 0.84375f * 4.0f},  // z counts like x and y
      {{3, 2, 3}, 0.0f},             // on the radius
      {{10, 2, 3}, 0.0f},            // beyond it
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(light2d_attenuation(light, c.point), c.expected);
  Light2d pinpoint = light;
  pinpoint.radius = 1e-5f;  // r^2 = 1e-10: no light even at its centre
  EXPECT_EQ(light2d_attenuation(pinpoint, {1, 2, 3}), 0.0f);
}

}  // namespace
}  // namespace vesk_render::light2d::light2d_test
