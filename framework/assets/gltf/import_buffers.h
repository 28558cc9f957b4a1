#pragma once
// The bytes of every buffer and buffer view of one import, resolved once before any accessor is
// read. A GLB's binary chunk and neighbouring files are borrowed or shared, never copied; plain
// views are kept as offsets. Only data: URIs and compressed views own bytes of their own.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/assets/asset_source.h"
#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"

namespace vesk_assets {
class ImportContext;
}

namespace vesk_assets::gltf {

namespace buffer_data {
// The GLB binary chunk, borrowed from the file's bytes for the length of the import.
struct Glb {
  std::span<const std::uint8_t> bytes;
};
// A neighbouring file, shared with the reader that produced it.
struct Resource {
  AssetBytes bytes;
};
// Decoded from a data: URI.
struct Embedded {
  std::vector<std::uint8_t> bytes;
};
// A meshopt fallback buffer: declared, but holds nothing; only compressed views may name it.
struct Fallback {};
}  // namespace buffer_data

using BufferData = std::variant<buffer_data::Glb, buffer_data::Resource, buffer_data::Embedded, buffer_data::Fallback>;

namespace view_data {
// Checked against the buffer's bytes: start <= end <= bytes held.
struct Range {
  Index buffer = 0;
  Index start = 0;
  Index end = 0;
};
// What a compressed view decoded to.
struct Decoded {
  std::vector<std::uint8_t> bytes;
};
}  // namespace view_data

using ViewData = std::variant<view_data::Range, view_data::Decoded>;

// One entry per document buffer and per buffer view, by document index. Borrows the GLB's bytes:
// it must not outlive them.
struct ResolvedBuffers {
  std::vector<BufferData> buffers;
  std::vector<ViewData> views;
};

// Every buffer, then every view, in document order; the first failure ends the call. `glb_bin`
// is the GLB binary chunk when the file has a usable one. Neighbouring files are read through
// `context`, which records them as the import's dependencies.
std::expected<ResolvedBuffers, GltfError> resolve_buffers(const Root& root,
                                                          std::optional<std::span<const std::uint8_t>> glb_bin,
                                                          ImportContext& context);

// The bytes a buffer holds; nothing for a fallback buffer.
std::optional<std::span<const std::uint8_t>> buffer_bytes(const BufferData& buffer);

// The bytes of view `view`.
std::expected<std::span<const std::uint8_t>, GltfError> view_bytes(const ResolvedBuffers& resolved, Index view);

// `length` bytes at `offset` of buffer `buffer`, checked on behalf of view `view` (its index is
// what the messages name); the sum may not overflow.
std::expected<std::span<const std::uint8_t>, GltfError> resolve_view_range(std::span<const BufferData> buffers,
                                                                           Index buffer, Index offset, Index length,
                                                                           Index view);

}  // namespace vesk_assets::gltf
