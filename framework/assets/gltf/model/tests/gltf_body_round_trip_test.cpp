/*
 * Writes generated models to bytes and reads them back, expecting an equal model, the same bytes
 * from a second write, and an error for every truncated body. Two further tests cover what this
 * leans on: model equality notices a one-bit texture change or a different warning, and a null
 * texture entry ends the program during the write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/gltf/model/tests/generated_model.h"

namespace {
namespace gltf_body_round_trip_test_cases {

using namespace vesk_assets::gltf::model;
using vesk_assets::packed::PackedDecodeError;
using Bytes = std::vector<std::uint8_t>;

Bytes round_trip_body_of(const GltfAsset& asset) {
  Bytes out;
  write_gltf_body(asset, out);
  return out;
}

TEST(GltfBodyRoundTrip, GeneratedModelReadsBackEqualAndWritesTheSameBytes) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const GltfAsset asset = vesk_packed_test::ModelGenerator(seed).model();
    const Bytes body = round_trip_body_of(asset);
    const auto read = read_gltf_body(body);
    ASSERT_TRUE(read.has_value()) << seed << ": " << to_string(read.error());
    EXPECT_TRUE(*read == asset) << seed;
    // Comparing the bytes as well would reveal a difference that the model's equality overlooks.
    EXPECT_EQ(round_trip_body_of(*read), body) << seed;

    // Present-and-empty lists stay present and empty.
    EXPECT_EQ(read->nodes[2].weights, std::optional<std::vector<float>>(std::vector<float>{}));
    const GltfPrimitive& lines = read->meshes[0].primitives[1];
    EXPECT_EQ(lines.normals, std::optional<std::vector<Float3>>(std::vector<Float3>{}));
    EXPECT_EQ(lines.indices, std::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{}));
    EXPECT_FALSE(lines.tangents.has_value());
    EXPECT_EQ(lines.joints.size(), 1u);
    // Textures come back as new shared objects holding the same levels.
    ASSERT_EQ(read->textures.size(), 2u);
    // This compares pointers. They differ although the models compared equal above, so model
    // equality looks at what the textures hold.
    EXPECT_NE(read->textures[0], asset.textures[0]);
    EXPECT_EQ(read->textures[0]->levels, asset.textures[0]->levels);
  }
}

TEST(GltfBodyRoundTrip, DifferingModelsAreUnequal) {
  const GltfAsset asset = vesk_packed_test::ModelGenerator(7).model();
  GltfAsset other_texture = asset;
  // Copying the asset copies only the texture pointers, so the texture is cloned before the bit is
  // flipped; a change in place would show in both models.
  auto changed = std::make_shared<vesk_assets::texture::Texture>(*asset.textures[1]);
  changed->levels[0][0] ^= 1;
  other_texture.textures[1] = changed;
  EXPECT_FALSE(other_texture == asset);
  GltfAsset other_warning = asset;
  other_warning.warnings.back() = SkippedSpring{2};
  EXPECT_FALSE(other_warning == asset);
}

// Every cut of a body ends in UnexpectedEnd, however deep in a record the cut falls, and the
// partly read model is dropped without a leak (the sanitizer run checks that).
TEST(GltfBodyRoundTrip, EveryCutOfABodyEndsInUnexpectedEnd) {
  const Bytes body = round_trip_body_of(vesk_packed_test::ModelGenerator(11).model());
  // Stops one short of the full size, since the uncut body reads successfully.
  for (std::size_t length = 0; length < body.size(); ++length) {
    const auto read = read_gltf_body(std::span(body).first(length));
    ASSERT_FALSE(read.has_value()) << length;
    ASSERT_EQ(read.error(), PackedDecodeError::UnexpectedEnd) << length;
  }
}

TEST(GltfBodyRoundTripDeathTest, AnEmptyTextureEntryIsAProgrammingError) {
  GltfAsset asset;
  asset.textures.push_back(nullptr);
  // EXPECT_DEATH runs the write in a child process, so the abort does not end the test run.
  EXPECT_DEATH(round_trip_body_of(asset), "a model's texture list holds no empty entries");
}

}  // namespace gltf_body_round_trip_test_cases
}  // namespace
