#pragma once
// Pasteboard images travel as PNG: decoding turns any PNG into 8-bit RGBA, encoding writes 8-bit
// RGBA. Failures are the clipboard's "image_error" texts.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/platform/clipboard.h"

namespace vesk_platform {

// Decoding may use at most this much memory for the decoded rows.
inline constexpr std::uint64_t kPngDecodeMemoryLimit = 64ull << 20;

// Palettes, low bit depths and transparency are expanded and 16-bit samples cut to 8 bits; grey,
// grey with alpha and RGB become RGBA.
std::expected<ClipboardImage, ClipboardError> decode_png(std::span<const std::uint8_t> png);

std::expected<std::vector<std::uint8_t>, ClipboardError> encode_png(const ClipboardImage& image);

}  // namespace vesk_platform
