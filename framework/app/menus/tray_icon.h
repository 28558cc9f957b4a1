#pragma once
// The menu-bar item's icon: RGBA pixels, 8 bits per channel, rows top to bottom.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vesk_app {

struct TrayIcon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TrayIcon&) const = default;
};

// The icon, or the icon library's text for bytes that are not width x height RGBA pixels.
std::expected<TrayIcon, std::string> make_tray_icon(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height);

}  // namespace vesk_app
