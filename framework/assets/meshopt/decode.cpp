/*
 * Turns one compressed stream into plain element bytes. The layout check runs first and settles
 * which combinations of mode, filter, count and stride go further; the codec for the mode then
 * decodes, and attribute data is finally unfiltered in its own buffer. Index data skips that last
 * step.
 */
#include "framework/assets/meshopt/decode.h"

#include "framework/assets/meshopt/filters.h"
#include "framework/assets/meshopt/index.h"
#include "framework/assets/meshopt/vertex.h"

namespace vesk_assets::meshopt {

std::expected<void, MeshoptError> check_meshopt_layout(MeshoptMode mode, MeshoptFilter filter, std::size_t count,
                                                       std::size_t stride) {
  using E = MeshoptError;
  if (mode == MeshoptMode::Attributes) {
    // Strides 4, 12 and 256 pass; 6 and 260 do not.
    if (stride < 4 || stride > 256 || stride % 4 != 0) return std::unexpected(E{E::BadStride{mode, stride}});
    const bool filter_fits = [&] {
      switch (filter) {
        case MeshoptFilter::Octahedral:
        case MeshoptFilter::Color: return stride == 4 || stride == 8;
        case MeshoptFilter::Quaternion: return stride == 8;
        case MeshoptFilter::None:
        case MeshoptFilter::Exponential: return true;
      }
      // Reached only by a filter value outside the enumerators.
      return true;
    }();
    if (!filter_fits) return std::unexpected(E{E::FilterStride{filter, stride}});
    return {};
  }
  if (stride != 2 && stride != 4) return std::unexpected(E{E::BadStride{mode, stride}});
  // Seven indices leave a remainder of 1 and are refused; zero indices pass.
  if (mode == MeshoptMode::Triangles && count % 3 != 0) return std::unexpected(E{E::TriangleCount{count}});
  if (filter != MeshoptFilter::None) return std::unexpected(E{E::FilterOnIndices{filter, mode}});
  return {};
}

void apply_meshopt_filter(MeshoptFilter filter, std::span<std::uint8_t> data, std::size_t stride) {
  switch (filter) {
    case MeshoptFilter::None: return;
    case MeshoptFilter::Octahedral: unpack_octahedral(data, stride); return;
    case MeshoptFilter::Quaternion: unpack_quaternion(data); return;
    case MeshoptFilter::Exponential: unpack_exponential(data); return;
    case MeshoptFilter::Color: unpack_color(data, stride); return;
  }
}

std::expected<std::vector<std::uint8_t>, MeshoptError> decode_meshopt_stream(MeshoptMode mode, MeshoptFilter filter,
                                                                            std::size_t count, std::size_t stride,
                                                                            std::span<const std::uint8_t> stream) {
  if (auto ok = check_meshopt_layout(mode, filter, count, stride); !ok) return std::unexpected(ok.error());
  switch (mode) {
    case MeshoptMode::Attributes: {
      auto decoded = decode_vertex_stream(count, stride, stream);
      // Runs only on a successful decode; a codec error is returned as it came.
      if (decoded) apply_meshopt_filter(filter, *decoded, stride);
      return decoded;
    }
    // No filter is applied to either index mode, since the check above lets only None through.
    case MeshoptMode::Triangles: return decode_index_buffer(count, stride, stream);
    case MeshoptMode::Indices: return decode_index_sequence(count, stride, stream);
  }
  // A mode outside the enumerators is decoded as an index sequence, matching the layout check,
  // which holds everything but Attributes to the index strides.
  return decode_index_sequence(count, stride, stream);
}

}  // namespace vesk_assets::meshopt
