/*
 * Checks the reading of materials, texture references, the metallic roughness block and images.
 * Failure tables go through record_failure, and records from record_of are compared by member or
 * as a whole. Reading fills in defaults and checks JSON types and array lengths, but it does not
 * judge the values, so odd factors and unknown mode names pass through. The fixed-size colour
 * arrays have their own messages for too few and too many numbers.
 */
#include <gtest/gtest.h>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

// A material has no required field, so an empty object is valid. A bad texture reference inside it
// still fails the whole material.
TEST(GltfMaterialRecord, FieldsDefaultsAndFailures) {
  // Null works for the name, the textures and the roughness block, which are optional, and fails
  // for the defaulted fields. In array form the first five places must be filled and the last five
  // have defaults, so ["m"] fails at 1 while "m" with four nulls passes. An eleventh element is
  // surplus.
  const FailureCase cases[] = {
      {R"({})", "ok"},
      {R"({"emissiveFactor":null})", "invalid type: null, expected an array of length 3"},
      {R"({"emissiveFactor":[1,1]})", "invalid length 2, expected an array of length 3"},
      {R"({"emissiveFactor":[1,1,1,1]})", "trailing characters"},
      {R"({"alphaMode":null})", "invalid type: null, expected a string"},
      {R"({"alphaCutoff":null})", "invalid type: null, expected f32"},
      {R"({"doubleSided":null})", "invalid type: null, expected a boolean"},
      {R"({"extensions":null})", "invalid type: null, expected a map"},
      {R"({"normalTexture":null,"pbrMetallicRoughness":null,"name":null})", "ok"},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"extras":{"any":[1,{"deep":null}]}})", "ok"},
      {R"({"normalTexture":{}})", "missing field `index`"},
      {R"(["m",null,null,null,null])", "ok"},
      {R"(["m"])", "invalid length 1, expected struct Material with 10 elements"},
      {R"(["m",null,null,null,null,[0,0,0],"OPAQUE",0.5,false,{},1])", "trailing characters"},
      {R"("m")", "invalid type: string \"m\", expected struct Material"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Material>(c.text), c.message);
  }

  const auto empty = record_of<gltf::Material>("{}");
  // Ties the defaults used in reading to those of a default-constructed Material. The lines below
  // pin the actual values, so changing both sides together is noticed too.
  EXPECT_EQ(empty, gltf::Material{});
  EXPECT_EQ(empty.emissive_factor, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(empty.alpha_mode, "OPAQUE");
  EXPECT_EQ(empty.alpha_cutoff, 0.5f);
  EXPECT_FALSE(empty.double_sided);
  EXPECT_EQ(gltf::default_alpha_mode(), "OPAQUE");

  const auto named = record_of<gltf::Material>(R"(["m",null,null,null,null])");
  // Built from a default Material with only the name set, so any other field changed by the array
  // form breaks the comparison.
  gltf::Material expected;
  expected.name = "m";
  EXPECT_EQ(named, expected);

  // Values are stored as given: "mask" keeps its lower case, the cutoff stays at -1, a factor
  // above 1 is not clamped, and 1e1 reads as 10.
  const auto written = record_of<gltf::Material>(
      R"({"alphaMode":"mask","alphaCutoff":-1,"emissiveFactor":[2,0.5,1e1],"doubleSided":true})");
  EXPECT_EQ(written.alpha_mode, "mask");
  EXPECT_EQ(written.alpha_cutoff, -1.0f);
  EXPECT_EQ(written.emissive_factor, (std::array<float, 3>{2.0f, 0.5f, 10.0f}));
  EXPECT_TRUE(written.double_sided);
}

