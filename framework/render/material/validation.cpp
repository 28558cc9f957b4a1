/*
 * Checks a material's numbers against closed ranges, or forces them into those ranges, through one
 * set of template walks. Each walk hands a path, a value and a range to a visitor: FirstOutOfRange
 * records the first value that fails, MaterialIntoRange rewrites the value where it stands. A
 * range edited in a walk therefore changes both operations together. The order of the checks
 * decides which failure is reported, so moving a line can change the answer for a material with
 * two bad values.
 */
#include "framework/render/material/validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "framework/render/material/clamp_rgb.h"
#include "framework/render/material/texture_slots.h"

namespace vesk_render::material {
namespace {

// min must not exceed max: no value could pass such a range, and std::clamp is undefined for it.
struct ValueRange {
  float min;
  float max;
};

// The widest ranges end at a finite number, so an infinity clamped to it passes the finite check
// afterwards.
constexpr float kLargestF32 = std::numeric_limits<float>::max();
constexpr ValueRange kUnit{0.0f, 1.0f};
constexpr ValueRange kNonNegative{0.0f, kLargestF32};
// From the smallest normal float: a subnormal distance would overflow what divides by it.
constexpr ValueRange kPositive{std::numeric_limits<float>::min(), kLargestF32};
constexpr ValueRange kFinite{-kLargestF32, kLargestF32};
constexpr ValueRange symmetric(float bound) { return {-bound, bound}; }

// Runs checks in the order they are given and keeps the first that failed; later checks then do
// nothing.
class FirstOutOfRange {
 public:
  void value(std::string_view path, float v, ValueRange range) {
    if (failure_) return;
    // Both ends are included: with kUnit, 0 and 1 pass, while 1.5 is kept as the failure together
    // with the range 0 to 1.
    if (std::isfinite(v) && v >= range.min && v <= range.max) return;
    failure_ = material_error::OutOfRange{path, v, range.min, range.max};
  }
  // Red, green and blue; a colour's alpha is checked only where all four channels are named.
  void rgb(std::string_view path, const vesk_math::LinearRgba& c, ValueRange range) {
    value(path, c.r, range);
    value(path, c.g, range);
    value(path, c.b, range);
  }
  // All four channels share one path, red tested first and alpha last: a colour with g = 2 and a =
  // -1 is reported with the value 2.
  void rgba(std::string_view path, const vesk_math::LinearRgba& c, ValueRange range) {
    rgb(path, c, range);
    value(path, c.a, range);
  }
  const std::optional<material_error::OutOfRange>& failure() const { return failure_; }

