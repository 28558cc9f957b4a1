/*
 * Decodes one compressed buffer view, putting its record through a chain of checks before the
 * codec runs. The stream's byte range, the mode, the filter and the decoded size are settled in
 * that order, and the first failure returns, so a record with several faults reports only the
 * earliest.
 */
#include "framework/assets/gltf/meshopt_view.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/assets/gltf/data_extensions.h"
#include "framework/assets/meshopt/decode.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

std::expected<std::vector<std::uint8_t>, GltfError> decode_meshopt_view(std::string_view extension,
                                                                        const vesk_json::JsonValue& record,
                                                                        std::span<const BufferData> buffers,
                                                                        Index view) {
  const auto fail = [view](std::string reason) {
    return std::unexpected(GltfError{errors::BufferView{view, std::move(reason)}});
  };
  auto read = read_extension<MeshoptView>(record);
  if (!read) return fail(fmt::format("{}: {}", extension, vesk_json::to_string(read.error())));
  const MeshoptView& meshopt_view = *read;

  auto stream = resolve_view_range(buffers, meshopt_view.buffer, meshopt_view.byte_offset, meshopt_view.byte_length,
                                   view);
  // This error is already a GltfError, so it passes on as it is instead of being wrapped by fail.
  if (!stream) return std::unexpected(std::move(stream.error()));

  const auto mode = meshopt::mode_from_text(meshopt_view.mode);
  if (!mode) {
    return fail(fmt::format("{} mode {} is not ATTRIBUTES/TRIANGLES/INDICES", extension,
                            vesk_text::quoted_text(meshopt_view.mode)));
  }
  // An unknown filter name and a colour filter under the wrong extension name end in the same
  // message.
  const auto filter = meshopt::filter_from_text(meshopt_view.filter);
  // The colour filter came with the KHR name; EXT files never carry it.
  if (!filter || (*filter == meshopt::MeshoptFilter::Color && extension != "KHR_meshopt_compression")) {
    return fail(fmt::format("{} filter {} is not supported", extension, vesk_text::quoted_text(meshopt_view.filter)));
  }

  const std::uint64_t count = meshopt_view.count;
  const std::uint64_t stride = meshopt_view.byte_stride;
  // Dividing the limit avoids the overflow that count * stride could hit. A stride of 16 allows up
  // to 134217728 elements, and one more fails. The zero test guards the division, so a zero stride
  // goes on to the decoder.
  if (stride != 0 && (count > kMeshoptViewByteLimit / stride)) {
    return fail(fmt::format("{} decodes to {} x {} bytes, which exceeds the import limit", extension, count, stride));
  }

  // The codecs grow their output as the stream yields bytes, so a short stream claiming the
  // whole limit fails having allocated only what it decoded.
  auto decoded = meshopt::decode_meshopt_stream(*mode, *filter, static_cast<std::size_t>(count),
                                                static_cast<std::size_t>(stride), *stream);
  // The decoder's error has its own type, so it is turned into text and tied to this view.
  if (!decoded) return fail(meshopt::to_string(decoded.error()));
  return std::move(*decoded);
}

}  // namespace vesk_assets::gltf
