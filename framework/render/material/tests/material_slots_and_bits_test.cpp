/*
 * Tests three helpers: the list of a material's texture slots, the word of feature bits derived
 * from a material, and the clamp of a colour's r, g and b. The slot and bit tests run over tables
 * in which each case changes a fresh default material through a std::function, so no case sees
 * what another one set. The result is compared with the expected paths or bits, and the case name
 * is added to a failure. Lease indices serve as labels that show which binding ended up in which
 * slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/render/material/clamp_rgb.h"
#include "framework/render/material/feature_bits.h"
#include "framework/render/material/texture_slots.h"

namespace vesk_render::material {
namespace {

// Texture `n` of a test material: lease index n, so a slot's copy tells which binding it holds.
MaterialTexture numbered_texture(std::uint32_t n) { return MaterialTexture{AssetLease{n, 1}}; }

// Keeps the order of the slots, so one comparison covers both which slots are present and how they
// are ordered. The paths are copied into strings because the slot list is a temporary that ends
// with the loop.
std::vector<std::string> slot_paths(const Material& m) {
  std::vector<std::string> paths;
  for (const TextureSlot& slot : material_texture_slots(m)) paths.emplace_back(slot.path);
  return paths;
}

// The numbers 1 to 19 follow the expected slot order, so the slot at position i must hold lease
// index i + 1. A slot added in the middle means renumbering the ones after it.
Material every_slot_filled() {
  Material m;
  m.base_color_texture = numbered_texture(1);
  m.metallic_roughness_texture = numbered_texture(2);
  m.normal_texture = numbered_texture(3);
  m.occlusion_texture = numbered_texture(4);
  m.emissive_texture = numbered_texture(5);
  m.specular = Specular{1.0f, {1, 1, 1, 1}, numbered_texture(6), numbered_texture(7)};
  // These initialisers go by member position: 8, 9 and 10 land in texture, roughness_texture and
  // normal_texture, and the last 1.0f is normal_scale. Reordering the members would silently move
  // the numbers.
  m.clearcoat = Clearcoat{1.0f, 0.03f, numbered_texture(8), numbered_texture(9), numbered_texture(10), 1.0f};
  m.sheen = Sheen{{1, 1, 1, 1}, 0.5f, numbered_texture(11), numbered_texture(12)};
  m.transmission = Transmission{1.0f, numbered_texture(13)};
  m.volume = Volume{};
  m.volume->thickness_texture = numbered_texture(14);
  m.toon = Toon{};
  m.toon->ramp = numbered_texture(15);
  m.toon->matcap = numbered_texture(16);
  m.toon->threshold = ToonThreshold{0.5f, numbered_texture(17)};
  m.toon->highlight = ToonHighlight{};
  m.toon->highlight->texture = numbered_texture(18);
  m.lightmap = Lightmap{numbered_texture(19)};
  return m;
}

TEST(MaterialTextureSlots, EverySlotInTableOrderWithACopyOfItsBinding) {
  Material m = every_slot_filled();
  // Gives the slot at position 9 a rotation and a filter unlike the defaults, so the comparison at
  // the end shows that the whole binding is copied and not just its lease. Both changes must come
  // before the list is taken.
  m.clearcoat->normal_texture->transform.rotation = 0.5f;
  m.clearcoat->normal_texture->sampling = TextureSampling::Linear;
  const auto slots = material_texture_slots(m);
  const std::vector<std::string> want = {
      "base_color_texture",     "metallic_roughness_texture",  "normal_texture",
      "occlusion_texture",      "emissive_texture",            "specular.texture",
      "specular.color_texture", "clearcoat.texture",           "clearcoat.roughness_texture",
      "clearcoat.normal_texture", "sheen.color_texture",       "sheen.roughness_texture",
      "transmission.texture",   "volume.thickness_texture",    "toon.ramp",
      "toon.matcap",            "toon.threshold.texture",      "toon.highlight.texture",
      "lightmap.texture",
  };
  // Stops the test on a mismatch, since `want[i]` and `slots[9]` below rely on there being 19
  // entries.
  ASSERT_EQ(slot_paths(m), want);
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].texture.texture.index, i + 1) << want[i];
  EXPECT_EQ(slots[9].texture, *m.clearcoat->normal_texture);
}

TEST(MaterialTextureSlots, PresentSlotsOnly) {
  struct Case {
    const char* name;
    std::function<void(Material&)> change;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"defaults", [](Material&) {}, {}},
      {"base colour and emission maps",
       [](Material& m) {
         // Assigned in the reverse of the expected order: the list follows the slot table, not the
         // order of assignment.
         m.emissive_texture = numbered_texture(2);
         m.base_color_texture = numbered_texture(1);
       },
       {"base_color_texture", "emissive_texture"}},
      {"toon without threshold or highlight",
       [](Material& m) {
         m.toon = Toon{};
         m.toon->matcap = numbered_texture(1);
       },
       {"toon.matcap"}},
      {"toon threshold set without a texture",
       [](Material& m) {
         // A threshold that is present gives no slot by itself; the texture inside it has to be
         // set as well.
         m.toon = Toon{};
         m.toon->threshold = ToonThreshold{};
       },
       {}},
      {"extensions without textures",
       [](Material& m) {
         m.specular = Specular{};
         m.clearcoat = Clearcoat{};
         m.transmission = Transmission{};
       },
       {}},
      {"a lightmap", [](Material& m) { m.lightmap = Lightmap{numbered_texture(1)}; }, {"lightmap.texture"}},
  };
  for (const Case& c : cases) {
    Material m;
    c.change(m);
    EXPECT_EQ(slot_paths(m), c.paths) << c.name;
  }
}

// Being at namespace scope, it can be used by the lambdas in the table without a capture.
constexpr float kNaNFactor = std::numeric_limits<float>::quiet_NaN();

TEST(MaterialFeatureBits, EachBitAndTheRulesBetweenThem) {
  // The `[&]` lambdas in the table refer to these two helpers, so they must be declared before the
  // table and live as long as it does.
  const auto outline = [](Material& m) { m.outline = Outline{}; };
  const auto transmission = [](Material& m, float factor) { m.transmission = Transmission{};
    m.transmission->factor = factor; };
  struct Case {
    const char* name;
    std::function<void(Material&)> change;
    std::uint32_t bits;
  };
  // Read from the cases: unlit 0x001, mask 0x002, blend 0x004, double-sided 0x008, clearcoat
  // 0x010, sheen 0x020, transmission 0x040, thickness 0x080, toon 0x100, outline 0x200, procedural
  // 0x400. Some features suppress others, so the expected word is not always the sum of what a
  // case sets.
  const Case cases[] = {
      {"defaults", [](Material&) {}, 0x000},
      {"unlit", [](Material& m) { m.unlit = true; }, 0x001},
      {"mask", [](Material& m) { m.alpha_mode = alpha_mode::Mask{0.5f}; }, 0x002},
      {"double-sided", [](Material& m) { m.double_sided = true; }, 0x008},
      {"blend with an outline of width 2",
       [&](Material& m) {
         // Blending suppresses the outline: 0x200 is missing although the width is 2.
         m.alpha_mode = alpha_mode::Blend{};
         outline(m);
       },
       0x004},
      {"opaque with an outline", outline, 0x200},
      {"unlit with an outline: lighting does not matter to it",
       [&](Material& m) {
         m.unlit = true;
         outline(m);
       },
       0x201},
      {"outline of width 0", [](Material& m) { m.outline = Outline{.width = 0.0f}; }, 0x000},
      {"outline of NaN width", [](Material& m) { m.outline = Outline{.width = kNaNFactor}; }, 0x000},
      {"transmission 0.5 with an outline",
       [&](Material& m) {
         // A factor above 0 sets 0x040 and, as blending does, drops the outline.
         transmission(m, 0.5f);
         outline(m);
       },
       0x040},
      {"transmission 0 with an outline",
       [&](Material& m) {
         // Transmission is present but its factor is 0, so it does not count and the outline keeps
         // its bit. Presence of the optional alone is not enough.
         transmission(m, 0.0f);
         outline(m);
       },
       0x200},
      {"NaN transmission with an outline",
       [&](Material& m) {
         // NaN gives the same word as factor 0. Comparisons such as `<` and `>` are false for NaN,
         // so a rule written as "skip when factor <= 0" would let it through.
         transmission(m, kNaNFactor);
         outline(m);
       },
       0x200},
      {"sheen (0, 0, 0, 1)", [](Material& m) { m.sheen = Sheen{};
         m.sheen->color = {0, 0, 0, 1}; }, 0x000},
      {"sheen (0, 0, 0, 0.5)", [](Material& m) { m.sheen = Sheen{};
         // Differs from the case before in alpha alone, 0.5 instead of 1, and yet sets 0x020:
         // alpha takes part in deciding whether the sheen counts as black.
         m.sheen->color = {0, 0, 0, 0.5f}; }, 0x020},
      {"clearcoat 1", [](Material& m) { m.clearcoat = Clearcoat{}; }, 0x010},
      {"clearcoat NaN", [](Material& m) { m.clearcoat = Clearcoat{};
         m.clearcoat->factor = kNaNFactor; }, 0x000},
      {"unlit with toon and clearcoat 1",
       [](Material& m) {
         // Unlit drops both toon and clearcoat, leaving 0x001, whereas the outline above survives
         // it.
         m.unlit = true;
         m.toon = Toon{};
         m.clearcoat = Clearcoat{};
       },
       0x001},
      {"lit with toon and clearcoat 1",
       [](Material& m) {
         // With lighting on, toon wins over clearcoat: 0x100 without 0x010.
         m.toon = Toon{};
         m.clearcoat = Clearcoat{};
       },
       0x100},
      {"transmission 0.5 with thickness 1",
       [&](Material& m) {
         // 0x040 for transmission and 0x080 for thickness make 0x0C0. Without transmission, as in
         // the next case, thickness sets nothing.
         transmission(m, 0.5f);
         m.volume = Volume{};
         m.volume->thickness = 1.0f;
       },
       0x0C0},
      {"thickness 1 without transmission", [](Material& m) { m.volume = Volume{};
         m.volume->thickness = 1.0f; }, 0x000},
      {"transmission 0.5 with NaN thickness",
       [&](Material& m) {
         // NaN thickness counts as none, and the transmission bit stays.
         transmission(m, 0.5f);
         m.volume = Volume{};
         m.volume->thickness = kNaNFactor;
       },
       0x040},
      {"procedural", [](Material& m) { m.procedural = ProceduralMaterial{}; }, 0x400},
  };
  for (const Case& c : cases) {
    Material m;
    c.change(m);
    EXPECT_EQ(material_feature_bits(m), c.bits) << c.name;
  }
}

TEST(ClampRgb, NaNToZeroElseIntoTheRangeAlphaUntouched) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  vesk_math::LinearRgba unit{kNaN, -1.0f, 2.0f, 7.0f};
  // Goes through one outcome per component: NaN becomes 0, -1 rises to 0, 2 falls to 1, and alpha
  // stays 7 although it is above the limit.
  clamp_rgb(unit, 1.0f);
  EXPECT_EQ(unit, (vesk_math::LinearRgba{0.0f, 0.0f, 1.0f, 7.0f}));

  vesk_math::LinearRgba wide{kInf, -kInf, 0.25f, kNaN};
  // With the largest float as the limit, finite values from 0 up pass unchanged, as 0.25 does,
  // while infinity comes down to kMax and minus infinity rises to 0.
  clamp_rgb(wide, kMax);
  // The components are compared one by one because alpha is NaN, which is unequal even to itself;
  // comparing whole colours would fail.
  EXPECT_EQ(wide.r, kMax);
  EXPECT_EQ(wide.g, 0.0f);
  EXPECT_EQ(wide.b, 0.25f);
  EXPECT_TRUE(std::isnan(wide.a));
}

}  // namespace
}  // namespace vesk_render::material
