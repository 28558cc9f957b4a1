#pragma once
// The patch stream of a delta package: an 8-byte preamble (magic 0xB1DF, version 0x1000, both
// little-endian u32), then records of (add run, copy run, seek) against the installed file. The
// stream is read from its Zstandard frame as it is decoded, so it is never held whole.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "framework/update/zstd_frame_reader.h"

namespace vesk_update {

inline constexpr std::uint32_t patch_magic = 0xB1DF;
inline constexpr std::uint32_t patch_version = 0x1000;

// The stream itself is wrong: one of the fixed patch texts ("Reached EOF", ...).
struct PatchStreamError {
  std::string text;
};
// The Zstandard frame around it could not be decoded: the decoder's text.
struct PatchFrameError {
  std::string text;
};
using PatchFailure = std::variant<PatchStreamError, PatchFrameError>;

// Runs the patch in `stream` against `old`. The output stops as soon as it holds more than
// `max_size` bytes (it then holds max_size + 1), so that a stream which expands without bound
// ends there; the caller's size check refuses such a result.
std::expected<std::string, PatchFailure> run_patch_stream(ZstdFrameReader& stream, std::string_view old,
                                                          std::uint64_t max_size);

}  // namespace vesk_update
