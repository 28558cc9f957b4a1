/*
 * Checks which materials validate_material accepts and, when several values are out of range,
 * which one it reports. Each case builds a material, validation_outcome turns the result into "ok"
 * or the error's text, and the whole text is compared, so path, printed number, bounds and wording
 * are covered together. Cases with more than one bad value pin the order of the checks: procedural
 * numbers, the chosen preset's group, the surface, the extensions, and texture transforms last. A
 * final test covers the variant that puts the material's name in front of an error.
 */
#include "framework/render/material/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace vesk_render::material {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest float, about 3.4028235e38, as the messages print it: the shortest digits that
// identify the float, padded with zeros and without an exponent.
constexpr const char* kFloatMax = "340282350000000000000000000000000000000";

// "material {path} is {value}; it must be finite and in {min}..={max}", with the texts given.
std::string out_of_range_text(const std::string& path, const std::string& value, const std::string& min,
                              const std::string& max) {
  // Takes the numbers as text, so a case states how they should be printed instead of formatting
  // them itself. For ior, "0.999", "1" and "5" this gives "material ior is 0.999; it must be
  // finite and in 1..=5".
  return "material " + path + " is " + value + "; it must be finite and in " + min + "..=" + max;
}

std::string validation_outcome(const Material& material) {
  const auto checked = validate_material(material);
  // The error is read only when the result tests false, as a successful one holds none.
  return checked ? "ok" : to_string(checked.error());
}

// Starting point for the volume cases: without transmission a volume is refused before its own
// numbers are looked at.
Material transmissive() {
  Material m;
  m.transmission = Transmission{};
  return m;
}

Material with_preset(ProceduralPreset preset) {
  Material m;
  // The procedural part has to exist before its preset can be assigned; its default preset is then
  // replaced by the one passed in.
  m.procedural = ProceduralMaterial{};
  m.procedural->preset = std::move(preset);
  return m;
}

