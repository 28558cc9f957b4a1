#pragma once
// A material's texture slot resolved against the document: the texture's image decoded (once per
// image and usage, numbered in order of first use), its sampler mapped and the slot's own texture
// transform read.
#include <expected>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "framework/assets/gltf/data_extensions.h"
#include "framework/assets/gltf/data_materials.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/material_import_state.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::gltf {

// Nothing, with a TextureWithoutSource warning, when the texture names no image: the slot stays
// empty and its sampler and transform go unread. `label` names the material in the error of a
// malformed texture transform.
std::expected<std::optional<model::GltfTextureRef>, GltfError> resolve_texture_ref(MaterialImportState& state,
                                                                                   const TextureInfo& reference,
                                                                                   texture::TextureUsage usage,
                                                                                   std::string_view label);
// A lightmap is a texture reference of its own shape.
std::expected<std::optional<model::GltfTextureRef>, GltfError> resolve_texture_ref(MaterialImportState& state,
                                                                                   const Lightmap& reference,
                                                                                   texture::TextureUsage usage,
                                                                                   std::string_view label);

// One slot of a material: where the resolved reference goes, the document's reference (none leaves
// the slot empty) and the usage it is decoded under.
struct TextureSlot {
  std::optional<model::GltfTextureRef>* target = nullptr;
  const std::optional<TextureInfo>* reference = nullptr;
  texture::TextureUsage usage = texture::TextureUsage::Color;
};

// The slots resolved in the order given, which is the order their images enter the texture list;
// the first failure ends the call.
std::expected<void, GltfError> resolve_texture_slots(MaterialImportState& state,
                                                     std::initializer_list<TextureSlot> slots, std::string_view label);

}  // namespace vesk_assets::gltf
