/*
 * Checks the typed records for material, texture, light and mesh compression extensions, which are
 * read from already parsed JSON values and not from text. Extension data first sits untyped in a
 * record's extension map, and find_extension later turns one entry into its typed record. The
 * value_failure and value_record_of helpers take that second step directly. Compared with reading
 * from text, surplus array elements give a different message, and repeated keys have been settled
 * before the record sees them.
 */
#include <gtest/gtest.h>

#include <array>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::value_failure;
using gltf_data_test::value_record_of;
namespace gltf = vesk_assets::gltf;

// An empty object is enough for the records whose fields all have defaults or are optional.
// Lightmap is the exception here, as its index is required.
TEST(GltfExtensionRecords, MaterialExtensionsFromValues) {
  // Surplus elements are reported with the full array length: [1,2] for a record of one field
  // gives length 2 and "expected fewer elements in array", where reading from text would say
  // "trailing characters".
  const FailureCase iors[] = {
      {R"({"ior":2})", "ok"},
      {R"({})", "ok"},
      {R"({"ior":null})", "invalid type: null, expected f32"},
      {R"([])", "ok"},
      {R"([1,2])", "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& c : iors) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<gltf::Ior>(c.text), c.message);
  }
  EXPECT_EQ(value_record_of<gltf::Ior>(R"({"ior":2})").ior, 2.0f);
  EXPECT_EQ(value_record_of<gltf::Ior>("{}").ior, 1.5f);

  // The element after the factor is an optional texture, which an array may not leave out, so
  // reading stops at position 1.
  EXPECT_EQ(value_failure<gltf::Clearcoat>("[1]"), "invalid length 1, expected struct Clearcoat with 5 elements");
  EXPECT_EQ(value_record_of<gltf::EmissiveStrength>("[]").emissive_strength, 1.0f);
  EXPECT_EQ(value_failure<gltf::Sheen>(R"("sheen")"), "invalid type: string \"sheen\", expected struct Sheen");
  // Too long and too short have separate messages: four numbers give "expected fewer elements in
  // array", while two numbers below give "expected an array of length 3".
  EXPECT_EQ(value_failure<gltf::Specular>(R"({"specularColorFactor":[1,1,1,1]})"),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(value_failure<gltf::Volume>(R"({"attenuationColor":[1,1]})"),
            "invalid length 2, expected an array of length 3");
  EXPECT_EQ(value_failure<gltf::Transmission>(R"({"transmissionTexture":{"texCoord":1}})"), "missing field `index`");

  // The normal texture is an ordinary TextureInfo: its scale is set to 2, texCoord falls back to 0
  // and strength stays empty.
  EXPECT_EQ(value_record_of<gltf::Clearcoat>(R"({"clearcoatFactor":0.5,"clearcoatNormalTexture":{"index":2,"scale":2}})"),
            (gltf::Clearcoat{0.5f, {}, 0.0f, {}, gltf::TextureInfo{2, 0, 2.0f, {}, {}}}));
  EXPECT_EQ(value_record_of<gltf::Specular>("{}"), (gltf::Specular{1.0f, {}, {1, 1, 1}, {}}));
  EXPECT_EQ(value_record_of<gltf::Sheen>("{}"), (gltf::Sheen{{0, 0, 0}, {}, 0.0f, {}}));
  EXPECT_EQ(value_record_of<gltf::Volume>(R"({"thicknessFactor":2,"extras":[1]})"),
            (gltf::Volume{2.0f, {}, {}, {1, 1, 1}}));
  // An unknown key changes nothing, so the result equals a default record.
  EXPECT_EQ(value_record_of<gltf::Transmission>(R"({"vendor":{"x":"y"}})"), gltf::Transmission{});

  const auto lightmap = value_record_of<gltf::Lightmap>("[4]");
  // A left-out extensions field stays std::nullopt here, while an empty object on the next line
  // gives an empty map. This record can tell absent from empty.
  EXPECT_EQ(lightmap, (gltf::Lightmap{4, 0, 1.0f, std::nullopt}));
  EXPECT_EQ(value_record_of<gltf::Lightmap>(R"({"index":1,"extensions":{}})").extensions, gltf::ExtensionMap{});
  EXPECT_EQ(value_failure<gltf::Lightmap>("{}"), "missing field `index`");
}

TEST(GltfExtensionRecords, TextureExtensionsFromValues) {
  // A whole number written as 1.0 is still a floating point value and is refused as an index.
  const FailureCase sources[] = {
      {R"({"source":1})", "ok"},
      {R"([1])", "ok"},
      {R"([1,2])", "invalid length 2, expected fewer elements in array"},
      {R"([])", "invalid length 0, expected struct TextureSource with 1 element"},
      {R"({"source":1.0})", "invalid type: floating point `1.0`, expected usize"},
      {R"({"source":-1})", "invalid value: integer `-1`, expected usize"},
  };
  for (const auto& c : sources) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<gltf::TextureSource>(c.text), c.message);
  }
  // With both scale and offset wrong, the error is about offset, although scale stands first in
  // the text.
  const FailureCase transforms[] = {
      {R"({"offset":[1]})", "invalid length 1, expected an array of length 2"},
      {R"({"offset":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"scale":"big","offset":"far"})", "invalid type: string \"far\", expected an array of length 2"},
      {R"({"texCoord":-1})", "invalid value: integer `-1`, expected u32"},
      {R"([[0,0],0,[1,1]])", "invalid length 3, expected struct TextureTransform with 4 elements"},
  };
  for (const auto& c : transforms) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<gltf::TextureTransform>(c.text), c.message);
  }
  // texCoord has no default number: it stays empty, so a missing override differs from an override
  // to 0.
  EXPECT_EQ(value_record_of<gltf::TextureTransform>("{}"), (gltf::TextureTransform{{0, 0}, 0.0f, {1, 1}, {}}));

  // A key given twice in the document reaches the record as the later value.
  const auto info = gltf_data_test::record_of<gltf::TextureInfo>(
      R"({"index":0,"extensions":{"KHR_texture_transform":{"scale":[2,2],"scale":[3,4],"texCoord":1}}})");
  auto transform = gltf::find_extension<gltf::TextureTransform>(info.extensions, "KHR_texture_transform");
  ASSERT_TRUE(transform.has_value());
  // There are two layers to open: the outer one tells whether reading worked, the inner one
  // whether the extension was there. Both are asserted before the double dereference below.
  ASSERT_TRUE(transform->has_value());
  EXPECT_EQ((*transform)->scale, (std::array<float, 2>{3, 4}));
  EXPECT_EQ((*transform)->tex_coord, 1u);
  auto absent = gltf::find_extension<gltf::TextureSource>(info.extensions, "KHR_texture_basisu");
  // A name that is not in the map counts as success with an empty inner value, so callers must
  // check both layers.
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
}

