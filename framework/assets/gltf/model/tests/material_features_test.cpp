/*
 * Checks which features material_features reports for a material. Each row edits a default
 * material and compares the whole result, so a missing feature, an extra one or a different order
 * all fail. Presence is what counts for textures, transforms and extension blocks, even when
 * default-constructed, while emissive colour and `ior` are judged by value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/assets/gltf/model/material_features.h"

namespace {
namespace material_features_test_cases {

using namespace vesk_assets::gltf::model;
using F = MaterialFeature;

TEST(MaterialFeatures, EachPropertyRaisesItsFeature) {
  struct Case {
    const char* name;
    std::function<void(GltfMaterial&)> edit;
    std::vector<MaterialFeature> expected;
  };
  // The emissive rows show that one colour channel above zero is enough, while alpha and negative
  // values do not count. The `ior` rows bracket a tolerance around the default 1.5: a difference
  // of 0.0000005 either way is ignored, one of 0.00001 raises the feature.
  const Case cases[] = {
      {"defaults need nothing", [](GltfMaterial&) {}, {}},
      {"emissive (0, 0, 0.1)", [](GltfMaterial& m) { m.emissive = {0, 0, 0.1f, 1}; }, {F::Emissive}},
      {"emissive alpha alone", [](GltfMaterial& m) { m.emissive = {0, 0, 0, 5}; }, {}},
      {"negative emissive", [](GltfMaterial& m) { m.emissive = {-1, 0, 0, 1}; }, {}},
      {"emissive texture", [](GltfMaterial& m) { m.emissive_texture = GltfTextureRef{}; }, {F::Emissive}},
      {"occlusion texture", [](GltfMaterial& m) { m.occlusion_texture = GltfTextureRef{}; }, {F::Occlusion}},
      {"mask", [](GltfMaterial& m) { m.alpha_mode = AlphaMask{0.5f}; }, {F::AlphaMask}},
      {"blend", [](GltfMaterial& m) { m.alpha_mode = AlphaBlend{}; }, {F::AlphaBlend}},
      {"double sided", [](GltfMaterial& m) { m.double_sided = true; }, {F::DoubleSided}},
      {"unlit", [](GltfMaterial& m) { m.unlit = true; }, {F::Unlit}},
      {"transform on the metallic-roughness slot",
       [](GltfMaterial& m) { m.metallic_roughness_texture = GltfTextureRef{.transform = GltfUvTransform{}}; },
       {F::TextureTransform}},
      {"tex_coord 1 on the normal slot",
       [](GltfMaterial& m) { m.normal_texture = GltfTextureRef{.tex_coord = 1}; }, {F::SecondUv}},
      {"extension slots do not count for transform or uv set",
       [](GltfMaterial& m) {
         // This texture has both a transform and coordinate set 1, yet only Clearcoat is expected:
         // those two features come from the core texture slots.
         m.clearcoat = GltfClearcoat{.texture = GltfTextureRef{.tex_coord = 1, .transform = GltfUvTransform{}}};
       },
       {F::Clearcoat}},
      {"transmission", [](GltfMaterial& m) { m.transmission = GltfTransmission{}; }, {F::Transmission}},
      {"ior 1.5000005", [](GltfMaterial& m) { m.ior = 1.5000005f; }, {}},
      {"ior 1.4999995", [](GltfMaterial& m) { m.ior = 1.4999995f; }, {}},
      {"ior 1.52", [](GltfMaterial& m) { m.ior = 1.52f; }, {F::Ior}},
      {"ior 1.5 + 1e-5", [](GltfMaterial& m) { m.ior = 1.5f + 1e-5f; }, {F::Ior}},
      {"specular", [](GltfMaterial& m) { m.specular = GltfSpecular{}; }, {F::Specular}},
      {"sheen", [](GltfMaterial& m) { m.sheen = GltfSheen{}; }, {F::Sheen}},
      {"volume", [](GltfMaterial& m) { m.volume = GltfVolume{}; }, {F::Volume}},
      {"lightmap", [](GltfMaterial& m) { m.lightmap = GltfLightmap{}; }, {F::Lightmap}},
      {"every feature but blend, in code order",
       [](GltfMaterial& m) {
         // The edits run in the reverse of the expected order, which shows that the result follows
         // the feature codes. Blend is left out because `alpha_mode` holds one mode at a time.
         m.lightmap = GltfLightmap{};
         m.volume = GltfVolume{};
         m.sheen = GltfSheen{};
         m.specular = GltfSpecular{};
         m.ior = 2.0f;
         m.transmission = GltfTransmission{};
         m.clearcoat = GltfClearcoat{};
         // One slot can raise two features, here TextureTransform and SecondUv.
         m.base_color_texture = GltfTextureRef{.tex_coord = 1, .transform = GltfUvTransform{}};
         m.unlit = true;
         m.double_sided = true;
         m.alpha_mode = AlphaMask{};
         m.occlusion_texture = GltfTextureRef{};
         m.emissive = {1, 1, 1, 1};
       },
       {F::Emissive, F::Occlusion, F::AlphaMask, F::DoubleSided, F::Unlit, F::TextureTransform, F::SecondUv,
        F::Clearcoat, F::Transmission, F::Ior, F::Specular, F::Sheen, F::Volume, F::Lightmap}},
  };
  for (const Case& c : cases) {
    // A new material for each row keeps one row's edits out of the next.
    GltfMaterial material;
    c.edit(material);
    EXPECT_EQ(material_features(material), c.expected) << c.name;
  }
}

}  // namespace material_features_test_cases
}  // namespace
