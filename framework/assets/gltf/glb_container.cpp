/*
 * Splits a GLB file into its JSON text and optional binary chunk without copying either. The
 * header is checked first, then one loop walks the chunks up to the declared length, keeping the
 * first match of each kind and stepping over the rest. Both results point into the caller's bytes,
 * which must outlive them.
 */
#include "framework/assets/gltf/glb_container.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/base/little_endian.h"

namespace vesk_assets::gltf {

namespace glb_container_detail {

constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Does no length check of its own here; callers first make sure that four bytes exist at the
// offset.
std::uint32_t glb_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return vesk::load_le<std::uint32_t>(bytes, at);
}

GltfError container_error(std::string message) {
  return GltfError{errors::Container{std::move(message)}};
}

}  // namespace glb_container_detail

std::expected<GlbChunks, GltfError> split_glb(std::span<const std::uint8_t> bytes) {
  using namespace glb_container_detail;
  const std::uint64_t n = bytes.size();
  // The version word fills bytes 4 to 7, so eight bytes are needed before it can be read.
  if (n < 8) return std::unexpected(container_error("truncated at byte 4"));
  const std::uint32_t version = glb_u32(bytes, 4);
  if (version != 2) return std::unexpected(container_error(fmt::format("GLB version {}; only version 2 is glTF 2.0", version)));
  // Tested after the version, so a ten-byte file of version 1 is reported for its version and not
  // as truncated.
  if (n < 12) return std::unexpected(container_error("truncated at byte 8"));
  const std::uint64_t declared = glb_u32(bytes, 8);
  // From here on the declared length is the limit, and this test is what keeps reads below it
  // inside the span.
  if (declared > n) {
    return std::unexpected(container_error(fmt::format("header declares {} bytes but the file has {}", declared, n)));
  }
  std::optional<std::string_view> json;
  std::optional<std::span<const std::uint8_t>> bin;
  // Chunk ends are computed in 64 bits: a 32-bit length cannot wrap them.
  for (std::uint64_t p = 12; p + 8 <= declared;) {
    const std::uint64_t length = glb_u32(bytes, static_cast<std::size_t>(p));
    const std::uint32_t type = glb_u32(bytes, static_cast<std::size_t>(p + 4));
    const std::uint64_t start = p + 8;
    const std::uint64_t end = start + length;
    if (end > declared) return std::unexpected(container_error(fmt::format("chunk at byte {} runs past the file end", p)));
    const auto data = bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    if (type == kJsonChunk && !json) {
      json = std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
    } else if (type == kBinChunk && json && !bin) {
      // A binary chunk ahead of the JSON one is skipped like any unknown chunk.
      bin = data;
    }
    // Rounds up to the next multiple of four: a 5-byte chunk at 12 has data from 20 to 25, and the
    // next header is at 28. An unpadded last chunk may push this past the declared length, which
    // just ends the loop.
    p = (end + 3) / 4 * 4;
  }
  // Also reached when the declared length leaves no room for a chunk header, since the loop then
  // never runs.
  if (!json) return std::unexpected(container_error("no JSON chunk"));
  return GlbChunks{*json, bin};
}

}  // namespace vesk_assets::gltf