 private:
  std::optional<material_error::OutOfRange> failure_;
};

// Brings every value it is shown into its range in place: a NaN to the range's lower bound, an
// infinity to the nearer bound.
class MaterialIntoRange {
 public:
  void value(std::string_view, float& v, ValueRange range) {
    // NaN is tested first because its comparisons are all false, so std::clamp would hand it back
    // unchanged. With the ior range of 1 to 5, NaN becomes 1 and positive infinity 5.
    v = std::isnan(v) ? range.min : std::clamp(v, range.min, range.max);
  }
  // Every colour range starts at 0.
  void rgb(std::string_view, vesk_math::LinearRgba& c, ValueRange range) { clamp_rgb(c, range.max); }
  // rgb() passes on only range.max, so a colour range with a lower end other than 0 would not be
  // followed there; alpha goes through value() and uses both ends.
  void rgba(std::string_view path, vesk_math::LinearRgba& c, ValueRange range) {
    rgb(path, c, range);
    value(path, c.a, range);
  }
};

// The walks below take a Material or a const one: validation checks through them, clamping
// rewrites through the same ranges.
template <class Check, class Procedural>
void check_procedural(Check& check, Procedural& procedural) {
  // These four checks apply whatever the preset is; a preset that matches no branch below gets no
  // others.
  check.value("procedural.time", procedural.time, symmetric(1000000.0f));
  check.value("procedural.scale", procedural.scale, {0.001f, 1024.0f});
  check.value("procedural.flow", procedural.flow[0], symmetric(100.0f));
  check.value("procedural.flow", procedural.flow[1], symmetric(100.0f));
  // One preset group only: the one of the preset the surface has.
  if (auto* water = std::get_if<procedural_preset::Water>(&procedural.preset)) {
    // A reference, so that clamping writes into the preset itself and not into a copy.
    auto& w = water->parameters;
    check.rgba("water.shallow_color", w.shallow_color, kUnit);
    check.rgba("water.deep_color", w.deep_color, kUnit);
    check.value("water.depth", w.depth, {0.0f, 10000.0f});
    check.value("water.tint_distance", w.tint_distance, {0.001f, 10000.0f});
    check.value("water.normal_strength", w.normal_strength, {0.0f, 2.0f});
    check.value("water.foam_width", w.foam_width, {0.001f, 100.0f});
    return;
  }
  // Fire and Energy share one parameter type, so one pointer serves both. decltype does not
  // evaluate its operand, so nothing is dereferenced here; it only yields the pointer type, const
  // when the surface is const.
  decltype(&std::get_if<procedural_preset::Fire>(&procedural.preset)->parameters) emission = nullptr;
  if (auto* fire = std::get_if<procedural_preset::Fire>(&procedural.preset)) emission = &fire->parameters;
  if (auto* energy = std::get_if<procedural_preset::Energy>(&procedural.preset)) emission = &energy->parameters;
  if (emission != nullptr) {
    check.rgba("emission.color", emission->color, kUnit);
    check.value("emission.intensity", emission->intensity, {0.0f, 1000.0f});
    check.value("emission.flicker", emission->flicker, kUnit);
    return;
  }
  if (auto* weathering = std::get_if<procedural_preset::Weathering>(&procedural.preset)) {
    auto& w = weathering->parameters;
    check.rgba("weathering.dirt_color", w.dirt_color, kUnit);
    check.rgba("weathering.wear_color", w.wear_color, kUnit);
    check.rgba("weathering.moss_color", w.moss_color, kUnit);
    check.value("weathering.dirt", w.dirt, kUnit);
    check.value("weathering.wear", w.wear, kUnit);
    check.value("weathering.moss", w.moss, kUnit);
  }
}

// The base colour's channels have a path each, so a failure names the channel: a green of 1.5 is
// reported as base_color.g.
template <class Check, class M>
void check_surface(Check& check, M& m) {
  check.value("base_color.r", m.base_color.r, kUnit);
  check.value("base_color.g", m.base_color.g, kUnit);
  check.value("base_color.b", m.base_color.b, kUnit);
  check.value("base_color.a", m.base_color.a, kUnit);
  check.value("metallic", m.metallic, kUnit);
  check.value("roughness", m.roughness, kUnit);
  check.value("normal_scale", m.normal_scale, symmetric(16.0f));
  check.value("occlusion_strength", m.occlusion_strength, kUnit);
  // Emissive may exceed 1, up to the largest float, and its alpha is not looked at.
  check.rgb("emissive", m.emissive, kNonNegative);
  check.value("emissive_strength", m.emissive_strength, kNonNegative);
  // A cutoff kept from an earlier mask is not looked at once the mode is another.
  if (auto* mask = std::get_if<alpha_mode::Mask>(&m.alpha_mode)) {
    check.value("alpha_mode.cutoff", mask->cutoff, kUnit);
  }
  check.value("ior", m.ior, {1.0f, 5.0f});
  if (m.lightmap) check.value("lightmap.intensity", m.lightmap->intensity, kNonNegative);
}

// A lobe that is present is checked in full, even when its factor is 0. The transforms of its
// textures are left to check_texture_transforms.
template <class Check, class M>
void check_lobes(Check& check, M& m) {
  if (m.specular) {
    check.value("specular.factor", m.specular->factor, kUnit);
    check.rgb("specular.color", m.specular->color, kNonNegative);
  }
  if (m.clearcoat) {
    check.value("clearcoat.factor", m.clearcoat->factor, kUnit);
    check.value("clearcoat.roughness", m.clearcoat->roughness, kUnit);
    check.value("clearcoat.normal_scale", m.clearcoat->normal_scale, symmetric(16.0f));
  }
  if (m.sheen) {
    check.rgb("sheen.color", m.sheen->color, kUnit);
    check.value("sheen.roughness", m.sheen->roughness, kUnit);
  }
  if (m.transmission) check.value("transmission.factor", m.transmission->factor, kUnit);
}

// Validation comes here only once it has found a transmission; clamping comes here for any volume.
template <class Check, class V>
void check_volume(Check& check, V& volume) {
  check.value("volume.thickness", volume.thickness, kNonNegative);
  // An absent distance is valid and stays absent. A present 0 fails, and clamping raises it to the
  // smallest normal float.
  if (volume.attenuation_distance) {
    check.value("volume.attenuation_distance", *volume.attenuation_distance, kPositive);
  }
  check.rgb("volume.attenuation_color", volume.attenuation_color, kUnit);
}

// Toon and outline are independent of each other. Threshold and highlight are optional inside
// toon, so each is tested before it is read.
template <class Check, class M>
void check_stylised(Check& check, M& m) {
  if (m.toon) {
    auto& toon = *m.toon;
    check.rgb("toon.shadow_tint", toon.shadow_tint, kUnit);
    check.rgb("toon.rim_color", toon.rim_color, kNonNegative);
    check.value("toon.rim_width", toon.rim_width, kUnit);
    check.value("toon.matcap_strength", toon.matcap_strength, kUnit);
    if (toon.threshold) check.value("toon.threshold.value", toon.threshold->value, kUnit);
    if (toon.highlight) {
      check.value("toon.highlight.strength", toon.highlight->strength, kNonNegative);
      check.value("toon.highlight.threshold", toon.highlight->threshold, kUnit);
      check.value("toon.highlight.exponent", toon.highlight->exponent, kNonNegative);
      check.value("toon.highlight.mask_cutoff", toon.highlight->mask_cutoff, kUnit);
    }
  }
  if (m.outline) {
    check.rgb("outline.color", m.outline->color, kNonNegative);
    check.value("outline.width", m.outline->width, {0.0f, 64.0f});
  }
}

// Every slot reports under the same path, so a failure does not tell which slot it came from. The
// numbers need only be finite: a scale of 0 or -1 passes.
template <class Check, class M>
void check_texture_transforms(Check& check, M& m) {
  for_each_texture_slot(m, [&check](std::string_view, auto& texture) {
    auto& t = texture.transform;
    check.value("texture transform", t.offset[0], kFinite);
    check.value("texture transform", t.offset[1], kFinite);
    check.value("texture transform", t.scale[0], kFinite);
    check.value("texture transform", t.scale[1], kFinite);
    check.value("texture transform", t.rotation, kFinite);
  });
}

}  // namespace

std::expected<void, MaterialError> validate_material(const Material& material) {
  FirstOutOfRange check;
  if (material.procedural) check_procedural(check, *material.procedural);
  check_surface(check, material);
  check_lobes(check, material);
  // Returned before the volume is looked at, so a roughness of 2 is reported ahead of a volume
  // without transmission.
  if (check.failure()) return std::unexpected(MaterialError(*check.failure()));
  if (material.volume) {
    // Whether the volume may be there at all comes before its numbers.
    if (!material.transmission) return std::unexpected(MaterialError(material_error::VolumeWithoutTransmission{}));
    check_volume(check, *material.volume);
  }
  // A failure inside the volume needs no test of its own here: the visitor ignores whatever
  // follows its first failure.
  check_stylised(check, material);
  check_texture_transforms(check, material);
  if (check.failure()) return std::unexpected(MaterialError(*check.failure()));
  return {};
}

// The name is copied into a string only on failure; a success is passed on as it came.
std::expected<void, MaterialError> validate_material_named(const Material& material, std::string_view name) {
  auto checked = validate_material(material);
  if (checked) return checked;
  return std::unexpected(MaterialError(material_error::InMaterial(std::string(name), std::move(checked.error()))));
}

// There is no early exit, since each value is corrected on its own. A volume is clamped even
// without transmission, and validate_material still refuses that material afterwards.
void clamp_material_into_range(Material& material) {
  MaterialIntoRange into;
  if (material.procedural) check_procedural(into, *material.procedural);
  check_surface(into, material);
  check_lobes(into, material);
  if (material.volume) check_volume(into, *material.volume);
  check_stylised(into, material);
  check_texture_transforms(into, material);
}

}  // namespace vesk_render::material
