#pragma once
// The meshopt vertex codec: fixed-size elements split into byte columns, delta-coded against the
// previous element and bit-packed in groups of 16 values. Stream versions 0 and 1. The decoder
// reads only inside the stream: every read is preceded by a test of the bytes left.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/assets/meshopt/error.h"

namespace vesk_assets::meshopt {

// Decodes `count` elements of `stride` bytes (a multiple of 4 from 4 to 256; other strides are
// refused as BadStride for Attributes). The output grows block by block as the stream decodes,
// and is reserved only up to what the stream's bytes could possibly yield, so a short stream that
// claims a huge count costs no more memory than its own size allows.
std::expected<std::vector<std::uint8_t>, MeshoptError> decode_vertex_stream(std::size_t count, std::size_t stride,
                                                                            std::span<const std::uint8_t> stream);

// The same decode into a block the caller owns: output.size() / stride elements. On failure the
// block holds whatever was decoded before the fault and must be discarded.
std::expected<void, MeshoptError> decode_vertex_stream_into(std::span<std::uint8_t> output, std::size_t stride,
                                                            std::span<const std::uint8_t> stream);

}  // namespace vesk_assets::meshopt