TEST(MaterialValidation, RangesAndTheFirstFailingTest) {
  // This message concerns a missing part rather than a number, so it does not fit the out-of-range
  // pattern and is written out once for the two cases that expect it.
  const std::string volume_text = "material volume needs transmission: set `transmission` or drop `volume`";
  struct Case {
    const char* name;
    std::function<void(Material&)> change;
    std::string outcome;
  };
  const Case cases[] = {
      {"defaults", [](Material&) {}, "ok"},
      {"ior at its lower bound", [](Material& m) { m.ior = 1.0f; }, "ok"},
      {"ior at its upper bound", [](Material& m) { m.ior = 5.0f; }, "ok"},
      {"ior below 1", [](Material& m) { m.ior = 0.999f; }, out_of_range_text("ior", "0.999", "1", "5")},
      {"NaN metallic", [](Material& m) { m.metallic = kNaN; }, out_of_range_text("metallic", "NaN", "0", "1")},
      {"NaN metallic wins over a bad roughness",
       [](Material& m) {
         // Both values are out of range, but a result carries one error, that of the first check
         // to fail. The message about metallic shows that it is checked before roughness.
         m.metallic = kNaN;
         m.roughness = 2.0f;
       },
       out_of_range_text("metallic", "NaN", "0", "1")},
      {"base colour alpha after red, green and blue", [](Material& m) { m.base_color.a = 1.5f; },
       out_of_range_text("base_color.a", "1.5", "0", "1")},
      {"base colour red before alpha",
       [](Material& m) {
         // Red at -0.5 is reported and alpha at 2 is not, so the components are taken in the order
         // r to a. The path names the component here.
         m.base_color.r = -0.5f;
         m.base_color.a = 2.0f;
       },
       out_of_range_text("base_color.r", "-0.5", "0", "1")},
      {"normal scale at -16", [](Material& m) { m.normal_scale = -16.0f; }, "ok"},
      {"normal scale -17", [](Material& m) { m.normal_scale = -17.0f; },
       out_of_range_text("normal_scale", "-17", "-16", "16")},
      {"emissive alpha is not tested", [](Material& m) { m.emissive.a = -1.0f; }, "ok"},
      {"infinite emissive green", [](Material& m) { m.emissive.g = kInf; },
       out_of_range_text("emissive", "inf", "0", kFloatMax)},
      {"mask cutoff 2", [](Material& m) { m.alpha_mode = alpha_mode::Mask{2.0f}; },
       out_of_range_text("alpha_mode.cutoff", "2", "0", "1")},
      {"mask cutoff 1", [](Material& m) { m.alpha_mode = alpha_mode::Mask{1.0f}; }, "ok"},
      {"blend", [](Material& m) { m.alpha_mode = alpha_mode::Blend{}; }, "ok"},
      {"negative lightmap intensity",
       [](Material& m) { m.lightmap = Lightmap{MaterialTexture{AssetLease{1, 1}}, -1.0f}; },
       out_of_range_text("lightmap.intensity", "-1", "0", kFloatMax)},
      {"specular colour",
       [](Material& m) {
         m.specular = Specular{};
         // Blue is out of range, but the path stops at the colour, unlike `base_color.r`. The
         // upper bound is the largest float, so for a finite value only the lower bound of 0 can
         // fail.
         m.specular->color.b = -1.0f;
       },
       out_of_range_text("specular.color", "-1", "0", kFloatMax)},
      {"clearcoat normal scale",
       [](Material& m) {
         m.clearcoat = Clearcoat{};
         // Normal scales may be negative; the range is -16 to 16 with both ends allowed, and 17 is
         // just outside.
         m.clearcoat->normal_scale = 17.0f;
       },
       out_of_range_text("clearcoat.normal_scale", "17", "-16", "16")},
      {"volume without transmission, thickness -1",
       [](Material& m) {
         m.volume = Volume{};
         // The thickness is out of range too, yet the message is about transmission: the volume's
         // right to be there is settled first.
         m.volume->thickness = -1.0f;
       },
       volume_text},
      {"a bad sheen comes before the volume's presence",
       [](Material& m) {
         m.sheen = Sheen{};
         // Two checks would fail, roughness 2 and the volume without transmission. Sheen is
         // reported, so it comes earlier.
         m.sheen->roughness = 2.0f;
         m.volume = Volume{};
       },
       out_of_range_text("sheen.roughness", "2", "0", "1")},
      {"the volume's presence comes before the toon",
       [](Material& m) {
         m.volume = Volume{};
         m.toon = Toon{};
         // A rim width of 2 is set as a second reason to fail; the volume text shows that the toon
         // is looked at later.
         m.toon->rim_width = 2.0f;
       },
       volume_text},
      {"volume with transmission, thickness -1",
       [](Material& m) {
         // Replaces the whole material, so it has to come first; a volume set before this line
         // would be lost.
         m = transmissive();
         m.volume = Volume{};
         m.volume->thickness = -1.0f;
       },
       out_of_range_text("volume.thickness", "-1", "0", kFloatMax)},
      {"attenuation distance 0",
       [](Material& m) {
         m = transmissive();
         m.volume = Volume{};
         // An explicit 0 is refused while an unset distance passes, as a later case shows. The
         // lower bound is the smallest normal float, about 1.1754944e-38, not 0.
         m.volume->attenuation_distance = 0.0f;
       },
       out_of_range_text("volume.attenuation_distance", "0", "0.000000000000000000000000000000000000011754944",
                         kFloatMax)},
      {"attenuation distance the smallest subnormal",
       [](Material& m) {
         m = transmissive();
         m.volume = Volume{};
         // About 1.4e-45, which is above 0 but below the smallest normal float, so a mere `> 0`
         // test would accept it. The message prints it as 1e-45 written out, because one digit is
         // enough to identify this float.
         m.volume->attenuation_distance = std::numeric_limits<float>::denorm_min();
       },
       out_of_range_text("volume.attenuation_distance", "0.000000000000000000000000000000000000000000001",
                         "0.000000000000000000000000000000000000011754944", kFloatMax)},
      {"attenuation distance the smallest normal",
       [](Material& m) {
         m = transmissive();
         m.volume = Volume{};
         // For floating types `min()` is the smallest positive normal value, not the most negative
         // one. It equals the lower bound, which is allowed.
         m.volume->attenuation_distance = std::numeric_limits<float>::min();
       },
       "ok"},
      {"attenuation distance unset",
       [](Material& m) {
         m = transmissive();
         m.volume = Volume{};
       },
       "ok"},
      {"toon threshold checked when set",
       [](Material& m) {
         m.toon = Toon{};
         // A default threshold is put in first so that the arrow has a value to reach; its 0.5
         // would pass, and the 2 written next does not.
         m.toon->threshold = ToonThreshold{};
         m.toon->threshold->value = 2.0f;
       },
       out_of_range_text("toon.threshold.value", "2", "0", "1")},
      {"toon highlight mask cutoff",
       [](Material& m) {
         m.toon = Toon{};
         m.toon->highlight = ToonHighlight{};
         // Checks a number two optionals deep. The path gives the full route,
         // `toon.highlight.mask_cutoff`.
         m.toon->highlight->mask_cutoff = 1.5f;
       },
       out_of_range_text("toon.highlight.mask_cutoff", "1.5", "0", "1")},
      {"outline width 65", [](Material& m) { m.outline = Outline{.width = 65.0f}; },
       out_of_range_text("outline.width", "65", "0", "64")},
      {"infinite UV offset",
       [](Material& m) {
         m.base_color_texture = MaterialTexture{AssetLease{1, 1}};
         // Any finite offset is accepted, so the bounds are minus and plus the largest float. The
         // path is `texture transform` whatever the slot, so the message does not tell which
         // texture or component failed.
         m.base_color_texture->transform.offset[0] = kInf;
       },
       out_of_range_text("texture transform", "inf", std::string("-") + kFloatMax, kFloatMax)},
      {"NaN rotation of the lightmap's texture, the last slot",
       [](Material& m) {
         m.lightmap = Lightmap{MaterialTexture{AssetLease{1, 1}}};
         // No other texture is set, so the check must get past the empty slots to reach this one.
         // NaN lies outside every range and is reported as such.
         m.lightmap->texture.transform.rotation = kNaN;
       },
       out_of_range_text("texture transform", "NaN", std::string("-") + kFloatMax, kFloatMax)},
      {"largest finite UV scale", [](Material& m) {
         m.emissive_texture = MaterialTexture{AssetLease{1, 1}};
         // Negative scales are allowed, and this one sits exactly on the lower bound.
         m.emissive_texture->transform.scale[1] = -std::numeric_limits<float>::max();
       },
       "ok"},
      {"a texture transform is tested after every other number",
       [](Material& m) {
         m.normal_texture = MaterialTexture{AssetLease{1, 1}};
         // The NaN scale is set on a surface texture, and still the outline width of 65 is what
         // gets reported.
         m.normal_texture->transform.scale[0] = kNaN;
         m.outline = Outline{.width = 65.0f};
       },
       out_of_range_text("outline.width", "65", "0", "64")},
  };
  for (const Case& c : cases) {
    Material m;
    c.change(m);
    EXPECT_EQ(validation_outcome(m), c.outcome) << c.name;
  }
}

