/*
 * Checks that a byte buffer holds exactly width x height four-byte pixels, then moves it into the
 * icon, or returns a text with the numbers that disagree.
 */
#include "framework/app/menus/tray_icon.h"

#include <fmt/format.h>

namespace vesk_app {

std::expected<TrayIcon, std::string> make_tray_icon(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height) {
  // Tested first because the division below drops a remainder: 10 bytes would count as 2 pixels
  // and pass as a 2x1 icon.
  if (rgba.size() % 4 != 0) {
    return std::unexpected(fmt::format(
        "The length of the `rgba` argument ({}) isn't divisible by 4, making it impossible to interpret as 32bpp "
        "RGBA pixels.",
        rgba.size()));
  }
  // Two u32 factors fit a u64 product, so the comparison is exact for every size.
  const std::uint64_t expected_pixels = std::uint64_t{width} * std::uint64_t{height};
  const std::uint64_t pixels = rgba.size() / 4;
  if (pixels != expected_pixels) {
    return std::unexpected(fmt::format(
        "The specified dimensions ({}x{}) don't match the number of pixels supplied by the `rgba` argument ({}). "
        "For those dimensions, the expected pixel count is {}.",
        width, height, pixels, expected_pixels));
  }
  return TrayIcon{std::move(rgba), width, height};
}

}  // namespace vesk_app
