#pragma once
// A Texture as a packed body: the texture importer's cache payload, and the form each texture of
// an imported model takes inside the model's body. The reader does not validate what it reads; a
// texture read back is as valid as the one that was written.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/packed/packed_reader.h"
#include "framework/assets/packed/packed_writer.h"
#include "framework/assets/texture/texture.h"

namespace vesk_assets::packed {

void write_texture(PackedWriter& writer, const texture::Texture& texture);
Decoded<texture::Texture> read_texture(PackedReader& reader);

// The texture alone, appended to `buffer`.
void write_texture_body(const texture::Texture& texture, std::vector<std::uint8_t>& buffer);
Decoded<texture::Texture> read_texture_body(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::packed
