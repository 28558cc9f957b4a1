#pragma once
// The imported model as a packed body: the glTF importer's cache payload and the model part of a
// packed model file. Fields go in declaration order; textures are written inline with the packed
// texture record. The reader accepts any indices and per-vertex lengths: only a model read from a
// packed model file is checked, by that file's decoder.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/packed/packed_reader.h"
#include "framework/assets/packed/packed_writer.h"

namespace vesk_assets::gltf::model {

void write_gltf_asset(vesk_assets::packed::PackedWriter& writer, const GltfAsset& asset);
// On a failure everything read so far is released.
vesk_assets::packed::Decoded<GltfAsset> read_gltf_asset(vesk_assets::packed::PackedReader& reader);

// The model alone, appended to `buffer`.
void write_gltf_body(const GltfAsset& asset, std::vector<std::uint8_t>& buffer);
vesk_assets::packed::Decoded<GltfAsset> read_gltf_body(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::gltf::model