// The same record serves normal, occlusion and other texture references, so it carries both scale
// and strength whether or not a given use needs them.
TEST(GltfTextureInfoRecord, OneRecordForEveryReference) {
  // A texture transform with a wrong offset type is "ok" here because extension contents stay
  // untyped until they are looked up. In array form scale and strength must be present, even as
  // null, while extensions may be dropped.
  const FailureCase cases[] = {
      {R"({"index":0})", "ok"},
      {R"({"index":"0"})", "invalid type: string \"0\", expected usize"},
      {R"({"index":0,"texCoord":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"index":0,"texCoord":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"index":0,"scale":null,"strength":null})", "ok"},
      {R"({"index":0,"extensions":{"KHR_texture_transform":{"offset":"wrong"}}})", "ok"},
      {R"([0,0])", "invalid length 2, expected struct TextureInfo with 5 elements"},
      {R"([0,0,null,null])", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::TextureInfo>(c.text), c.message);
  }
  EXPECT_EQ(record_of<gltf::TextureInfo>(R"({"index":3})"), (gltf::TextureInfo{3, 0, {}, {}, {}}));
  const auto material = record_of<gltf::Material>(
      R"({"normalTexture":{"index":1,"scale":0.5,"strength":0.25},"occlusionTexture":{"index":2,"scale":2,"strength":0.75}})");
  // The normal texture keeps its strength and the occlusion texture its scale; neither is dropped
  // or refused by the kind of reference.
  EXPECT_EQ(material.normal_texture, (gltf::TextureInfo{1, 0, 0.5f, 0.25f, {}}));
  EXPECT_EQ(material.occlusion_texture, (gltf::TextureInfo{2, 0, 2.0f, 0.75f, {}}));
  const auto transformed =
      record_of<gltf::TextureInfo>(R"({"index":0,"extensions":{"KHR_texture_transform":{"offset":"wrong"}}})");
  // The unread extension is still in the map, so the wrong offset can be reported when the typed
  // transform is asked for.
  EXPECT_TRUE(transformed.extensions.contains("KHR_texture_transform"));
}

TEST(GltfPbrRecord, FactorsDefaultTexturesOptional) {
  // For [[1,1,1,1],null,0.5] the roughness at position 3 takes its default and the second texture
  // at position 4 has none, hence length 4 for an array of three elements.
  const FailureCase cases[] = {
      {R"({})", "ok"},
      {R"({"baseColorTexture":null})", "ok"},
      {R"({"baseColorFactor":null})", "invalid type: null, expected an array of length 4"},
      {R"({"baseColorFactor":[1,1,1]})", "invalid length 3, expected an array of length 4"},
      {R"({"baseColorFactor":[1,1,1,1,1]})", "trailing characters"},
      {R"({"baseColorFactor":[1,null,1,1]})", "invalid type: null, expected f32"},
      {R"({"metallicFactor":null})", "invalid type: null, expected f32"},
      // The trailing factors default, the texture reference between them does not.
      {R"([[1,1,1,1]])", "invalid length 1, expected struct PbrMetallicRoughness with 5 elements"},
      {R"([[1,1,1,1],null,0.5])", "invalid length 4, expected struct PbrMetallicRoughness with 5 elements"},
      {R"([[1,1,1,1],null,0.5,0.5,null])", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::PbrMetallicRoughness>(c.text), c.message);
  }
  const auto pbr = record_of<gltf::PbrMetallicRoughness>("{}");
  EXPECT_EQ(pbr.base_color_factor, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(pbr.metallic_factor, 1.0f);
  EXPECT_EQ(pbr.roughness_factor, 1.0f);
  // Fails if either texture is set; both must stay empty when absent.
  EXPECT_FALSE(pbr.base_color_texture || pbr.metallic_roughness_texture);
  // A metallic factor of 2 and a negative colour component are kept without clamping.
  EXPECT_EQ(record_of<gltf::PbrMetallicRoughness>(R"({"metallicFactor":2,"baseColorFactor":[-1,0,0,1]})").metallic_factor,
            2.0f);
}

// The record does not demand exactly one source: a uri, a bufferView, both or neither all read
// successfully, so code that uses an image has to handle each combination.
TEST(GltfImageRecord, EitherSourceOrNeither) {
  const FailureCase cases[] = {
      {R"({"mimeType":"image/png","name":"i"})", "ok"},
      {R"({"bufferView":-1})", "invalid value: integer `-1`, expected usize"},
      {R"(["a.png"])", "invalid length 1, expected struct Image with 2 elements"},
      {R"([null,0])", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Image>(c.text), c.message);
  }
  // mimeType is passed over, so this image equals an empty one.
  EXPECT_EQ(record_of<gltf::Image>(R"({"mimeType":"image/png"})"), gltf::Image{});
  EXPECT_EQ(record_of<gltf::Image>(R"({"uri":"a.png","bufferView":2})"), (gltf::Image{"a.png", 2}));
}

}  // namespace
