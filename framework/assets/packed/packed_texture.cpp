/*
 * Writes a texture as format, dimension, three sizes and then the list of levels, and reads it
 * back in the same order. The encoding carries no field names, so writer and reader must change
 * together: a field moved in one of them makes the other misread all that follows. The body
 * functions wrap the same pair around a plain byte buffer.
 */
#include "framework/assets/packed/packed_texture.h"

#include <utility>

namespace vesk_assets::packed {
namespace {

// The wire indices are the positions in the enumerations; Astc, the last format, carries its
// block and channel after its index.
constexpr std::uint32_t kTextureFormatCount = static_cast<std::uint32_t>(texture::TextureFormat::Kind::Astc) + 1;
// Each count is the last enumerator plus one. An enumerator appended after the one named here
// would be written but refused on reading as Custom until the constant names it.
constexpr std::uint32_t kAstcBlockCount = static_cast<std::uint32_t>(texture::AstcBlock::B12x12) + 1;
constexpr std::uint32_t kAstcChannelCount = static_cast<std::uint32_t>(texture::AstcChannel::Hdr) + 1;
constexpr std::uint32_t kTextureDimensionCount = static_cast<std::uint32_t>(texture::TextureDimension::D3) + 1;

Decoded<texture::TextureFormat> read_texture_format(PackedReader& reader) {
  const Decoded<std::uint32_t> kind = reader.read_variant(kTextureFormatCount);
  if (!kind) return std::unexpected(kind.error());
  texture::TextureFormat format;
  // read_variant has already refused indices past the last format, so the cast yields a listed
  // enumerator.
  format.kind = static_cast<texture::TextureFormat::Kind>(*kind);
  // No block or channel follows any other format, so both keep their initial values and the next
  // bytes belong to the dimension.
  if (format.kind != texture::TextureFormat::Kind::Astc) return format;
  const Decoded<std::uint32_t> block = reader.read_variant(kAstcBlockCount);
  if (!block) return std::unexpected(block.error());
  const Decoded<std::uint32_t> channel = reader.read_variant(kAstcChannelCount);
  if (!channel) return std::unexpected(channel.error());
  format.block = static_cast<texture::AstcBlock>(*block);
  format.channel = static_cast<texture::AstcChannel>(*channel);
  return format;
}

}  // namespace

void write_texture(PackedWriter& writer, const texture::Texture& texture) {
  writer.write_variant(static_cast<std::uint32_t>(texture.format.kind));
  // Must match the Astc test in read_texture_format; otherwise the reader would take the block
  // index for the dimension.
  if (texture.format.kind == texture::TextureFormat::Kind::Astc) {
    writer.write_variant(static_cast<std::uint32_t>(texture.format.block));
    writer.write_variant(static_cast<std::uint32_t>(texture.format.channel));
  }
  writer.write_variant(static_cast<std::uint32_t>(texture.dimension));
  writer.write_u32(texture.width);
  writer.write_u32(texture.height);
  writer.write_u32(texture.depth_or_layers);
  // The level count comes first, then each level with its own byte length. Two levels of 16 and 4
  // bytes take 1 + (1 + 16) + (1 + 4) = 23 bytes.
  writer.write_count(texture.levels.size());
  for (const std::vector<std::uint8_t>& level : texture.levels) writer.write_bytes(level);
}

Decoded<texture::Texture> read_texture(PackedReader& reader) {
  texture::Texture texture;
  Decoded<texture::TextureFormat> format = read_texture_format(reader);
  if (!format) return std::unexpected(format.error());
  texture.format = *format;
  const Decoded<std::uint32_t> dimension = reader.read_variant(kTextureDimensionCount);
  if (!dimension) return std::unexpected(dimension.error());
  texture.dimension = static_cast<texture::TextureDimension>(*dimension);
  const Decoded<std::uint32_t> width = reader.read_u32();
  if (!width) return std::unexpected(width.error());
  const Decoded<std::uint32_t> height = reader.read_u32();
  if (!height) return std::unexpected(height.error());
  const Decoded<std::uint32_t> depth = reader.read_u32();
  if (!depth) return std::unexpected(depth.error());
  texture.width = *width;
  texture.height = *height;
  texture.depth_or_layers = *depth;
  // A level cut short fails the whole texture, and the levels read before it are released. Level
  // sizes are not compared with the width and height.
  Decoded<std::vector<std::vector<std::uint8_t>>> levels =
      read_list<std::vector<std::uint8_t>>(reader, [](PackedReader& r) { return r.read_bytes(); });
  if (!levels) return std::unexpected(levels.error());
  texture.levels = std::move(*levels);
  return texture;
}

void write_texture_body(const texture::Texture& texture, std::vector<std::uint8_t>& buffer) {
  PackedWriter writer(buffer);
  write_texture(writer, texture);
}

// Decoding ends with the last level; bytes after it are neither read nor reported.
Decoded<texture::Texture> read_texture_body(std::span<const std::uint8_t> bytes) {
  PackedReader reader(bytes);
  return read_texture(reader);
}

}  // namespace vesk_assets::packed
