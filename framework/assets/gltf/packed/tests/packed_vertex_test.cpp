/*
 * Checks the two decoders for packed vertex data: octahedral normals, by exact axis results and by
 * unit length, and index bytes, by reading the same bytes at both widths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/assets/gltf/packed/packed_vertex.h"

namespace {
namespace packed_vertex_test_cases {

using vesk_assets::gltf::model::Float3;
using vesk_assets::gltf::packed_model::decode_index_bytes;
using vesk_assets::gltf::packed_model::decode_octahedral_normal;

TEST(PackedVertex, OctahedralPairsDecodeToUnitVectors) {
  struct Case {
    std::int16_t first, second;
    Float3 expected;
  };
  // 32767 stands for 1.0, so these pairs are the centre and the edge midpoints of the square. They
  // land on axes, which allows exact comparison.
  const Case cases[] = {
      {0, 0, {0, 0, 1}},
      {32767, 0, {1, 0, 0}},
      {0, -32767, {0, -1, 0}},
      {-32767, 0, {-1, 0, 0}},
      {0, 32767, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_octahedral_normal(c.first, c.second), c.expected) << c.first << ", " << c.second;
  }
  // The lower hemisphere folds back; -32768 is slightly past -1 and is not clamped.
  for (const auto& [first, second] : {std::pair<std::int16_t, std::int16_t>{32767, 32767}, {-32768, -32768},
                                      {16000, -20000}, {-1, 1}}) {
    const Float3 n = decode_octahedral_normal(first, second);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f) << first << ", " << second;
  }
  // The pair (1, 1) is a corner of the square: 1 - |x| - |y| is -1, hence the negative z. Equal
  // inputs must also keep x and y equal through the fold.
  const Float3 folded = decode_octahedral_normal(32767, 32767);
  EXPECT_LT(folded[2], 0.0f);
  EXPECT_EQ(folded[0], folded[1]);
}

TEST(PackedVertex, IndexBytesSplitIntoLittleEndianValues) {
  // Eight bytes make four narrow indices or two wide ones: 0x34, 0x12 gives 0x1234, and 01 00 FF
  // FF read as one value gives 0xFFFF0001.
  const std::vector<std::uint8_t> bytes = {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
  EXPECT_EQ(decode_index_bytes(bytes, false), (std::vector<std::uint32_t>{1, 65535, 0x1234, 0x8000}));
  EXPECT_EQ(decode_index_bytes(bytes, true), (std::vector<std::uint32_t>{0xFFFF0001u, 0x80001234u}));
  EXPECT_TRUE(decode_index_bytes({}, true).empty());
}

}  // namespace packed_vertex_test_cases
}  // namespace
