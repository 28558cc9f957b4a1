/*
 * Pins the defaults, the value semantics and the variant numbering of the material records, so
 * that a changed default or a reordered alternative fails here. The static_asserts settle at
 * compile time which types can be built from nothing; the tests then build records from few or no
 * arguments and read the fields back. Floats are compared without a tolerance, so a default has to
 * be the very same float as the literal in the test. The tests share no state and can run in any
 * order.
 */
#include "framework/render/material/material.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <variant>

namespace vesk_render::material {
namespace {

using vesk_math::LinearRgba;

// What must be given is given: a lease, a binding, a lightmap and a mask cutoff have no defaults.
static_assert(!std::is_default_constructible_v<AssetLease>);
static_assert(!std::is_default_constructible_v<MaterialTexture>);
static_assert(!std::is_default_constructible_v<Lightmap>);
static_assert(!std::is_default_constructible_v<alpha_mode::Mask>);
// A bare float is not an alpha mode.
static_assert(!std::is_convertible_v<float, AlphaMode>);
// The whole record, by contrast, has to be buildable from nothing and copyable: the tests start
// from `Material m;` and set just the fields they are about.
static_assert(std::is_default_constructible_v<Material>);
static_assert(std::is_copy_constructible_v<Material>);

TEST(MaterialRecord, DefaultIsAnOpaqueSingleSidedLitWhiteDielectricWithNothingElse) {
  const Material m;
  EXPECT_TRUE(std::holds_alternative<alpha_mode::Opaque>(m.alpha_mode));
  EXPECT_FALSE(m.double_sided);
  EXPECT_FALSE(m.unlit);
  // The parentheses round the braced colour are needed: the preprocessor splits macro arguments at
  // commas, and it respects parentheses but not braces.
  EXPECT_EQ(m.base_color, (LinearRgba{1, 1, 1, 1}));
  EXPECT_EQ(m.metallic, 0.0f);
  EXPECT_EQ(m.roughness, 0.85f);
  EXPECT_EQ(m.normal_scale, 1.0f);
  EXPECT_EQ(m.occlusion_strength, 1.0f);
  EXPECT_EQ(m.emissive, (LinearRgba{0, 0, 0, 1}));
  EXPECT_EQ(m.emissive_strength, 1.0f);
  EXPECT_EQ(m.ior, 1.5f);
  // Each optional counts as true when it holds a value, so a failure tells that some map is set by
  // default, not which one.
  EXPECT_FALSE(m.base_color_texture || m.metallic_roughness_texture || m.normal_texture || m.occlusion_texture ||
               m.emissive_texture);
  EXPECT_FALSE(m.specular || m.clearcoat || m.sheen || m.transmission || m.volume || m.toon || m.outline ||
               m.lightmap || m.procedural);
}

TEST(MaterialRecord, ExtensionAndStylisedDefaults) {
  const Specular specular;
  EXPECT_EQ(specular.factor, 1.0f);
  EXPECT_EQ(specular.color, (LinearRgba{1, 1, 1, 1}));
  const Clearcoat clearcoat;
  EXPECT_EQ(clearcoat.factor, 1.0f);
  EXPECT_EQ(clearcoat.roughness, 0.03f);
  EXPECT_EQ(clearcoat.normal_scale, 1.0f);
  const Sheen sheen;
  EXPECT_EQ(sheen.color, (LinearRgba{1, 1, 1, 1}));
  EXPECT_EQ(sheen.roughness, 0.5f);
  EXPECT_EQ(Transmission{}.factor, 1.0f);
  const Toon toon;
  EXPECT_EQ(toon.shadow_tint, (LinearRgba{0.55f, 0.5f, 0.65f, 1}));
  EXPECT_EQ(toon.rim_color, (LinearRgba{0, 0, 0, 1}));
  EXPECT_EQ(toon.rim_width, 0.3f);
  EXPECT_EQ(toon.matcap_strength, 1.0f);
  EXPECT_FALSE(toon.ramp || toon.matcap || toon.threshold || toon.highlight || toon.authored_color);
  EXPECT_EQ(ToonThreshold{}.value, 0.5f);
  const ToonHighlight highlight;
  EXPECT_EQ(highlight.strength, 1.0f);
  EXPECT_EQ(highlight.threshold, 0.98f);
  EXPECT_EQ(highlight.exponent, 1.0f);
  EXPECT_EQ(highlight.mask_cutoff, 0.1f);
  EXPECT_EQ(Outline{}.color, (LinearRgba{0.02f, 0.02f, 0.03f, 1}));
  EXPECT_EQ(Outline{}.width, 2.0f);
  // A lightmap needs a binding and a binding needs a lease, so both are spelled out to reach the
  // default intensity. The lease numbers 1 and 2 have no bearing on the result.
  EXPECT_EQ((Lightmap{MaterialTexture{AssetLease{1, 2}}}.intensity), 1.0f);
  const Weathering weathering;
  EXPECT_EQ(weathering.dirt, 0.6f);
  EXPECT_EQ(weathering.wear, 0.5f);
  EXPECT_EQ(weathering.moss, 0.7f);
  EXPECT_EQ(weathering.dirt_color, (LinearRgba{0.12f, 0.07f, 0.03f, 1}));
  EXPECT_EQ(weathering.wear_color, (LinearRgba{0.75f, 0.7f, 0.55f, 1}));
  EXPECT_EQ(weathering.moss_color, (LinearRgba{0.08f, 0.3f, 0.025f, 1}));
}

TEST(MaterialRecord, DefaultProceduralSurfaceIsWaterWithItsDefaults) {
  const ProceduralMaterial procedural;
  // An assertion rather than an expectation, because std::get below throws std::bad_variant_access
  // when another alternative is held.
  ASSERT_EQ(procedural.preset.index(), 0u);
  const StylisedWater& water = std::get<procedural_preset::Water>(procedural.preset).parameters;
  // Shows that the preset's parameters start out as a plain StylisedWater does; the lines after it
  // then pin the numbers themselves.
  EXPECT_EQ(water, StylisedWater{});
  EXPECT_EQ(water.shallow_color, (LinearRgba{0.1f, 0.7f, 0.65f, 1}));
  EXPECT_EQ(water.deep_color, (LinearRgba{0.01f, 0.08f, 0.3f, 1}));
  EXPECT_EQ(water.depth, 3.0f);
  EXPECT_EQ(water.tint_distance, 2.0f);
  EXPECT_EQ(water.normal_strength, 0.3f);
  EXPECT_EQ(water.foam_width, 0.3f);
  EXPECT_EQ(procedural.time, 0.0f);
  EXPECT_EQ(procedural.scale, 4.0f);
  EXPECT_EQ(procedural.flow, (std::array<float, 2>{0.08f, 0.03f}));
}

TEST(MaterialRecord, FireAndEnergyCarryEqualEmissionsAndDifferOnlyInKind) {
  const ProceduralPreset fire = procedural_preset::Fire{};
  const ProceduralPreset energy = procedural_preset::Energy{};
  EXPECT_EQ(std::get<procedural_preset::Fire>(fire).parameters, std::get<procedural_preset::Energy>(energy).parameters);
  EXPECT_EQ(std::get<procedural_preset::Fire>(fire).parameters, (FlowEmission{{1, 0.12f, 0.01f, 1}, 8.0f, 0.3f}));
  // std::variant compares the index before the value, so 1 against 2 is already unequal although
  // the parameters match.
  EXPECT_NE(fire, energy);
  // The index is the alternative's position in the variant: Water 0, Fire 1, Energy 2, Weathering
  // 3. Inserting or moving an alternative shifts these numbers.
  EXPECT_EQ(fire.index(), 1u);
  EXPECT_EQ(energy.index(), 2u);
  EXPECT_EQ(ProceduralPreset(procedural_preset::Weathering{}).index(), 3u);
}

TEST(MaterialRecord, VolumeWithoutDistanceDiffersFromDistanceZero) {
  const Volume unset;
  EXPECT_FALSE(unset.attenuation_distance.has_value());
  EXPECT_EQ(unset.thickness, 0.0f);
  EXPECT_EQ(unset.attenuation_color, (LinearRgba{1, 1, 1, 1}));
  Volume zero;
  zero.attenuation_distance = 0.0f;
  // An empty optional is unequal to one that holds 0.0f, so "no distance" and "distance zero" stay
  // apart in comparisons.
  EXPECT_NE(unset, zero);
}

TEST(MaterialRecord, TextureFromItsLeaseSamplesTheFirstUvSetUnmovedAndNearest) {
  const MaterialTexture texture{AssetLease{3, 7}};
  EXPECT_EQ(texture.texture, (AssetLease{3, 7}));
  EXPECT_EQ(texture.tex_coord, 0u);
  EXPECT_EQ(texture.transform, (UvTransform{{0, 0}, 0, {1, 1}}));
  EXPECT_EQ(texture.sampling, TextureSampling::Nearest);
  // The cast pins the enumerator's number, so putting another one ahead of Linear fails here.
  EXPECT_EQ(static_cast<int>(TextureSampling::Linear), 1);
}

TEST(MaterialRecord, AlphaModeIndexIsItsNumberAndMaskCarriesItsCutoff) {
  EXPECT_EQ(AlphaMode(alpha_mode::Opaque{}).index(), 0u);
  EXPECT_EQ(AlphaMode(alpha_mode::Mask{0.25f}).index(), 1u);
  EXPECT_EQ(AlphaMode(alpha_mode::Blend{}).index(), 2u);
  // Both sides have index 1, so the inequality has to come from the cutoffs 0.25 and 0.5.
  EXPECT_NE(AlphaMode(alpha_mode::Mask{0.25f}), AlphaMode(alpha_mode::Mask{0.5f}));
}

TEST(MaterialRecord, NoAssetIsSlotZeroAtTheLastGeneration) {
  // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value.
  EXPECT_EQ(kNoAsset, (AssetLease{0, 4294967295u}));
}

// Optional records live inside the material: a copy changed deeply leaves the original alone.
TEST(MaterialRecord, CopiesByValueDownToNestedRecords) {
  Material original;
  Toon toon;
  // An optional must hold a value before the arrow reaches into it, so the highlight is made
  // first, then its texture. The toon is copied into the material once it is complete.
  toon.highlight = ToonHighlight{};
  toon.highlight->texture = MaterialTexture{AssetLease{4, 1}};
  original.toon = toon;
  original.lightmap = Lightmap{MaterialTexture{AssetLease{5, 2}}};

  Material copy = original;
  // Checked before the writes, so that the inequality further down can come from nothing but those
  // two changes.
  EXPECT_EQ(copy, original);
  copy.toon->highlight->texture->tex_coord = 1;
  copy.lightmap->texture.sampling = TextureSampling::Linear;
  // Either write alone would make this hold, which is why the original's two fields are also read
  // one by one below.
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.toon->highlight->texture->tex_coord, 0u);
  EXPECT_EQ(original.lightmap->texture.sampling, TextureSampling::Nearest);
}

}  // namespace
}  // namespace vesk_render::material
