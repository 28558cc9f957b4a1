/*
 * Holds decode_material and material_to_json against fixed JSON texts and against each other. Read
 * cases go from text to a JsonValue and on to decode_material, whose result is compared with a
 * whole Material or an exact error message. Write cases build a MaterialIr, an id with its
 * material, and look at the resulting tree or its compact text. Round trips join the two ends;
 * decode_material accepts only the material's own keys, so the "id" that material_to_json adds has
 * to come out of the tree first. The tests share nothing but constants and helpers, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/json/json.h"
#include "framework/render/material/material_json.h"
#include "framework/render/material_content.h"

// The material's JSON form: what the lenient reader makes of each input (or the exact text it
// refuses it with), what the writer produces, and that writing then reading gives the value back.
namespace {

using vesk_json::JsonValue;
using vesk_math::LinearRgba;
using vesk_render::AssetLease;
using vesk_render::material_content::material_to_json;
using vesk_render::material_content::MaterialIr;
namespace mat = vesk_render::material;

// A text that does not parse is recorded as a failure and the caller goes on with a default
// JsonValue, so a mistyped literal fails its test without an empty result being dereferenced.
// Expected trees are parsed here as well as inputs.
JsonValue material_json_test_parse(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  EXPECT_TRUE(tree.has_value()) << text;
  return tree ? *tree : JsonValue();
}

// The edit starts from a material with its defaults, so a case names only the fields its input
// sets, and the comparison also shows that the others kept their defaults.
mat::Material material_with(auto&& edit) {
  mat::Material material;
  edit(material);
  return material;
}

// The keys in the order in which JsonRecord<Material> declares its fields. The unknown-field
// message lists them that way, not in the sorted order of reading, so a field added, removed or
// moved there has to be changed here too.
const std::string kMaterialKeyList =
    "`base_color`, `base_color_texture`, `metallic`, `roughness`, `metallic_roughness_texture`, "
    "`normal_texture`, `normal_scale`, `occlusion_texture`, `occlusion_strength`, `emissive`, "
    "`emissive_strength`, `emissive_texture`, `alpha_mode`, `double_sided`, `unlit`, `ior`, `specular`, "
    "`clearcoat`, `sheen`, `transmission`, `volume`, `toon`, `outline`, `lightmap`, `procedural`";

// One row of the read table. The alternative held by `expected` decides the check: a Material
// means the read must succeed, a string means it must fail with exactly that message.
struct MaterialReadCase {
  std::string_view name;
  std::string_view input;  // the material object without "id"
  std::variant<mat::Material, std::string> expected;  // the material, or the error message
};

// An integer serves as a float (metallic 1), but a floating point 1.0 does not serve as the u32
// tex_coord. Of 4294967295 and 4294967296 only the first fits in 32 bits, so the second is refused
// as a value, not as a type.
TEST(MaterialJsonRead, EachInputGivesItsMaterialOrItsExactRefusal) {
  // Lease index 1, generation 0, and tex_coord 1. The array form and the lease with an extra key
  // both have to give this same value.
  const mat::MaterialTexture uv1{AssetLease{1, 0}, 1};
  // A short array is completed from the defaults only if the fields left over are defaulted:
  // "outline": [] is a default Outline, while "base_color_texture": [] lacks its required lease
  // and reports length 0 against all 4 fields. Too many elements give a different text, as the
  // texture of 5 and the flow of 3 show. Null for an optional record means none, but null for the
  // lightmap's required texture or for a plain number is refused.
  const std::vector<MaterialReadCase> cases = {
      {"empty object: defaults", "{}", mat::Material{}},
      {"integer metallic", R"({"metallic": 1})", material_with([](mat::Material& x) { x.metallic = 1.0f; })},
      {"colour as array", R"({"base_color": [0.5, 0.5, 0.5, 1]})",
       material_with([](mat::Material& x) { x.base_color = {0.5f, 0.5f, 0.5f, 1.0f}; })},
      {"colour without alpha", R"({"base_color": {"r": 1, "g": 1, "b": 1}})", "missing field `a`"},
      {"colour array too short", R"({"emissive": [1, 1]})",
       "invalid length 2, expected struct LinearRgba with 4 elements"},
      {"colour passes over unknown keys", R"({"base_color": {"r": 1, "g": 0, "b": 0, "a": 1, "hue": 3}})",
       material_with([](mat::Material& x) { x.base_color = {1.0f, 0.0f, 0.0f, 1.0f}; })},
      {"tex_coord as double", R"({"base_color_texture": {"texture": {"index": 1, "generation": 0}, "tex_coord": 1.0}})",
       "invalid type: floating point `1.0`, expected u32"},
      {"negative tex_coord", R"({"base_color_texture": {"texture": {"index": 1, "generation": 0}, "tex_coord": -1}})",
       "invalid value: integer `-1`, expected u32"},
      {"tex_coord beyond u32", R"({"normal_texture": {"texture": [1, 0], "tex_coord": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {"tex_coord at the u32 limit", R"({"normal_texture": {"texture": [1, 0], "tex_coord": 4294967295}})",
       material_with([](mat::Material& x) { x.normal_texture = mat::MaterialTexture{AssetLease{1, 0}, 4294967295u}; })},
      {"texture in array forms", R"({"base_color_texture": [[1, 0], 1]})",
       material_with([&](mat::Material& x) { x.base_color_texture = uv1; })},
      {"lease passes over unknown keys", R"({"base_color_texture": {"texture": {"index": 1, "generation": 0, "x": 5}, "tex_coord": 1}})",
       material_with([&](mat::Material& x) { x.base_color_texture = uv1; })},
      {"lease array too short", R"({"base_color_texture": {"texture": [1]}})",
       "invalid length 1, expected struct AssetLease with 2 elements"},
      {"texture without lease", R"({"base_color_texture": {"tex_coord": 0}})", "missing field `texture`"},
      {"texture as empty array", R"({"base_color_texture": []})",
       "invalid length 0, expected struct MaterialTexture with 4 elements"},
      {"texture array too long", R"({"base_color_texture": [[1, 0], 0, {}, "Linear", 7]})",
       "invalid length 5, expected fewer elements in array"},
      {"texture refuses unknown keys", R"({"occlusion_texture": {"texture": [1, 0], "uv": 0}})",
       "unknown field `uv`, expected one of `texture`, `tex_coord`, `transform`, `sampling`"},
      {"sampling as one-key object", R"({"emissive_texture": {"texture": [2, 3], "sampling": {"Linear": null}}})",
       material_with([](mat::Material& x) {
         // The 0 and the empty braces are the tex_coord and transform that the input leaves out.
         x.emissive_texture = mat::MaterialTexture{AssetLease{2, 3}, 0, {}, mat::TextureSampling::Linear};
       })},
      {"sampling name unknown", R"({"emissive_texture": {"texture": [2, 3], "sampling": "Cubic"}})",
       "unknown variant `Cubic`, expected one of `Nearest`, `Linear`"},
      {"opaque as one-key object", R"({"alpha_mode": {"Opaque": null}})", mat::Material{}},
      {"blend by name", R"({"alpha_mode": "Blend"})", material_with([](mat::Material& x) { x.alpha_mode = mat::alpha_mode::Blend{}; })},
      {"mask by name", R"({"alpha_mode": "Mask"})", "invalid type: string \"Mask\", expected struct variant"},
      {"mask without cutoff", R"({"alpha_mode": {"Mask": {}}})", "missing field `cutoff`"},
      {"mask content passes over unknown keys", R"({"alpha_mode": {"Mask": {"cutoff": 0.5, "soft": true}}})",
       material_with([](mat::Material& x) { x.alpha_mode = mat::alpha_mode::Mask{0.5f}; })},
      {"mask content not an object", R"({"alpha_mode": {"Mask": [0.5]}})",
       "invalid type: sequence, expected struct variant"},
      {"alpha mode with two keys", R"({"alpha_mode": {"Mask": {"cutoff": 0.5}, "Blend": null}})",
       "invalid value: map, expected map with a single key"},
      {"alpha mode as number", R"({"alpha_mode": 3})", "invalid type: integer `3`, expected string or map"},
      {"alpha mode name unknown", R"({"alpha_mode": "Dither"})",
       "unknown variant `Dither`, expected one of `Opaque`, `Mask`, `Blend`"},
      {"energy preset with defaults", R"({"procedural": {"preset": {"Energy": {}}}})",
       material_with([](mat::Material& x) {
         // The defaults are spelled out as numbers, not taken from FlowEmission{}, so a changed
         // default in stylised.h fails this case.
         x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Energy{{{1.0f, 0.12f, 0.01f, 1.0f}, 8.0f, 0.3f}},
                                              0.0f, 4.0f, {0.08f, 0.03f}};
       })},
      {"weathering preset in array form", R"({"procedural": {"preset": {"Weathering": [0.1, 0.2]}}})",
       material_with([](mat::Material& x) {
         // Array elements fill the fields in the record's order: 0.1 goes to dirt and 0.2 to wear,
         // while moss keeps its default 0.7 and the three colours keep theirs.
         mat::Weathering weathering;
         weathering.dirt = 0.1f;
         weathering.wear = 0.2f;
         x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Weathering{weathering}};
       })},
      {"preset by name", R"({"procedural": {"preset": "Water"}})",
       "invalid type: string \"Water\", expected newtype variant"},
      {"preset name unknown", R"({"procedural": {"preset": {"Lava": {}}}})",
       "unknown variant `Lava`, expected one of `Water`, `Fire`, `Energy`, `Weathering`"},
      {"empty procedural: water", R"({"procedural": {}})", material_with([](mat::Material& x) {
         // An empty object makes a procedural surface, unlike null, which makes none. Its preset
         // is the default of the ProceduralPreset variant, that is, the first alternative, so
         // Water has to stay first there.
         x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Water{mat::StylisedWater{}}};
       })},
      {"procedural null: none", R"({"procedural": null})", mat::Material{}},
      {"outline as empty array", R"({"outline": []})", material_with([](mat::Material& x) { x.outline = mat::Outline{}; })},
      {"lightmap as empty array", R"({"lightmap": []})", "invalid length 0, expected struct Lightmap with 2 elements"},
      {"lightmap texture null", R"({"lightmap": {"texture": null}})",
       "invalid type: null, expected struct MaterialTexture"},
      {"clearcoat unknown key", R"({"clearcoat": {"factor": 1, "bogus": 0}})",
       "unknown field `bogus`, expected one of `factor`, `roughness`, `texture`, `roughness_texture`, "
       "`normal_texture`, `normal_scale`"},
      {"record of the wrong kind", R"({"sheen": 1})", "invalid type: integer `1`, expected struct Sheen"},
      {"volume without distance", R"({"volume": {"attenuation_distance": null}})",
       material_with([](mat::Material& x) { x.volume = mat::Volume{}; })},
      {"flow of three", R"({"procedural": {"flow": [1, 2, 3]}})", "invalid length 3, expected fewer elements in array"},
      {"flow of one", R"({"procedural": {"flow": [1]}})", "invalid length 1, expected an array of length 2"},
      {"offset not an array", R"({"base_color_texture": {"texture": [1, 0], "transform": {"offset": 0.5}}})",
       "invalid type: floating point `0.5`, expected an array of length 2"},
      {"number null", R"({"ior": null})", "invalid type: null, expected f32"},
      {"material key unknown", R"({"shine": 1})", "unknown field `shine`, expected one of " + kMaterialKeyList},
      {"first error in key order", R"({"roughness": "x", "metallic": "y"})",
       "invalid type: string \"y\", expected f32"},
  };
  for (const auto& c : cases) {
    // Names the row in the failure output. The ASSERT checks below leave the whole test, so the
    // rows after one that fails there are not run.
    SCOPED_TRACE(c.name);
    const auto read = mat::decode_material(material_json_test_parse(c.input));
    if (const auto* material = std::get_if<mat::Material>(&c.expected)) {
      // The message after << is evaluated only when the check fails, which is when there is an
      // error to read.
      ASSERT_TRUE(read.has_value()) << read.error().message;
      EXPECT_EQ(*read, *material);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message, std::get<std::string>(c.expected));
      // The input parsed as JSON, so the refusal concerns its content and not its syntax.
      EXPECT_EQ(read.error().kind, vesk_json::JsonErrorKind::data);
      EXPECT_FALSE(read.error().position.has_value());  // the whole material object, no deeper place
    }
  }
}

// Nested records may be arrays, and an empty array would complete to a default Material because
// each of its fields is defaulted; the material itself has to be refused all the same. Only the
// two ends of the message are checked, since its middle names what was found.
TEST(MaterialJsonRead, AValueThatIsNotAnObjectIsRefusedAsAMap) {
  for (const std::string_view input : {"[]", "null", "\"stone\"", "[{}]"}) {
    const auto read = mat::decode_material(material_json_test_parse(input));
    ASSERT_FALSE(read.has_value()) << input;
    EXPECT_TRUE(read.error().message.starts_with("invalid type: ")) << read.error().message;
    EXPECT_TRUE(read.error().message.ends_with(", expected a map")) << read.error().message;
  }
}

// A material with every extension present and every field off its default.
mat::Material material_with_every_extension() {
  // Everything but the transform follows from the index: 3 gives lease {3, 10}, tex_coord 1 and
  // Linear, 4 gives lease {4, 11}, tex_coord 0 and Nearest. Each index is used once below, so two
  // textures read into each other's fields would not compare equal.
  const auto texture = [](std::uint32_t index) {
    return mat::MaterialTexture{AssetLease{index, index + 7}, index % 2, mat::UvTransform{{0.25f, -0.5f}, 0.75f, {2.0f, 3.0f}},
                              index % 3 == 0 ? mat::TextureSampling::Linear : mat::TextureSampling::Nearest};
  };
  mat::Material x;
  x.base_color = {0.9f, 0.8f, 0.7f, 0.6f};
  x.base_color_texture = texture(1);
  x.metallic = 0.4f;
  x.roughness = 0.33f;
  x.metallic_roughness_texture = texture(2);
  x.normal_texture = texture(3);
  x.normal_scale = 0.7f;
  x.occlusion_texture = texture(4);
  x.occlusion_strength = 0.2f;
  x.emissive = {0.1f, 0.2f, 0.3f, 1.0f};
  x.emissive_strength = 3.5f;
  x.emissive_texture = texture(5);
  // A material holds one alpha mode and one preset, so Mask, water, fire and energy have
  // round-trip cases of their own.
  x.alpha_mode = mat::alpha_mode::Blend{};
  x.double_sided = true;
  x.unlit = true;
  x.ior = 1.33f;
  x.specular = mat::Specular{0.6f, {0.5f, 0.4f, 0.3f, 1.0f}, texture(6), texture(7)};
  // Filled by position, in the order of the struct's members. The floats differ (factor 0.5,
  // roughness 0.2, normal_scale 0.6), so swapped keys would show in the comparison.
  x.clearcoat = mat::Clearcoat{0.5f, 0.2f, texture(8), texture(9), texture(10), 0.6f};
  x.sheen = mat::Sheen{{0.2f, 0.3f, 0.4f, 1.0f}, 0.1f, texture(11), texture(12)};
  x.transmission = mat::Transmission{0.3f, texture(13)};
  x.volume = mat::Volume{0.02f, 2.5f, {0.9f, 0.5f, 0.1f, 1.0f}, texture(14)};
  // Also by position: 0.2 is rim_width, 0.5 is matcap_strength and the final true is
  // authored_color. A member inserted in the middle of Toon would shift these values. The
  // threshold and highlight carry textures too, so the form is nested from toon through them down
  // to a lease.
  x.toon = mat::Toon{texture(15), {0.4f, 0.4f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.9f, 1.0f}, 0.2f, texture(16), 0.5f,
                   mat::ToonThreshold{0.4f, texture(17)}, mat::ToonHighlight{0.8f, 0.9f, 16.0f, 0.2f, texture(18)}, true};
  x.outline = mat::Outline{{0.1f, 0.1f, 0.1f, 0.5f}, 3.0f};
  x.lightmap = mat::Lightmap{texture(19), 0.8f};
  mat::Weathering weathering{0.2f, 0.3f, 0.4f, {0.1f, 0.1f, 0.1f, 1.0f}, {0.8f, 0.8f, 0.7f, 1.0f}, {0.1f, 0.4f, 0.1f, 1.0f}};
  x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Weathering{weathering}, 12.5f, 2.0f, {-0.1f, 0.2f}};
  return x;
}

// Writes the component, renders it as text, reads the text back as the component.
std::optional<MaterialIr> material_through_text(const MaterialIr& component) {
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  // The tree already holds each float widened to 64 bits, so the text carries those digits and
  // reading narrows them back to the same float.
  writer.value(material_to_json(component));
  JsonValue tree = material_json_test_parse(writer.text());
  // take removes the id as well as returning it. Left in the tree it would be refused as an
  // unknown field.
  auto id = tree.take("id");
  EXPECT_TRUE(id && id->is_string());
  // An EXPECT with its own return, because gtest's ASSERT macros return no value and do not
  // compile in a function that has to return one. The caller stops on the nullopt.
  if (!id || !id->is_string()) return std::nullopt;
  auto material = mat::decode_material(tree);
  EXPECT_TRUE(material.has_value()) << material.error().message;
  if (!material) return std::nullopt;
  return MaterialIr{*id->as_string(), *material};
}

TEST(MaterialJsonRoundTrip, WritingThenReadingGivesTheSameComponent) {
  // Fire and energy both carry this record, so only the key naming the kind tells them apart.
  // Confusing the two would leave the parameters equal but the variant's alternative different.
  const mat::FlowEmission flame{{0.9f, 0.3f, 0.05f, 1.0f}, 5.0f, 0.6f};
  const std::vector<std::pair<std::string_view, mat::Material>> cases = {
      {"default", mat::Material{}},
      {"every extension", material_with_every_extension()},
      {"water", material_with([](mat::Material& x) {
         // After the two colours come depth 5, tint_distance 1.5, normal_strength 0.4 and
         // foam_width 0.1, then time 1, scale 8 and the flow. None of them is at its default, so a
         // dropped key would show.
         x.procedural = mat::ProceduralMaterial{
             mat::procedural_preset::Water{{{0.2f, 0.6f, 0.6f, 1.0f}, {0.0f, 0.1f, 0.2f, 1.0f}, 5.0f, 1.5f, 0.4f, 0.1f}},
             1.0f, 8.0f, {0.01f, 0.02f}};
       })},
      {"fire", material_with([&](mat::Material& x) { x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Fire{flame}}; })},
      {"energy", material_with([&](mat::Material& x) { x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Energy{flame}}; })},
      {"weathering", material_with([](mat::Material& x) {
         x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Weathering{mat::Weathering{}}};
       })},
      {"mask", material_with([](mat::Material& x) { x.alpha_mode = mat::alpha_mode::Mask{0.25f}; })},
      {"volume with distance", material_with([](mat::Material& x) {
         x.transmission = mat::Transmission{};
         // The distance 4 is written as a number; the next case has none, which is written as null
         // and read back as none. The reader itself does not ask for a transmission beside a
         // volume, as the read table shows.
         x.volume = mat::Volume{0.5f, 4.0f, {0.5f, 0.5f, 1.0f, 1.0f}, std::nullopt};
       })},
      {"volume without distance", material_with([](mat::Material& x) {
         x.transmission = mat::Transmission{};
         x.volume = mat::Volume{0.5f, std::nullopt, {0.5f, 0.5f, 1.0f, 1.0f}, std::nullopt};
       })},
  };
  for (const auto& [name, material] : cases) {
    SCOPED_TRACE(name);
    const MaterialIr component{std::string("m-") + std::string(name), material};
    const auto back = material_through_text(component);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, component);
    // The tree itself reads back too, without the text in between.
    JsonValue tree = material_to_json(component);
    // The id goes for the same reason as in material_through_text. If this comparison holds while
    // the one above fails, the difference arose in the text step.
    tree.erase("id");
    const auto direct = mat::decode_material(tree);
    ASSERT_TRUE(direct.has_value()) << direct.error().message;
    EXPECT_EQ(*direct, material);
  }
}

// Infinity is not finite, so it is written as null, and null reads as no distance. The component
// therefore cannot come back equal, and only the distance is checked.
TEST(MaterialJsonRoundTrip, AnInfiniteDistanceComesBackAsNoDistanceAndFloatsKeepTheirBits) {
  const MaterialIr infinite{"glass", material_with([](mat::Material& x) {
                              x.transmission = mat::Transmission{};
                              mat::Volume volume;
                              volume.thickness = 0.5f;
                              volume.attenuation_distance = std::numeric_limits<float>::infinity();
                              x.volume = volume;
                            })};
  const auto back = material_through_text(infinite);
  ASSERT_TRUE(back.has_value());
  ASSERT_TRUE(back->material.volume.has_value());
  EXPECT_FALSE(back->material.volume->attenuation_distance.has_value());

  const auto defaults = material_through_text(MaterialIr{"stone", mat::Material{}});
  ASSERT_TRUE(defaults.has_value());
  // 0.85f is written as 0.8500000238418579, its 64-bit widening, which narrows back to the same 32
  // bits.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(defaults->material.roughness), std::bit_cast<std::uint32_t>(0.85f));
}

TEST(MaterialJsonWrite, TheDefaultMaterialWritesEveryKeySortedWithOptionalsNull) {
  const JsonValue written = material_to_json(MaterialIr{"stone", mat::Material{}});
  ASSERT_TRUE(written.is_object());
  EXPECT_EQ(written.size(), 25u);  // the 24 material keys besides "procedural", and "id"
  // An absent procedural is left out altogether, while the absent optionals listed below are
  // written as null. The reader takes both forms as none.
  EXPECT_FALSE(written.contains("procedural"));
  for (const std::string_view key : {"base_color_texture", "metallic_roughness_texture", "normal_texture",
                                     "occlusion_texture", "emissive_texture", "specular", "clearcoat", "sheen",
                                     "transmission", "volume", "toon", "outline", "lightmap"}) {
    // Checked with ASSERT because the next line dereferences what find returns.
    ASSERT_TRUE(written.contains(key)) << key;
    EXPECT_TRUE(written.find(key)->is_null()) << key;
  }
  // This is 0.85f after widening. The literal 0.85 is a different double and would not compare
  // equal.
  EXPECT_EQ(*written.find("roughness"), JsonValue(0.8500000238418579));
  EXPECT_EQ(*written.find("id"), JsonValue("stone"));
  EXPECT_EQ(*written.find("alpha_mode"), JsonValue("Opaque"));

  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(written);
  const std::string& text = writer.text();
  // The keys are in ascending order, with alpha_mode first and volume last. The id gets no special
  // place: it falls between emissive_texture and ior.
  EXPECT_TRUE(text.starts_with(R"({"alpha_mode":"Opaque",)")) << text;
  EXPECT_TRUE(text.ends_with(R"("volume":null})")) << text;
  EXPECT_NE(text.find(R"("roughness":0.8500000238418579)"), std::string::npos) << text;
  const auto emissive_texture = text.find(R"("emissive_texture":)");
  const auto id = text.find(R"("id":)");
  const auto ior = text.find(R"("ior":)");
  ASSERT_NE(id, std::string::npos);
  EXPECT_LT(emissive_texture, id);
  EXPECT_LT(id, ior);
}

// Puts a non-finite value into a plain field, a colour channel, the mask's cutoff and one half of
// the flow pair. Only that number turns into null; its neighbours keep their values.
TEST(MaterialJsonWrite, NonFiniteFloatsBecomeNullEvenInPairsAndColours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  mat::Material x;
  x.metallic = nan;
  x.base_color = {1.0f, -inf, 0.5f, 1.0f};
  x.alpha_mode = mat::alpha_mode::Mask{nan};
  x.procedural = mat::ProceduralMaterial{mat::procedural_preset::Fire{}, 0.0f, 4.0f, {inf, 0.5f}};
  const JsonValue written = material_to_json(MaterialIr{"odd", x});
  EXPECT_TRUE(written.find("metallic")->is_null());
  EXPECT_EQ(*written.find("base_color"),
            material_json_test_parse(R"({"r": 1.0, "g": null, "b": 0.5, "a": 1.0})"));
  EXPECT_EQ(*written.find("alpha_mode"), material_json_test_parse(R"({"Mask": {"cutoff": null}})"));
  EXPECT_EQ(*written.find("procedural")->find("flow"), material_json_test_parse("[null, 0.5]"));
  // The reader refuses the null where a number is required.
  JsonValue fields = written;
  fields.erase("id");
  // The null metallic would be enough for this, just as a null ior is refused in the read table.
  // Null is accepted only where the field is optional, as with the volume's distance.
  EXPECT_FALSE(mat::decode_material(fields).has_value());
}

// An absent key reads as Nearest, so leaving it out loses nothing. The transform is written even
// when it holds its defaults, and tex_coord has to be written as an integer, since the reader
// refuses 1.0 for it.
TEST(MaterialJsonWrite, ATextureWritesSamplingOnlyWhenLinear) {
  const auto texture_json = [](mat::TextureSampling sampling) {
    return mat::to_json(mat::MaterialTexture{AssetLease{4, 2}, 1, mat::UvTransform{}, sampling});
  };
  EXPECT_EQ(texture_json(mat::TextureSampling::Linear),
            material_json_test_parse(R"({"texture": {"index": 4, "generation": 2}, "tex_coord": 1,
              "transform": {"offset": [0.0, 0.0], "rotation": 0.0, "scale": [1.0, 1.0]}, "sampling": "Linear"})"));
  EXPECT_EQ(texture_json(mat::TextureSampling::Nearest),
            material_json_test_parse(R"({"texture": {"index": 4, "generation": 2}, "tex_coord": 1,
              "transform": {"offset": [0.0, 0.0], "rotation": 0.0, "scale": [1.0, 1.0]}})"));
}

// A Material keeps the values but not the form they were written in, so an accepted input can
// differ from what is written back: the colour array comes out as an object with r, g, b and a,
// and {"Blend": null} as the plain name.
TEST(MaterialJsonWrite, ReadingThenWritingNormalisesArrayAndOneKeyForms) {
  const auto read =
      mat::decode_material(material_json_test_parse(R"({"base_color": [1, 0, 0, 1], "alpha_mode": {"Blend": null}})"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const JsonValue written = material_to_json(MaterialIr{"red", *read});
  EXPECT_EQ(*written.find("base_color"), material_json_test_parse(R"({"r": 1.0, "g": 0.0, "b": 0.0, "a": 1.0})"));
  EXPECT_EQ(*written.find("alpha_mode"), JsonValue("Blend"));
  EXPECT_FALSE(written.contains("procedural"));
}

}  // namespace
