#include "framework/assets/meshopt/filters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes words16(std::initializer_list<int> values) {
  Bytes out;
  for (const int v : values) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

Bytes bytes_of(std::initializer_list<int> values) {
  Bytes out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

float float_at(const Bytes& bytes, std::size_t word) {
  float f;
  std::memcpy(&f, bytes.data() + 4 * word, 4);
  return f;
}

TEST(MeshoptFilters, ColorWithZeroAlphaSaturates) {
  struct Case {
    Bytes element;
    std::size_t stride;
    Bytes expected;
  };
  for (const Case& c : std::vector<Case>{
           // Y 0, Co 5, Cg 0: R = 5 > 0 saturates to all ones, G = 0 stays 0, B = -5 gives 0.
           {bytes_of({0, 5, 0, 0}), 4, bytes_of({255, 0, 0, 0})},
           {bytes_of({10, 0, 0, 0}), 4, bytes_of({255, 255, 255, 0})},
           {words16({0, 5, 0, 0}), 8, words16({65535, 0, 0, 0})},
           // A full alpha tag keeps the scale at 1.
           {bytes_of({100, 10, -5, 255}), 4, bytes_of({115, 95, 95, 255})},
           // A 7-bit tag scales 127 to 255.
           {bytes_of({127, 0, 0, 127}), 4, bytes_of({255, 255, 255, 255})},
       }) {
    Bytes data = c.element;
    unpack_color(data, c.stride);
    EXPECT_EQ(data, c.expected);
  }
}

TEST(MeshoptFilters, ExponentialWords) {
  struct Case {
    std::uint32_t word;
    float value;
  };
  for (const Case c : {Case{0x00000005u, 5.0f}, Case{0x00FFFFFDu, -3.0f}, Case{0x02FFFFFDu, -12.0f},
                       Case{0x81123456u, 0.0f}, Case{0xFF000001u, 0.5f}, Case{0x00000000u, 0.0f}}) {
    Bytes data(8, 0xEE);
    std::memcpy(data.data(), &c.word, 4);
    unpack_exponential(std::span(data).first(4));
    EXPECT_EQ(float_at(data, 0), c.value) << std::hex << c.word;
    // Only the given span is rewritten.
    EXPECT_EQ(data[4], 0xEE);
  }
}

TEST(MeshoptFilters, OctahedralAndQuaternionKeepUnitLength) {
  Bytes octa = bytes_of({127, 0, 127, 42, 0, 0, 127, 7, -64, 64, 127, 1});
  unpack_octahedral(octa, 4);
  // (1, 0, 0), (0, 0, 1) and a vector in the x-y plane's diagonal (slightly below it); the fourth byte stays.
  EXPECT_EQ(octa, bytes_of({127, 0, 0, 42, 0, 0, 127, 7, -90, 90, -1, 1}));
  Bytes octa16 = words16({32767, 0, 32767, 9});
  unpack_octahedral(octa16, 8);
  EXPECT_EQ(octa16, words16({32767, 0, 0, 9}));
  // An all-zero vector has no direction: the scale is infinite and 0 times it gives 0.
  Bytes zero = bytes_of({0, 0, 0, 5});
  unpack_octahedral(zero, 4);
  EXPECT_EQ(zero, bytes_of({0, 0, 0, 5}));

  // The dropped component (index c3 & 3) is rebuilt as sqrt(1 - x^2 - y^2 - z^2).
  Bytes quat = words16({0, 0, 0, 0x7FFC | 3, 0, 0, 0, 0x7FFC});
  unpack_quaternion(quat);
  EXPECT_EQ(quat, words16({0, 0, 0, 32767, 32767, 0, 0, 0}));
}

}  // namespace
}  // namespace vesk_assets::meshopt
