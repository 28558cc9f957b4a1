/*
 * Reads the supported extensions out of one material's extension map and fills the matching
 * fields. The readers for clearcoat, transmission, specular, sheen and volume share one shape:
 * fetch the record, stop on an error, leave the material alone when it is absent, build the part
 * in a local, resolve its textures, then assign it. convert_material_extensions binds state, label
 * and map into one reader and runs the steps in sequence, so a failure keeps the later ones from
 * running. Fields set before a failure stay set, and convert_material drops the whole material.
 */
#include "framework/assets/gltf/material_extensions.h"

#include <optional>
#include <string>
#include <utility>

#include "framework/assets/gltf/data_extensions.h"
#include "framework/assets/gltf/texture_ref.h"

namespace vesk_assets::gltf {

namespace material_extensions_detail {

using texture::TextureUsage;
using OptionalRef = std::optional<model::GltfTextureRef>;

// The extension colours have three channels and the model stores four, so alpha is fixed at 1:
// {0.5, 0.2, 0.1} becomes {0.5, 0.2, 0.1, 1}.
model::Float4 with_alpha(const std::array<float, 3>& rgb) { return {rgb[0], rgb[1], rgb[2], 1.0f}; }

// One material's extension reading: the state, the label and the map, so each extension reads as
// one short step.
struct ExtensionReader {
  // All three members are borrowed, so a reader must not outlast the call that built it. Its const
  // methods can still change the state, because const does not reach through a reference member.
  MaterialImportState& state;
  std::string_view label;
  const ExtensionMap& extensions;

  // R picks the record type and name picks the key, so each call has to pair them correctly. There
  // are three outcomes: an error carrying the extension, the material's label and the reader's
  // text, an empty optional when the extension is absent, or the record.
  template <class R>
  std::expected<std::optional<R>, GltfError> read(std::string_view name) const {
    auto found = find_extension<R>(extensions, name);
    if (!found) {
      return std::unexpected(
          GltfError{errors::Extension{std::string(name), std::string(label), vesk_json::to_string(found.error())}});
    }
    return std::move(*found);
  }

