#pragma once
// Some applications offer images only as TIFF. They are turned into PNG so that every pasteboard
// image is read through one decoder.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/platform/clipboard.h"

namespace vesk_platform {

// "the pasteboard image could not be decoded" or "... could not be converted to PNG".
std::expected<std::vector<std::uint8_t>, ClipboardError> tiff_to_png(std::span<const std::uint8_t> tiff);

}  // namespace vesk_platform
