#pragma once
// The meshopt index codecs: triangle lists through a cache of recent edges and vertices (index
// buffer), and arbitrary index lists delta-coded against two running bases (index sequence).
// Stream versions 0 and 1. Indices are written little-endian as 16 bits (the low bits of each
// value) or 32 bits. The length, header and version are checked before any output exists; after
// that the stream's length bounds the output (one code byte per triangle, one byte or more per
// sequence index), so a short stream can never claim a large block.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/assets/meshopt/error.h"

namespace vesk_assets::meshopt {

// `count` (a multiple of 3) indices of `width` bytes (2 or 4) decoded from a triangle stream.
std::expected<std::vector<std::uint8_t>, MeshoptError> decode_index_buffer(std::size_t count, std::size_t width,
                                                                          std::span<const std::uint8_t> stream);
// `count` indices of `width` bytes (2 or 4) decoded from a sequence stream.
std::expected<std::vector<std::uint8_t>, MeshoptError> decode_index_sequence(std::size_t count, std::size_t width,
                                                                            std::span<const std::uint8_t> stream);

// The same decodes into a block the caller owns, output.size() / width indices. On failure the
// block holds a part of the indices and must be discarded.
std::expected<void, MeshoptError> decode_index_buffer_into(std::span<std::uint8_t> output, std::size_t width,
                                                           std::span<const std::uint8_t> stream);
std::expected<void, MeshoptError> decode_index_sequence_into(std::span<std::uint8_t> output, std::size_t width,
                                                             std::span<const std::uint8_t> stream);

// One varint at `position` (7 bits a byte, low groups first, at most 5 bytes, bits past 32
// dropped); `position` moves past it. The caller guarantees 5 readable bytes at `position`.
std::uint32_t read_index_varint(std::span<const std::uint8_t> stream, std::size_t& position);

// Stores `value` as index `index` of `output`: its low 16 bits for width 2, all 32 for width 4.
void write_index(std::span<std::uint8_t> output, std::size_t index, std::size_t width, std::uint32_t value);

}  // namespace vesk_assets::meshopt