TEST(MaterialValidation, ProceduralNumbersThenOnlyThePresetsOwnGroup) {
  struct Case {
    const char* name;
    // Cases return a finished material here instead of changing a default one, since each starts
    // from with_preset.
    std::function<Material()> make;
    std::string outcome;
  };
  const Case cases[] = {
      {"default water", [] { return with_preset(procedural_preset::Water{}); }, "ok"},
      {"default fire", [] { return with_preset(procedural_preset::Fire{}); }, "ok"},
      {"default weathering", [] { return with_preset(procedural_preset::Weathering{}); }, "ok"},
      {"weathering moss 2",
       [] {
         procedural_preset::Weathering weathering;
         weathering.parameters.moss = 2.0f;
         return with_preset(weathering);
       },
       out_of_range_text("weathering.moss", "2", "0", "1")},
      {"weathering colours come before its amounts",
       [] {
         procedural_preset::Weathering weathering;
         weathering.parameters.moss = 2.0f;
         // Moss at 2 is out of range as well, but the colour's alpha of -1 is reported, so the
         // group's colours are checked before its amounts. The path names the colour without the
         // component.
         weathering.parameters.wear_color.a = -1.0f;
         return with_preset(weathering);
       },
       out_of_range_text("weathering.wear_color", "-1", "0", "1")},
      {"energy intensity 2000",
       [] {
         procedural_preset::Energy energy;
         // The path says `emission`, not `energy`: Fire and Energy report under the same group
         // name, as the flicker case below shows for Fire.
         energy.parameters.intensity = 2000.0f;
         return with_preset(energy);
       },
       out_of_range_text("emission.intensity", "2000", "0", "1000")},
      {"water shallow colour alpha",
       [] {
         procedural_preset::Water water;
         // Alpha is checked for preset colours, whereas the material's emissive alpha is left
         // alone.
         water.parameters.shallow_color.a = 1.5f;
         return with_preset(water);
       },
       out_of_range_text("water.shallow_color", "1.5", "0", "1")},
      {"water tint distance 0",
       [] {
         procedural_preset::Water water;
         // The lower bound is 0.001, so 0 is refused even though it is finite and not negative.
         water.parameters.tint_distance = 0.0f;
         return with_preset(water);
       },
       out_of_range_text("water.tint_distance", "0", "0.001", "10000")},
      {"procedural scale 0, before the preset and the surface",
       [] {
         procedural_preset::Weathering weathering;
         weathering.parameters.moss = 2.0f;
         Material m = with_preset(weathering);
         // Three values are now out of range: scale 0, moss 2 and a NaN metallic. Scale is
         // reported, which puts the procedural part's own numbers ahead of both the preset group
         // and the surface.
         m.procedural->scale = 0.0f;
         m.metallic = kNaN;
         return m;
       },
       out_of_range_text("procedural.scale", "0", "0.001", "1024")},
      {"procedural time -2000000",
       [] {
         Material m = with_preset(procedural_preset::Water{});
         // Negative time is allowed down to -1000000. The value is printed in full, with no
         // exponent or digit grouping.
         m.procedural->time = -2000000.0f;
         return m;
       },
       out_of_range_text("procedural.time", "-2000000", "-1000000", "1000000")},
      {"procedural flow, second component",
       [] {
         Material m = with_preset(procedural_preset::Fire{});
         // The first component keeps its default and passes; the second, 101, exceeds the limit of
         // 100. The path is `procedural.flow` without an index.
         m.procedural->flow[1] = 101.0f;
         return m;
       },
       out_of_range_text("procedural.flow", "101", "-100", "100")},
      {"the preset group comes before the base colour",
       [] {
         procedural_preset::Fire fire;
         fire.parameters.flicker = 2.0f;
         Material m = with_preset(fire);
         // Flicker and red are both 2 and both out of range; the preset's value is reported, so
         // its group comes before the surface.
         m.base_color.r = 2.0f;
         return m;
       },
       out_of_range_text("emission.flicker", "2", "0", "1")},
  };
  for (const Case& c : cases) EXPECT_EQ(validation_outcome(c.make()), c.outcome) << c.name;
}

TEST(MaterialValidation, NamedFailureCarriesTheNameAndTheInnerError) {
  Material m;
  m.ior = 0.999f;
  const auto failed = validate_material_named(m, "stone");
  // Stops the test if validation succeeds, because the lines below read the error.
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()), "material `stone`: material ior is 0.999; it must be finite and in 1..=5");
  // std::get_if gives a null pointer for another alternative instead of throwing, so the pointer
  // is asserted before it is used.
  const auto* named = std::get_if<material_error::InMaterial>(&failed.error());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name, "stone");
  // The star applies to `named->error`, so the inner error is compared by value and not by
  // address. It still holds the path and the three floats, not just the finished text.
  EXPECT_EQ(*named->error, MaterialError(material_error::OutOfRange{"ior", 0.999f, 1.0f, 5.0f}));

  // A name changes nothing on success: the default material passes here too.
  EXPECT_TRUE(validate_material_named(Material{}, "stone"));
}

}  // namespace
}  // namespace vesk_render::material
