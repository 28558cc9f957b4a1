/*
 * Finds the bytes behind each buffer and buffer view of a glTF document. Buffers are resolved
 * first, because both compressed and plain views read from them; each view then becomes either
 * decoded bytes or a checked range. Later readers call view_bytes, which turns a view index back
 * into a span. Those spans point into the resolved data or the GLB file, so both must stay alive
 * while they are used.
 */
#include "framework/assets/gltf/import_buffers.h"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "framework/assets/gltf/meshopt_view.h"
#include "framework/assets/import_context.h"
#include "framework/assets/texture/data_uri.h"

namespace vesk_assets::gltf {

namespace import_buffers_detail {

// Only an object whose "fallback" is the boolean true declares a fallback; a string "true", a
// missing member or a value that is not an object do not.
bool declares_meshopt_fallback(const ExtensionMap& extensions) {
  // The first name present decides the answer: when an object carries both extensions, only the
  // EXT one is looked at.
  for (const std::string_view name : {"EXT_meshopt_compression", "KHR_meshopt_compression"}) {
    const auto found = extensions.find(name);
    if (found == extensions.end()) continue;
    const vesk_json::JsonValue* fallback = found->second.find("fallback");
    return fallback != nullptr && fallback->as_bool() == true;
  }
  return false;
}

GltfError buffer_error(Index buffer, std::string reason) {
  return GltfError{errors::Buffer{buffer, std::move(reason)}};
}

// Picks the source of one buffer. Without a uri it is the GLB chunk, then a declared fallback,
// then an error; with a uri it is an embedded data URI, then a neighbouring file. The declared
// byteLength is not looked at here but in resolve_buffers.
std::expected<BufferData, GltfError> resolve_one_buffer(const Buffer& buffer, Index index,
                                                        std::optional<std::span<const std::uint8_t>> glb_bin,
                                                        ImportContext& context) {
  if (!buffer.uri) {
    // The binary chunk belongs to buffer 0 alone, even when it also declares a fallback.
    if (index == 0 && glb_bin) return buffer_data::Glb{*glb_bin};
    // Reached by buffer 0 only when there is no binary chunk, and by every later buffer without a
    // uri.
    if (declares_meshopt_fallback(buffer.extensions)) return buffer_data::Fallback{};
    return std::unexpected(buffer_error(index, "has no uri and is not the GLB BIN chunk"));
  }
  // The result has three outcomes: decoded bytes, a failure text, or neither, which means the uri
  // is not a data URI and is read as a file below.
  auto embedded = texture::decode_data_uri(*buffer.uri);
  if (auto* bytes = std::get_if<texture::DataUriBytes>(&embedded)) return buffer_data::Embedded{std::move(bytes->bytes)};
  if (auto* failure = std::get_if<texture::DataUriFailure>(&embedded)) {
    return std::unexpected(buffer_error(index, std::move(failure->text)));
  }
  auto read = context.read_dependency(*buffer.uri);
  // Reported as External rather than Buffer, so the message names the uri and not the buffer
  // index.
  if (!read) return std::unexpected(GltfError{errors::External{*buffer.uri, std::move(read.error())}});
  return buffer_data::Resource{std::move(*read)};
}

}  // namespace import_buffers_detail

// The span borrows from the variant's own storage for embedded data, so it must not outlive the
// buffer passed in.
std::optional<std::span<const std::uint8_t>> buffer_bytes(const BufferData& buffer) {
  using R = std::optional<std::span<const std::uint8_t>>;
  return std::visit(
      [](const auto& form) -> R {
        using F = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<F, buffer_data::Glb>) {
          return form.bytes;
        } else if constexpr (std::is_same_v<F, buffer_data::Resource>) {
          return form.bytes.bytes();
        } else if constexpr (std::is_same_v<F, buffer_data::Embedded>) {
          return std::span<const std::uint8_t>(form.bytes);
        } else {
          // Differs from an empty span: an embedded buffer of zero bytes still has data, while a
          // fallback has none and callers must reject or skip it.
          return std::nullopt;
        }
      },
      buffer);
}

