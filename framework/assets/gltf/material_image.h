#pragma once
// One document image decoded for one usage, from its buffer view, its data: URI or the neighbouring
// file it names.
#include <expected>

#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/material_import_state.h"
#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::gltf {

// `image` must be below the document's image count. A buffer view wins over a uri. With any
// capability set, a block-compressed result whose image is not a square of a power-of-two side
// (which the device may not sample, or mip, in that form) is decoded once more with every
// capability cleared; the second result is kept only when that decode succeeds.
std::expected<texture::Texture, GltfError> load_material_image(const MaterialImportState& state, Index image,
                                                               texture::TextureUsage usage);

}  // namespace vesk_assets::gltf
