// glTF materials as render materials: the clamps, the texture slots and their leases, the
// extension records and the default material.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/render/material/texture_slots.h"
#include "framework/scene/gltf_material.h"

namespace gltf_material_test {
// The asset server only needs some value to hand out handles for. The slot tests look at the index
// and generation of a handle and never at the value, so no real texture is needed.
struct TextureStandIn {
  int value = 0;
};
}  // namespace gltf_material_test

// A specialization has to be declared in a namespace that encloses its template and before the
// first use that would instantiate it. That is why the test namespace is closed here and opened
// again below.
template <>
struct vesk::TypeName<gltf_material_test::TextureStandIn> : vesk::NamedAs<"gltf_material_test::TextureStandIn"> {};

namespace gltf_material_test {

using vesk_assets::AssetHandle;
using vesk_assets::gltf::model::GltfMaterial;
using vesk_assets::gltf::model::GltfTextureRef;
using vesk_render::material::Material;
using vesk_scene::gltf_material::apply_gltf_material;
using vesk_scene::gltf_material::default_gltf_material;

// NaN compares unequal to everything, itself included, so a clamp written with plain comparisons
// could let it through. The rows that use it expect a finite bound.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each row sets one field on the glTF side and reads one on the render side, so a failure names
// the exact field. The split matters: limits apply to some numbers, while others must arrive
// untouched even when negative or large.
TEST(GltfMaterial, NumbersAreClampedOrCopiedAsTheirFieldSays) {
  struct Case {
    std::string name;
    std::function<void(GltfMaterial&)> set;
    std::function<float(const Material&)> read;
    float expected;
  };
  // Values outside a range move to the nearest bound, so an ior of 9 becomes 5 and one of 0.5
  // becomes 1. NaN takes the lower bound: 0 for metallic, 1 for ior.
  const std::vector<Case> cases{
      {"metallic above 1", [](GltfMaterial& m) { m.metallic = 1.7f; }, [](const Material& m) { return m.metallic; }, 1.0f},
      {"metallic NaN", [](GltfMaterial& m) { m.metallic = kNaN; }, [](const Material& m) { return m.metallic; }, 0.0f},
      {"roughness below 0", [](GltfMaterial& m) { m.roughness = -0.2f; }, [](const Material& m) { return m.roughness; }, 0.0f},
      {"occlusion above 1", [](GltfMaterial& m) { m.occlusion_strength = 3.0f; },
       [](const Material& m) { return m.occlusion_strength; }, 1.0f},
      {"ior below 1", [](GltfMaterial& m) { m.ior = 0.5f; }, [](const Material& m) { return m.ior; }, 1.0f},
      {"ior above 5", [](GltfMaterial& m) { m.ior = 9.0f; }, [](const Material& m) { return m.ior; }, 5.0f},
      {"ior NaN", [](GltfMaterial& m) { m.ior = kNaN; }, [](const Material& m) { return m.ior; }, 1.0f},
      {"normal scale kept", [](GltfMaterial& m) { m.normal_scale = 4.0f; }, [](const Material& m) { return m.normal_scale; }, 4.0f},
      {"negative normal scale kept", [](GltfMaterial& m) { m.normal_scale = -1.0f; },
       [](const Material& m) { return m.normal_scale; }, -1.0f},
      {"emissive strength kept", [](GltfMaterial& m) { m.emissive_strength = 40.0f; },
       [](const Material& m) { return m.emissive_strength; }, 40.0f},
  };
  for (const Case& c : cases) {
    GltfMaterial gltf;
    c.set(gltf);
    // Exact equality is right here, since a number is either copied or replaced by a bound and no
    // arithmetic rounds it.
    EXPECT_EQ(c.read(apply_gltf_material(gltf, {})), c.expected) << c.name;
  }
}

// A glTF texture reference is an index into the list passed beside the material. The test follows
// one reference with everything set, one with only an index and one whose index is not in the
// list.
TEST(GltfMaterial, TextureSlotsTakeTheLeaseTransformAndFiltering) {
  const vesk_assets::AssetServer server;
  // Two assets are added so that index 1 must pick the second handle; with a single texture, a
  // lookup that ignored the index would go unnoticed.
  const std::vector<AssetHandle> textures{server.add(TextureStandIn{1}), server.add(TextureStandIn{2})};
  GltfMaterial gltf;
  GltfTextureRef base{.texture = 1, .sampler = {}, .tex_coord = 1, .transform = vesk_assets::gltf::model::GltfUvTransform{
                                                                      .offset = {0.25f, 0.5f}, .rotation = 0.3f, .scale = {2.0f, 3.0f}}};
  base.sampler.mag_filter = vesk_assets::gltf::model::TextureFilter::Linear;
  gltf.base_color_texture = base;
  gltf.normal_texture = GltfTextureRef{.texture = 0};
  gltf.emissive_texture = GltfTextureRef{.texture = 2};  // one past the list

  const Material out = apply_gltf_material(gltf, textures);
  // All three slots must be filled before they are dereferenced below. This includes the emissive
  // one, whose index 2 lies past a list of two: a bad index does not empty the slot.
  ASSERT_TRUE(out.base_color_texture && out.normal_texture && out.emissive_texture);
  EXPECT_EQ(out.base_color_texture->texture, (vesk_render::AssetLease{textures[1].index(), textures[1].generation()}));
  EXPECT_EQ(out.base_color_texture->tex_coord, 1u);
  EXPECT_EQ(out.base_color_texture->transform,
            (vesk_render::material::UvTransform{.offset = {0.25f, 0.5f}, .rotation = 0.3f, .scale = {2.0f, 3.0f}}));
  EXPECT_EQ(out.base_color_texture->sampling, vesk_render::material::TextureSampling::Linear);

  EXPECT_EQ(out.normal_texture->transform, vesk_render::material::UvTransform{});
  // No filter was set on this reference, and the result is Nearest. Linear appears above only
  // because the magnification filter asks for it.
  EXPECT_EQ(out.normal_texture->sampling, vesk_render::material::TextureSampling::Nearest);
  // The unresolved reference becomes a lease with index 0 and the largest 32-bit generation, so it
  // does not equal the lease of either texture in the list.
  EXPECT_EQ(out.emissive_texture->texture, (vesk_render::AssetLease{0, 4294967295u}));
  EXPECT_FALSE(out.occlusion_texture);
}

// A volume is dropped without an error while the material has no transmission and comes back once
// one is set, so the first half checks it alone and the second half together with the other
// extensions.
TEST(GltfMaterial, ExtensionsConvertAndAVolumeNeedsATransmission) {
  GltfMaterial gltf;
  gltf.volume = vesk_assets::gltf::model::GltfVolume{.thickness = 2.0f};
  EXPECT_FALSE(apply_gltf_material(gltf, {}).volume);
  EXPECT_FALSE(apply_gltf_material(gltf, {}).transmission);

  gltf.transmission = vesk_assets::gltf::model::GltfTransmission{.factor = 0.4f};
  gltf.clearcoat = vesk_assets::gltf::model::GltfClearcoat{.factor = 0.5f, .roughness = 0.2f,
                                                            .normal_texture = GltfTextureRef{.texture = 0}};
  gltf.specular = vesk_assets::gltf::model::GltfSpecular{.factor = 0.3f};
  gltf.sheen = vesk_assets::gltf::model::GltfSheen{.roughness = 0.7f};
  gltf.lightmap = vesk_assets::gltf::model::GltfLightmap{.texture = GltfTextureRef{.texture = 0}, .intensity = 2.0f};
  gltf.unlit = true;
  gltf.alpha_mode = vesk_assets::gltf::model::AlphaMask{0.25f};
  // The texture list is empty on purpose: the clearcoat and lightmap references to texture 0
  // cannot resolve, and the records that hold them must still be converted.
  const Material out = apply_gltf_material(gltf, {});
  ASSERT_TRUE(out.transmission && out.volume && out.clearcoat && out.specular && out.sheen && out.lightmap);
  EXPECT_EQ(out.transmission->factor, 0.4f);
  EXPECT_EQ(out.volume->thickness, 2.0f);
  // The normal texture was given without a scale, so the clearcoat gets a neutral 1.0.
  EXPECT_EQ(out.clearcoat->normal_scale, 1.0f);
  EXPECT_EQ(out.clearcoat->roughness, 0.2f);
  EXPECT_EQ(out.specular->factor, 0.3f);
  EXPECT_EQ(out.sheen->roughness, 0.7f);
  EXPECT_EQ(out.lightmap->intensity, 2.0f);
  EXPECT_EQ(out.lightmap->texture.texture, vesk_render::kNoAsset);
  EXPECT_TRUE(out.unlit);
  EXPECT_EQ(out.alpha_mode, vesk_render::material::AlphaMode(vesk_render::material::alpha_mode::Mask(0.25f)));
  // These three render features are set by nothing in the glTF material above, so the conversion
  // must leave them empty.
  EXPECT_FALSE(out.toon || out.outline || out.procedural);
}

// Primitives without a material of their own are drawn with this one, so its values decide how
// such meshes look. It goes through the same conversion as any other material.
TEST(GltfMaterial, TheDefaultMaterialIsWhiteMetallicAndRoughWithNothingElse) {
  const Material out = apply_gltf_material(default_gltf_material(), {});
  EXPECT_EQ(out.base_color, (vesk_math::LinearRgba{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(out.metallic, 1.0f);
  EXPECT_EQ(out.roughness, 1.0f);
  EXPECT_EQ(out.alpha_mode, vesk_render::material::AlphaMode(vesk_render::material::alpha_mode::Opaque{}));
  EXPECT_TRUE(vesk_render::material::material_texture_slots(out).empty());
  EXPECT_FALSE(out.specular || out.clearcoat || out.sheen || out.transmission || out.volume || out.lightmap);
}

}  // namespace gltf_material_test
