#pragma once
// Lossless FLAC encoding of the engine's recordings (16-bit mono, 16 kHz), in memory.
//
// Only the simple tools of the format are used: constant, fixed-prediction (orders 0 to 4) and
// verbatim subframes with Rice-coded residuals, blocks of 4096 samples and no MD5. Every choice
// the format leaves open is fixed, so the bytes follow from the samples alone.
#include <cstdint>
#include <span>
#include <vector>

namespace murmel {

inline constexpr std::uint32_t kFlacSampleRate = 16000;
inline constexpr std::size_t kFlacBlockSize = 4096;

// The complete stream: "fLaC", STREAMINFO and one frame per block.
std::vector<std::uint8_t> encode_flac(std::span<const std::int16_t> samples);

}  // namespace murmel