  // Only index, texCoord and the reference's own extensions count: scale and strength of a
  // reference inside an extension have no field to land in.
  std::expected<void, GltfError> slots(std::initializer_list<TextureSlot> list) const {
    // The list holds addresses of fields in the caller's locals, which must stay in place until
    // this returns.
    return resolve_texture_slots(state, list, label);
  }
};

std::expected<void, GltfError> read_clearcoat(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Clearcoat>("KHR_materials_clearcoat");
  if (!read) return std::unexpected(std::move(read.error()));
  // Absence is a success that leaves material.clearcoat unset, which is not the same as a present
  // record with a factor of 0.
  if (!*read) return {};
  // Refers into read, so read must stay alive and unmoved until the slots are resolved.
  const Clearcoat& record = **read;
  model::GltfClearcoat clearcoat{.factor = record.clearcoat_factor,
                                 .texture = {},
                                 .roughness = record.clearcoat_roughness_factor,
                                 .roughness_texture = {},
                                 .normal_texture = {}};
  // The normal map has a usage of its own; the other two textures hold plain numbers and are read
  // as Data.
  auto done = reader.slots({{&clearcoat.texture, &record.clearcoat_texture, TextureUsage::Data},
                            {&clearcoat.roughness_texture, &record.clearcoat_roughness_texture, TextureUsage::Data},
                            {&clearcoat.normal_texture, &record.clearcoat_normal_texture, TextureUsage::Normal}});
  if (!done) return done;
  // Moved only now, because the slots above wrote through addresses inside the local. An early
  // return therefore never leaves a clearcoat with only some of its textures.
  material.clearcoat = std::move(clearcoat);
  return {};
}

std::expected<void, GltfError> read_transmission(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Transmission>("KHR_materials_transmission");
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  // The star unwraps the expected and the arrow the optional inside it; both were tested above, as
  // these accesses require.
  model::GltfTransmission transmission{.factor = (*read)->transmission_factor, .texture = {}};
  auto done = reader.slots({{&transmission.texture, &(*read)->transmission_texture, TextureUsage::Data}});
  if (!done) return done;
  material.transmission = std::move(transmission);
  return {};
}

std::expected<void, GltfError> read_specular(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Specular>("KHR_materials_specular");
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  const Specular& record = **read;
  model::GltfSpecular specular{.factor = record.specular_factor,
                               .texture = {},
                               .color = with_alpha(record.specular_color_factor),
                               .color_texture = {}};
  // The two usages must not be swapped: the first texture scales the factor with plain numbers,
  // the second tints and is a colour.
  auto done = reader.slots({{&specular.texture, &record.specular_texture, TextureUsage::Data},
                            {&specular.color_texture, &record.specular_color_texture, TextureUsage::Color}});
  if (!done) return done;
  material.specular = std::move(specular);
  return {};
}

std::expected<void, GltfError> read_sheen(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Sheen>("KHR_materials_sheen");
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  const Sheen& record = **read;
  // Colour leads here and in the slot list, whereas specular starts with its factor. Reordering
  // the slots would shift positions in the texture list.
  model::GltfSheen sheen{.color = with_alpha(record.sheen_color_factor),
                         .color_texture = {},
                         .roughness = record.sheen_roughness_factor,
                         .roughness_texture = {}};
  auto done = reader.slots({{&sheen.color_texture, &record.sheen_color_texture, TextureUsage::Color},
                            {&sheen.roughness_texture, &record.sheen_roughness_texture, TextureUsage::Data}});
  if (!done) return done;
  material.sheen = std::move(sheen);
  return {};
}

std::expected<void, GltfError> read_volume(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Volume>("KHR_materials_volume");
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  const Volume& record = **read;
  // Thickness alone has a texture; attenuation distance and colour are single values for the whole
  // material.
  model::GltfVolume volume{.thickness = record.thickness_factor,
                           .thickness_texture = {},
                           .attenuation_distance = record.attenuation_distance,
                           .attenuation_color = with_alpha(record.attenuation_color)};
  auto done = reader.slots({{&volume.thickness_texture, &record.thickness_texture, TextureUsage::Data}});
  if (!done) return done;
  material.volume = std::move(volume);
  return {};
}

// A lightmap without a texture says nothing, so one whose texture names no image is dropped (the
// resolution has warned about it).
std::expected<void, GltfError> read_lightmap(const ExtensionReader& reader, model::GltfMaterial& material) {
  auto read = reader.read<Lightmap>("MOZ_lightmap");
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  // The record itself is passed as the texture reference, not a member of it. The call bypasses
  // slots because the result has to be examined: an empty one is no error but means that no
  // lightmap is set.
  auto texture = resolve_texture_ref(reader.state, **read, TextureUsage::Color, reader.label);
  if (!texture) return std::unexpected(std::move(texture.error()));
  if (*texture)
    material.lightmap = model::GltfLightmap{.texture = std::move(**texture), .intensity = (*read)->intensity};
  return {};
}

}  // namespace material_extensions_detail

std::expected<void, GltfError> convert_material_extensions(MaterialImportState& state, std::string_view label,
                                                           const ExtensionMap& extensions,
                                                           model::GltfMaterial& material) {
  using namespace material_extensions_detail;
  const ExtensionReader reader{state, label, extensions};

  auto emissive_strength = reader.read<EmissiveStrength>("KHR_materials_emissive_strength");
  if (!emissive_strength) return std::unexpected(std::move(emissive_strength.error()));
  // An absent extension gives 1.0, a multiplier that changes nothing, so readers of the field need
  // no separate case.
  material.emissive_strength = *emissive_strength ? (*emissive_strength)->emissive_strength : 1.0f;

  // Its presence is the whole message; the value, whatever it is, is not read.
  material.unlit = extensions.contains("KHR_materials_unlit");

  // The error type is the same throughout, so a failed step's result is returned as it is.
  if (auto done = read_clearcoat(reader, material); !done) return done;
  if (auto done = read_transmission(reader, material); !done) return done;

  auto ior = reader.read<Ior>("KHR_materials_ior");
  if (!ior) return std::unexpected(std::move(ior.error()));
  // An absent extension and a written 1.5 end in the same value, so the field alone does not tell
  // them apart.
  material.ior = *ior ? (*ior)->ior : 1.5f;

  if (auto done = read_specular(reader, material); !done) return done;
  if (auto done = read_sheen(reader, material); !done) return done;
  if (auto done = read_volume(reader, material); !done) return done;
  return read_lightmap(reader, material);
}

}  // namespace vesk_assets::gltf