TEST(GltfExtensionRecords, LightsAndMeshoptViewsFromValues) {
  // Light in array form stops at length 4 because its last two fields are optional but have no
  // default, so both places must be filled, if only with null.
  const FailureCase lights[] = {
      {R"({"lights":[{}]})", "missing field `type`"},
      {R"({"lights":null})", "invalid type: null, expected a sequence"},
      {R"({"lights":[{"type":"spot","spot":{"outerConeAngle":"wide"}}]})",
       "invalid type: string \"wide\", expected f32"},
      {R"({"lights":[[null,[1,1,1],1,"point"]]})", "invalid length 4, expected struct Light with 6 elements"},
  };
  for (const auto& c : lights) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<gltf::LightsPunctual>(c.text), c.message);
  }
  // A missing list means no lights, while the null in the table above is an error.
  EXPECT_EQ(value_record_of<gltf::LightsPunctual>("{}").lights.size(), 0u);
  EXPECT_EQ(value_record_of<gltf::Light>(R"({"type":"point"})"), (gltf::Light{{}, {1, 1, 1}, 1.0f, "point", {}, {}}));
  EXPECT_EQ(value_record_of<gltf::Spot>("{}"), (gltf::Spot{0.0f, 0.7853982f}));

  // The filter may be left out and the mode may not. In [0,0,8,4,2] the mode would be at position
  // 5, which is the length reported.
  const FailureCase views[] = {
      {R"({})", "missing field `buffer`"},
      {R"({"buffer":0,"byteLength":8,"mode":"ATTRIBUTES","filter":"NONE"})", "missing field `byteStride`"},
      {R"({"buffer":0,"byteLength":8,"byteStride":4,"count":2,"mode":"ATTRIBUTES"})", "ok"},
      {R"([0,0,8,4,2,"TRIANGLES","NONE",1])", "invalid length 8, expected fewer elements in array"},
      {R"([0,0,8,4,2])", "invalid length 5, expected struct MeshoptView with 7 elements"},
  };
  for (const auto& c : views) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<gltf::MeshoptView>(c.text), c.message);
  }
  // Six elements suffice for seven fields, as the last one, the filter, falls back to "NONE".
  EXPECT_EQ(value_record_of<gltf::MeshoptView>(R"([1,16,8,4,2,"TRIANGLES"])"),
            (gltf::MeshoptView{1, 16, 8, 4, 2, "TRIANGLES", "NONE"}));
}

}  // namespace
