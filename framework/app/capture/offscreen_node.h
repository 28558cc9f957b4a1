#pragma once
// One mounted node drawn on its own into a fresh software canvas, at a requested logical size and
// scale: what an application captures of a part of its UI that the window need not show whole.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/host_services/jobs.h"

namespace vesk_app {

struct OffscreenPixels {
  std::vector<std::uint8_t> pixels;  // RGBA8 rows
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr float kMostOffscreenPixels = 8192.0F;

// The node named by the request's key, found in the window's retained layout roots, laid out alone
// at the request's size with the window's text context and drawn over the window's background
// (transparent with `clear_background`).
std::expected<OffscreenPixels, std::string> render_offscreen_node(const ProductRoot& root, bool clear_background,
                                                                  const vesk_host_services::OffscreenImage& request);

}  // namespace vesk_app
