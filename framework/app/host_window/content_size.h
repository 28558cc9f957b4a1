#pragma once
// The size an auto-sized window's content asks for, within the size its description gives.
#include <cstdint>
#include <optional>
#include <utility>

#include "framework/app/product_root/product_root.h"

namespace vesk_app {

// Auto-size modes of a window description; the description's size is the maximum in each.
inline constexpr std::uint8_t kAutoSizeWidth = 0;   // width follows the content, height fixed
inline constexpr std::uint8_t kAutoSizeHeight = 1;  // height follows the content, width fixed
inline constexpr std::uint8_t kAutoSizeBoth = 2;
inline constexpr std::uint8_t kAutoSizeOff = 255;

// The mounted tree laid out within width × height (each at least 1): the axes that follow the
// content take its extent (truncated, saturating), the others the given size. When that differs
// from the UI host's logical size, the host takes it. None without a mounted tree, a laid-out
// root or a mode that follows nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> content_size(ProductRoot& root, std::uint32_t width,
                                                                    std::uint32_t height, std::uint8_t mode);

}  // namespace vesk_app
