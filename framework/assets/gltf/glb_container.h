#pragma once
// The GLB container: a 12-byte header, then chunks, each 4-byte aligned. Only the first JSON chunk
// and the first binary chunk after it are used.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "framework/assets/gltf/error.h"

namespace vesk_assets::gltf {

struct GlbChunks {
  std::string_view json;                              // as stored: no mark or blank is removed
  std::optional<std::span<const std::uint8_t>> bin;  // borrowed from the file's bytes
};

// `bytes` begins with the "glTF" magic; bytes past the declared length are ignored. Failures are
// `Container`.
std::expected<GlbChunks, GltfError> split_glb(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::gltf
