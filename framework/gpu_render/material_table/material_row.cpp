/*
 * Flattens a material into the fixed row of float words that the shaders read, and later patches
 * the flags that depend on more than the material itself. build_material_row writes the factors
 * first, then the map slots while it gathers their presence mask, then the toon controls, and
 * hands over to the procedural packer last. A row starts out zeroed, so a part that is skipped
 * reads as zero. Whether a slot is present is told by the mask alone, because 0 is also a handle a
 * present slot can hold; refresh_slot_linear_bits relies on that.
 */
#include "framework/gpu_render/material_table/material_row.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>

#include "framework/base/overloaded.h"

namespace vesk_render {

namespace {

using material::MaterialTexture;

// Row texels are written as four floats at once; texel (t) covers words 4t .. 4t + 3.
void put_texel(MaterialRow& row, std::uint32_t texel, float x, float y, float z, float w) {
  row.set(texel, 0, x);
  row.set(texel, 1, y);
  row.set(texel, 2, z);
  row.set(texel, 3, w);
}

// The 19 slots in row order; the toon threshold and highlight maps come after the lightmap.
std::array<const std::optional<MaterialTexture>*, kMaterialSlots> row_slots(const material::Material& m) {
  // A null entry means that the optional part owning the map is absent, while an entry pointing at
  // an empty optional means the part is there without that map. The pointers lead into m, so the
  // array must not outlive it. Entry 16 stays null because build_material_row takes the lightmap
  // from m directly.
  std::array<const std::optional<MaterialTexture>*, kMaterialSlots> slots{};
  slots[0] = &m.base_color_texture;
  slots[1] = &m.metallic_roughness_texture;
  slots[2] = &m.normal_texture;
  slots[3] = &m.occlusion_texture;
  slots[4] = &m.emissive_texture;
  if (m.specular) {
    slots[5] = &m.specular->texture;
    slots[6] = &m.specular->color_texture;
  }
  if (m.clearcoat) {
    slots[7] = &m.clearcoat->texture;
    slots[8] = &m.clearcoat->roughness_texture;
    slots[9] = &m.clearcoat->normal_texture;
  }
  if (m.sheen) {
    slots[10] = &m.sheen->color_texture;
    slots[11] = &m.sheen->roughness_texture;
  }
  if (m.transmission) slots[12] = &m.transmission->texture;
  if (m.volume) slots[13] = &m.volume->thickness_texture;
  if (m.toon) {
    slots[14] = &m.toon->ramp;
    slots[15] = &m.toon->matcap;
    if (m.toon->threshold) slots[17] = &m.toon->threshold->texture;
    if (m.toon->highlight) slots[18] = &m.toon->highlight->texture;
  }
  return slots;
}

void put_slot(MaterialRow& row, std::uint32_t slot, const MaterialTexture& texture, const TextureHandleMap& textures) {
  // The two texels hold the upper two rows of a scale, rotation and offset matrix, with the handle
  // and the UV set in the w components. Rotation 0, scale (2, 3) and offset (0.5, 0.25) give 2, 0,
  // 0.5 and 0, 3, 0.25.
  const float c = std::cos(texture.transform.rotation);
  const float s = std::sin(texture.transform.rotation);
  const float sx = texture.transform.scale[0];
  const float sy = texture.transform.scale[1];
  const auto handle = textures.find(texture.texture);
  // The caller sets the slot's mask bit even when the lookup fails, so a set bit says that the
  // material names a texture, not that the texture has a handle.
  const std::uint32_t id = handle == textures.end() ? 0 : handle->second;
  put_texel(row, slot_texel(slot), c * sx, s * sy, texture.transform.offset[0], static_cast<float>(id));
  put_texel(row, slot_texel(slot) + 1, -s * sx, c * sy, texture.transform.offset[1],
            static_cast<float>(texture.tex_coord));
}

}  // namespace

float MaterialRow::get(std::uint32_t texel, std::uint32_t component) const {
  return std::bit_cast<float>(words[texel * 4 + component]);
}

void MaterialRow::set(std::uint32_t texel, std::uint32_t component, float value) {
  words[texel * 4 + component] = std::bit_cast<std::uint32_t>(value);
}

std::uint32_t MaterialRow::get_u32(std::uint32_t texel, std::uint32_t component) const {
  const float value = get(texel, component);
  // Written as a negation so that NaN, which fails every ordered comparison, also ends here.
  if (!(value > 0.0f)) return 0;
  // The bound is 2 to the 32nd. Casting a float that large to 32 bits is undefined, so it is
  // tested first; below it the cast drops the fraction, and 2.9 gives 2.
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// The span is a view into words, so it is valid only while the row lives and stays in place.
std::span<const std::byte, kMaterialRowBytes> MaterialRow::bytes() const {
  return std::span<const std::byte, kMaterialRowBytes>(reinterpret_cast<const std::byte*>(words.data()),
                                                       kMaterialRowBytes);
}

MaterialRow build_material_row(const material::Material& m, const TextureHandleMap& textures) {
  MaterialRow row;
  put_texel(row, 0, m.base_color.r, m.base_color.g, m.base_color.b, m.base_color.a);
  // Only the Mask mode carries a cutoff; the other alpha modes write 0.
  const float cutoff = std::holds_alternative<material::alpha_mode::Mask>(m.alpha_mode)
                           ? std::get<material::alpha_mode::Mask>(m.alpha_mode).cutoff
                           : 0.0f;
  // The strength is multiplied in because the row has no component for it: emissive 0.5 at
  // strength 4 is stored as 2.
  put_texel(row, 1, m.emissive.r * m.emissive_strength, m.emissive.g * m.emissive_strength,
            m.emissive.b * m.emissive_strength, cutoff);
  put_texel(row, 2, m.metallic, m.roughness, m.normal_scale, m.occlusion_strength);
  put_texel(row, 3, m.ior, m.specular ? m.specular->factor : 1.0f, m.transmission ? m.transmission->factor : 0.0f,
            m.volume ? m.volume->thickness : 0.0f);
  const vesk_math::LinearRgba specular_colour = m.specular ? m.specular->color : vesk_math::LinearRgba{1, 1, 1, 1};
  put_texel(row, 4, specular_colour.r, specular_colour.g, specular_colour.b, m.clearcoat ? m.clearcoat->factor : 0.0f);
  put_texel(row, 5, m.clearcoat ? m.clearcoat->roughness : 0.03f, m.clearcoat ? m.clearcoat->normal_scale : 1.0f,
            m.sheen ? m.sheen->roughness : 0.5f,
            m.volume && m.volume->attenuation_distance ? *m.volume->attenuation_distance : 0.0f);
  const vesk_math::LinearRgba sheen_colour = m.sheen ? m.sheen->color : vesk_math::LinearRgba{0, 0, 0, 0};
  // The w written here is a placeholder that the slot mask replaces once the slots have been
  // walked.
  put_texel(row, 6, sheen_colour.r, sheen_colour.g, sheen_colour.b, 0.0f);
  const vesk_math::LinearRgba attenuation = m.volume ? m.volume->attenuation_color : vesk_math::LinearRgba{1, 1, 1, 1};
  put_texel(row, 7, attenuation.r, attenuation.g, attenuation.b, m.lightmap ? m.lightmap->intensity : 0.0f);
  if (m.toon) {
    const material::Toon& toon = *m.toon;
    put_texel(row, 8, toon.shadow_tint.r, toon.shadow_tint.g, toon.shadow_tint.b, toon.rim_width);
    put_texel(row, 9, toon.rim_color.r, toon.rim_color.g, toon.rim_color.b, toon.matcap_strength);
  }
  if (m.outline) put_texel(row, 10, m.outline->color.r, m.outline->color.g, m.outline->color.b, m.outline->width);

  std::uint32_t mask = 0;
  const auto slots = row_slots(m);
  for (std::uint32_t k = 0; k < kMaterialSlots; ++k) {
    const MaterialTexture* texture = nullptr;
    // The lightmap's texture is a plain member rather than an optional, so it does not fit the
    // pointer array and is present whenever the lightmap is.
    if (k == 16) {
      if (m.lightmap) texture = &m.lightmap->texture;
    } else if (slots[k] != nullptr && slots[k]->has_value()) {
      texture = &**slots[k];
    }
    if (texture == nullptr) continue;
    put_slot(row, k, *texture, textures);
    // A material with only a base colour map and a normal map sets bits 0 and 2, and the mask is
    // stored as 5.0.
    mask |= 1u << k;
  }

  if (m.toon) {
    const material::Toon& toon = *m.toon;
    const auto& highlight = toon.highlight;
    // The second component tells a threshold of 0 apart from no threshold. The highlight and
    // threshold defaults apply only to a toon material; without toon both texels stay zero.
    put_texel(row, kToonTexel, toon.threshold ? toon.threshold->value : 0.0f, toon.threshold ? 1.0f : 0.0f,
              highlight ? highlight->strength : 0.0f, highlight ? highlight->threshold : 0.98f);
    put_texel(row, kToonTexel + 1, highlight ? highlight->exponent : 1.0f, highlight ? highlight->mask_cutoff : 0.1f,
              toon.authored_color ? 1.0f : 0.0f, 0.0f);
  }
  // This must follow the write of texel 6 above, which would clear it. With 19 slots the mask is
  // at most 524287, which a float holds exactly.
  row.set(kSlotMaskTexel, 3, static_cast<float>(mask));
  if (m.procedural) write_procedural_texels(row, *m.procedural);
  return row;
}

std::array<std::array<float, 4>, kProceduralTexels> pack_procedural_texels(
    const material::ProceduralMaterial& procedural) {
  // Starts zeroed because no preset fills all six texels: water leaves texel 4 unused, weathering
  // leaves 5, and fire and energy leave both.
  std::array<std::array<float, 4>, kProceduralTexels> texels{};
  // The kind comes first and starts at 1, so the zero in a row without a procedural part cannot be
  // mistaken for a preset.
  const auto head = [&](float kind) {
    texels[0] = {kind, procedural.time, procedural.scale, 0.0f};
    texels[1] = {procedural.flow[0], procedural.flow[1], 0.0f, 0.0f};
  };
  const auto emission = [&](float kind, const material::FlowEmission& e) {
    head(kind);
    texels[2] = {e.color.r, e.color.g, e.color.b, e.intensity};
    texels[3] = {0.0f, 0.0f, 0.0f, e.flicker};
  };
  // The visit must accept every alternative of the preset, so a new preset without a handler here
  // does not compile. A new handler needs a kind number of its own.
  std::visit(vesk::Overloaded{
                 [&](const material::procedural_preset::Water& water) {
                   const material::StylisedWater& w = water.parameters;
                   head(1.0f);
                   texels[2] = {w.shallow_color.r, w.shallow_color.g, w.shallow_color.b, w.depth};
                   texels[3] = {w.deep_color.r, w.deep_color.g, w.deep_color.b, w.tint_distance};
                   texels[5] = {w.normal_strength, w.foam_width, 0.0f, 0.0f};
                 },
                 [&](const material::procedural_preset::Fire& fire) { emission(2.0f, fire.parameters); },
                 [&](const material::procedural_preset::Energy& energy) { emission(3.0f, energy.parameters); },
                 [&](const material::procedural_preset::Weathering& weathering) {
                   const material::Weathering& w = weathering.parameters;
                   head(4.0f);
                   texels[2] = {w.dirt_color.r, w.dirt_color.g, w.dirt_color.b, w.dirt};
                   texels[3] = {w.wear_color.r, w.wear_color.g, w.wear_color.b, w.wear};
                   texels[4] = {w.moss_color.r, w.moss_color.g, w.moss_color.b, w.moss};
                 },
             },
             procedural.preset);
  return texels;
}

void write_procedural_texels(MaterialRow& row, const material::ProceduralMaterial& procedural) {
  for (std::uint32_t t = 0; t < kProceduralTexels; ++t) put_texel(row, kProceduralTexel + t, 0, 0, 0, 0);
  const auto texels = pack_procedural_texels(procedural);
  // All six texels are overwritten, including the unused zero ones, so nothing of an earlier
  // preset survives in a row that is written again.
  for (std::uint32_t t = 0; t < kProceduralTexels; ++t) {
    const auto& v = texels[t];
    put_texel(row, kProceduralTexel + t, v[0], v[1], v[2], v[3]);
  }
}

bool refresh_slot_linear_bits(MaterialRow& row, const LinearHandleSet& linear) {
  const std::uint32_t mask = row.get_u32(kSlotMaskTexel, 3);
  bool changed = false;
  for (std::uint32_t k = 0; k < kMaterialSlots; ++k) {
    const std::uint32_t flags_texel = slot_texel(k) + 1;
    const std::uint32_t old_flags = row.get_u32(flags_texel, 3);
    // The flags are rebuilt from the UV bit alone, so a linear bit from an earlier pass goes away
    // when its handle has left the set: 3 becomes 1.
    std::uint32_t flags = old_flags & kSlotFlagSecondUv;
    // The mask test comes first because an absent slot reads as handle 0 and would otherwise pick
    // up the flag whenever 0 is in the set.
    if ((mask & (1u << k)) != 0 && linear.contains(row.get_u32(slot_texel(k), 3))) flags |= kSlotFlagLinear;
    // Skipping equal flags keeps the return value exact, which lets set_handle_linear upload only
    // the rows that differ.
    if (flags == old_flags) continue;
    row.set(flags_texel, 3, static_cast<float>(flags));
    changed = true;
  }
  return changed;
}

}  // namespace vesk_render
