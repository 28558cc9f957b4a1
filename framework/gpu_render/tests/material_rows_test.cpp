/*
 * Checks the packing of a Material into the texels of a MaterialRow, without a GPU.
 * build_material_row writes factors, texture slots and optional records. Linear flags depend on a
 * handle set that can change later, so refresh_slot_linear_bits applies them afterwards and
 * linear_colour_word derives the feature word's bit from the refreshed row. Expected values are
 * mostly literal texels, so a moved component or a changed default shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "framework/gpu_render/material_table/colour.h"
#include "framework/gpu_render/material_table/material_row.h"
#include "framework/render/material/feature_bits.h"

namespace {

using namespace vesk_render;
using material::Material;
using material::MaterialTexture;

std::array<float, 4> texel_of(const MaterialRow& row, std::uint32_t t) {
  return {row.get(t, 0), row.get(t, 1), row.get(t, 2), row.get(t, 3)};
}

// Only the index of refraction is set, so the other expected numbers are the values a shader reads
// when a record is absent. A factor that multiplies has to default to 1, not 0.
TEST(MaterialRows, APlainMaterialTakesTheDefaultsOfEveryAbsentRecord) {
  Material plain;
  plain.ior = 1.33f;
  const MaterialRow row = build_material_row(plain, {});
  EXPECT_EQ(texel_of(row, 3), (std::array<float, 4>{1.33f, 1, 0, 0}));
  EXPECT_EQ(texel_of(row, 4), (std::array<float, 4>{1, 1, 1, 0}));
  EXPECT_EQ(texel_of(row, 5), (std::array<float, 4>{0.03f, 1, 0.5f, 0}));
  EXPECT_EQ(texel_of(row, 7), (std::array<float, 4>{1, 1, 1, 0}));
  for (std::uint32_t t : {8u, 9u, 10u, 49u, 50u, 51u, 52u, 53u, 54u, 55u, 56u}) {
    EXPECT_EQ(texel_of(row, t), (std::array<float, 4>{})) << t;
  }
  // Without textures no slot is marked as used.
  EXPECT_EQ(row.get_u32(kSlotMaskTexel, 3), 0u);
  // The texels between the factors and the toon texel hold the slot pairs, which stay zero for
  // empty slots.
  for (std::uint32_t t = kMaterialFactorTexels; t < kToonTexel; ++t)
    EXPECT_EQ(texel_of(row, t), (std::array<float, 4>{})) << t;
}

// The cutoff sits in the last component of texel 1. The other modes leave 0 there.
TEST(MaterialRows, OnlyTheMaskModeWritesItsCutoff) {
  struct Case {
    material::AlphaMode mode;
    float cutoff;
  };
  for (const Case& c : {Case{material::alpha_mode::Opaque{}, 0.0f}, Case{material::alpha_mode::Mask{0.4f}, 0.4f},
                        Case{material::alpha_mode::Blend{}, 0.0f}}) {
    Material m;
    m.alpha_mode = c.mode;
    EXPECT_EQ(build_material_row(m, {}).get(1, 3), c.cutoff) << c.mode.index();
  }
}

// Slot 0 takes texels 11 and 12. Each holds one row of the 2 x 3 UV transform in its first three
// components; the last one carries the handle in texel 11 and the flags in texel 12.
TEST(MaterialRows, ASlotPairCarriesTheRotatedScaledTransformAndTheHandle) {
  const AssetLease texture{3, 1};
  Material m;
  m.base_color_texture = MaterialTexture(
      texture, 0, {.offset = {0.5f, 0.0f}, .rotation = std::numbers::pi_v<float> / 2, .scale = {2.0f, 1.0f}});
  const MaterialRow row = build_material_row(m, {{texture, 1027}});
  const auto t11 = texel_of(row, 11);
  const auto t12 = texel_of(row, 12);
  // With cos = 0, sin = 1 and scale (2, 1), the first row is (cos * 2, sin * 1, offset x) = (0, 1,
  // 0.5). The second is (-sin * 2, cos * 1, offset y) = (-2, 0, 0).
  const std::array<float, 4> want11{0, 1, 0.5f, 1027};
  const std::array<float, 4> want12{-2, 0, 0, 0};
  // The comparison has a tolerance because the cosine of a float pi / 2 is not exactly 0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t11[i], want11[i], 1e-6) << i;
    EXPECT_NEAR(t12[i], want12[i], 1e-6) << i;
  }
  // Bit 0 of the mask stands for slot 0.
  EXPECT_EQ(row.get_u32(kSlotMaskTexel, 3), 1u);
  // A texture without a handle samples the white layer.
  EXPECT_EQ(build_material_row(m, {}).get(11, 3), 0.0f);
}

// Each case fills one slot, so the mask, the flags and the word's bit can be traced to that slot
// alone.
TEST(MaterialRows, FlagsCarryTheUvSetAndTheLinearHandleAndOnlyColourSlotsMarkTheWord) {
  const AssetLease linear_texture{1, 0};
  const AssetLease srgb_texture{2, 0};
  const TextureHandleMap handles{{linear_texture, 9}, {srgb_texture, 12}};
  // Handle 9 is linear and handle 12 is not, so the texture a case picks decides whether it
  // expects the linear flag.
  const LinearHandleSet linear{9};
  struct Case {
    std::string name;
    Material material;
    std::uint32_t slot;
    std::uint32_t flags;
    bool word_bit;
  };
  std::vector<Case> cases;
  {
    Material m;
    m.base_color_texture = MaterialTexture(srgb_texture, 1);
    cases.push_back({"second uv set", m, 0, kSlotFlagSecondUv, false});
  }
  {
    Material m;
    m.base_color_texture = MaterialTexture(linear_texture);
    cases.push_back({"linear colour map", m, 0, kSlotFlagLinear, true});
  }
  {
    Material m;
    m.normal_texture = MaterialTexture(linear_texture, 1);
    // The slot gets its linear flag like any other, but a normal map is not a colour slot and
    // leaves the feature word unmarked.
    cases.push_back({"linear normal map", m, 2, kSlotFlagSecondUv | kSlotFlagLinear, false});
  }
  {
    Material m;
    m.lightmap.emplace(MaterialTexture(linear_texture));
    cases.push_back({"linear lightmap", m, 16, kSlotFlagLinear, true});
  }
  {
    Material m;
    m.toon.emplace();
    // The highlight is a record inside the toon record, so both have to exist before its texture
    // can be set.
    m.toon->highlight.emplace();
    m.toon->highlight->texture = MaterialTexture(linear_texture);
    cases.push_back({"toon highlight after the lightmap", m, 18, kSlotFlagLinear, false});
  }
  for (const Case& c : cases) {
    MaterialRow row = build_material_row(c.material, handles);
    // The result tells whether the row changed. A handle outside the set changes nothing, as in
    // the first case, so a caller can skip the upload.
    EXPECT_EQ(refresh_slot_linear_bits(row, linear), (c.flags & kSlotFlagLinear) != 0) << c.name;
    // The mask has one bit per slot, so slot 16 alone gives 1 << 16.
    EXPECT_EQ(row.get_u32(kSlotMaskTexel, 3), 1u << c.slot) << c.name;
    EXPECT_EQ(row.get_u32(slot_texel(c.slot) + 1, 3), c.flags) << c.name;
    // The bit is passed in already set, so the cases without a linear colour slot also show that
    // it gets cleared. The remaining feature bits must pass through untouched.
    const std::uint32_t word = linear_colour_word(material::material_feature_bits(c.material) | kLinearColourBit, row);
    EXPECT_EQ((word & kLinearColourBit) != 0, c.word_bit) << c.name;
    EXPECT_EQ(word & ~kLinearColourBit, material::material_feature_bits(c.material)) << c.name;
    // Leaving the set clears the bit again and keeps the UV set.
    EXPECT_EQ(refresh_slot_linear_bits(row, {}), (c.flags & kSlotFlagLinear) != 0) << c.name;
    EXPECT_EQ(row.get_u32(slot_texel(c.slot) + 1, 3), c.flags & kSlotFlagSecondUv) << c.name;
  }
}

// Both records are added with their defaults, apart from authored_color. These are the texels that
// stay zero in a plain material.
TEST(MaterialRows, ToonAndOutlineRecordsFillTheirTexels) {
  Material m;
  m.toon.emplace();
  m.toon->authored_color = true;
  m.outline.emplace();
  const MaterialRow row = build_material_row(m, {});
  EXPECT_EQ(texel_of(row, 8), (std::array<float, 4>{0.55f, 0.5f, 0.65f, 0.3f}));
  EXPECT_EQ(texel_of(row, 9), (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(texel_of(row, 10), (std::array<float, 4>{0.02f, 0.02f, 0.03f, 2}));
  EXPECT_EQ(texel_of(row, 49), (std::array<float, 4>{0, 0, 0, 0.98f}));
  EXPECT_EQ(texel_of(row, 50), (std::array<float, 4>{1, 0.1f, 1, 0}));
  m.toon->threshold.emplace();
  m.toon->threshold->value = 0.25f;
  // A threshold that is present writes its value and then a 1, where an absent one leaves both at
  // 0. The last component keeps its value either way.
  EXPECT_EQ(texel_of(build_material_row(m, {}), 49), (std::array<float, 4>{0.25f, 1, 0, 0.98f}));
}

// The first component of the first texel numbers the preset, 1 to 4. Fire and energy pack the same
// defaults, so that number is all that tells their texels apart.
TEST(MaterialRows, ProceduralPresetsPackTheirParameters) {
  using material::ProceduralMaterial;
  namespace preset = material::procedural_preset;
  struct Case {
    std::string name;
    material::ProceduralPreset preset;
    std::array<std::array<float, 4>, kProceduralTexels> want;
  };
  // Expected colours and strengths come from default records, so a new default there needs no
  // change here. The flow values and the layout are literals and do.
  const material::StylisedWater water;
  const material::FlowEmission emission;
  const material::Weathering weathering;
  const std::array<float, 4> flow{0.08f, 0.03f, 0, 0};
  const std::vector<Case> cases = {
      {"water",
       preset::Water{},
       {{{1, 0, 4, 0},
         flow,
         {water.shallow_color.r, water.shallow_color.g, water.shallow_color.b, water.depth},
         {water.deep_color.r, water.deep_color.g, water.deep_color.b, water.tint_distance},
         {},
         {water.normal_strength, water.foam_width, 0, 0}}}},
      {"fire",
       preset::Fire{},
       {{{2, 0, 4, 0},
         flow,
         {emission.color.r, emission.color.g, emission.color.b, emission.intensity},
         {0, 0, 0, emission.flicker},
         {},
         {}}}},
      {"energy",
       preset::Energy{},
       {{{3, 0, 4, 0},
         flow,
         {emission.color.r, emission.color.g, emission.color.b, emission.intensity},
         {0, 0, 0, emission.flicker},
         {},
         {}}}},
      {"weathering",
       preset::Weathering{},
       {{{4, 0, 4, 0},
         flow,
         {weathering.dirt_color.r, weathering.dirt_color.g, weathering.dirt_color.b, weathering.dirt},
         {weathering.wear_color.r, weathering.wear_color.g, weathering.wear_color.b, weathering.wear},
         {weathering.moss_color.r, weathering.moss_color.g, weathering.moss_color.b, weathering.moss},
         {}}}},
  };
  for (const Case& c : cases) {
    ProceduralMaterial procedural{.preset = c.preset};
    EXPECT_EQ(pack_procedural_texels(procedural), c.want) << c.name;
    // Writing over another preset leaves nothing of it behind.
    MaterialRow row;
    // Weathering fills texel 4, which the other presets leave at zero. Writing it first shows that
    // unused texels are cleared and not skipped.
    write_procedural_texels(row, ProceduralMaterial{.preset = preset::Weathering{}});
    write_procedural_texels(row, procedural);
    for (std::uint32_t t = 0; t < kProceduralTexels; ++t)
      EXPECT_EQ(texel_of(row, kProceduralTexel + t), c.want[t]) << c.name;
  }
}

}  // namespace