std::expected<std::span<const std::uint8_t>, GltfError> resolve_view_range(std::span<const BufferData> buffers,
                                                                           Index buffer, Index offset, Index length,
                                                                           Index view) {
  // Checked before the element is touched, as the index comes straight from the document.
  if (buffer >= buffers.size()) return std::unexpected(GltfError{errors::Index{"buffer", buffer, buffers.size()}});
  const auto bytes = buffer_bytes(buffers[buffer]);
  if (!bytes) {
    return std::unexpected(
        GltfError{errors::BufferView{view, fmt::format("reads meshopt fallback buffer {}, which has no data", buffer)}});
  }
  // Compared as a difference so that an offset and length summing past 2^64 cannot wrap inside.
  if (offset > bytes->size() || length > bytes->size() - offset) {
    return std::unexpected(GltfError{errors::BufferView{
        view, fmt::format("range {}+{} is outside buffer {} ({} bytes)", offset, length, buffer, bytes->size())}});
  }
  return bytes->subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Works on the result of resolve_buffers and returns a view's bytes whichever way they are stored.
std::expected<std::span<const std::uint8_t>, GltfError> view_bytes(const ResolvedBuffers& resolved, Index view) {
  if (view >= resolved.views.size()) {
    return std::unexpected(GltfError{errors::Index{"bufferView", view, resolved.views.size()}});
  }
  const ViewData& data = resolved.views[view];
  if (const auto* decoded = std::get_if<view_data::Decoded>(&data)) return std::span<const std::uint8_t>(decoded->bytes);
  // Cannot throw, since a ViewData that is not Decoded holds a Range.
  const auto& range = std::get<view_data::Range>(data);
  const auto no_data = [&] {
    return std::unexpected(
        GltfError{errors::BufferView{view, fmt::format("reads buffer {}, which has no data", range.buffer)}});
  };
  if (range.buffer >= resolved.buffers.size()) return no_data();
  const auto bytes = buffer_bytes(resolved.buffers[range.buffer]);
  // Repeats the bounds that resolve_buffers established, so a ResolvedBuffers filled in some other
  // way gives an error instead of a read outside the buffer.
  if (!bytes || range.start > range.end || range.end > bytes->size()) return no_data();
  return bytes->subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end - range.start));
}

std::expected<ResolvedBuffers, GltfError> resolve_buffers(const Root& root,
                                                          std::optional<std::span<const std::uint8_t>> glb_bin,
                                                          ImportContext& context) {
  ResolvedBuffers resolved;
  resolved.buffers.reserve(root.buffers.size());
  for (Index i = 0; i < root.buffers.size(); ++i) {
    const Buffer& buffer = root.buffers[i];
    auto data = import_buffers_detail::resolve_one_buffer(buffer, i, glb_bin, context);
    if (!data) return std::unexpected(std::move(data.error()));
    // Only too few bytes are an error; a longer source is kept whole, and views are later checked
    // against the bytes held, not against byteLength. A fallback has no bytes and skips the test.
    if (const auto bytes = buffer_bytes(*data); bytes && bytes->size() < buffer.byte_length) {
      return std::unexpected(import_buffers_detail::buffer_error(
          i, fmt::format("holds {} bytes but declares byteLength {}", bytes->size(), buffer.byte_length)));
    }
    // One entry is added per pass, so positions here equal document indices; skipping a buffer
    // would shift every later reference.
    resolved.buffers.push_back(std::move(*data));
  }
  resolved.views.reserve(root.buffer_views.size());
  for (Index v = 0; v < root.buffer_views.size(); ++v) {
    const BufferView& view = root.buffer_views[v];
    // A compressed view's own buffer, offset and length name fallback data that is never read.
    bool compressed = false;
    for (const std::string_view name : {"EXT_meshopt_compression", "KHR_meshopt_compression"}) {
      const auto found = view.extensions.find(name);
      if (found == view.extensions.end()) continue;
      // Gets the complete buffer list, which is why no view is handled before the buffer loop has
      // ended.
      auto decoded = decode_meshopt_view(name, found->second, resolved.buffers, v);
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      resolved.views.push_back(view_data::Decoded{std::move(*decoded)});
      compressed = true;
      // Stops after one extension, so a view that carries both names still adds a single entry and
      // view indices stay aligned.
      break;
    }
    if (compressed) continue;
    // Called for its checks alone; the span it returns is dropped and the offsets are stored
    // instead.
    auto range = resolve_view_range(resolved.buffers, view.buffer, view.byte_offset, view.byte_length, v);
    if (!range) return std::unexpected(std::move(range.error()));
    // The sum cannot wrap, because the check above has shown that it is at most the buffer's size.
    // Offset 16 and length 8 are stored as 16 to 24, with the end exclusive.
    resolved.views.push_back(view_data::Range{view.buffer, view.byte_offset, view.byte_offset + view.byte_length});
  }
  return resolved;
}

}  // namespace vesk_assets::gltf
