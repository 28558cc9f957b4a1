#pragma once
// Captures of what a window presented: a region given in points turned into a pixel rectangle of
// the presented frame, and the frame (or that rectangle of it) written as a capture file.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/capture/capture_file.h"
#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/shell.h"
#include "framework/host_services/jobs.h"

namespace vesk_app {

// What a region is measured against: the UI host's logical width, the frames presented so far,
// and the presented frame's size in pixels.
struct CaptureSurface {
  float logical_width = 0.0F;
  std::uint64_t frame_count = 0;
  PixelSize pixels;
};

// A pixel rectangle of the presented frame.
struct CaptureRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CaptureRect&) const = default;
};

// Start floored, end ceiled, both clamped to the frame; a region with no area, or one that lies
// outside the frame, is refused.
std::expected<CaptureRect, std::string> capture_region_to_pixels(const vesk_host_services::Region& region,
                                                               const CaptureSurface& surface);

// Delivers the RGBA8 rows of the last presented frame, or why it cannot.
using PresentedPixelSource = std::function<std::expected<std::vector<std::uint8_t>, std::string>()>;

// The presented frame, whole or the rectangle, written as a capture file. The pixels are asked of
// `source` once per presented frame and kept in the store; a store whose frame has no source
// (nothing presented since the presenter came) is refused. The store's pixel source is set, and
// its pixels emptied, by each present.
std::expected<CaptureResult, std::string> capture_primary_surface(PresentedFrameStore& store,
                                                                  const std::optional<CaptureRect>& region,
                                                                  const PresentedPixelSource& source);

}  // namespace vesk_app
