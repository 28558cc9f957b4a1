#pragma once
// One compressed buffer view's bytes: its layout checked against its mode and filter, the stream
// decoded by the mode's codec, the filter applied. The record reading, the source range and the
// size limit are the caller's; this takes what they gave.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/assets/meshopt/error.h"
#include "framework/assets/meshopt/view_kind.h"

namespace vesk_assets::meshopt {

// Stride and count rules per mode, then the filter's: Attributes need a multiple of 4 up to 256
// (Octahedral and Color 4 or 8, Quaternion 8); Triangles and Indices 2 or 4, no filter, and
// Triangles a multiple of 3 indices.
std::expected<void, MeshoptError> check_meshopt_layout(MeshoptMode mode, MeshoptFilter filter, std::size_t count,
                                                       std::size_t stride);

// `count` elements of `stride` bytes: the layout check, the codec, the filter in place.
std::expected<std::vector<std::uint8_t>, MeshoptError> decode_meshopt_stream(MeshoptMode mode, MeshoptFilter filter,
                                                                            std::size_t count, std::size_t stride,
                                                                            std::span<const std::uint8_t> stream);

// The filter alone, in place over decoded elements of `stride` bytes.
void apply_meshopt_filter(MeshoptFilter filter, std::span<std::uint8_t> data, std::size_t stride);

}  // namespace vesk_assets::meshopt
