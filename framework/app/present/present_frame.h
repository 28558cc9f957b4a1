#pragma once
// One produced surface frame on its way to the window's present port: the extracted view-surface
// graph with the second stamp the port checks, the pixels (or none on the GPU path), the damage and
// the layout figures the last-present record keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/view_surface/graph.h"

namespace vesk_app {

// What frame production takes from the UI frame for the present step: the first three layout
// counters, the layout's own flag, and the count of collected operations when the frame changed
// content only (else 0). All zero without a UI frame.
struct LayoutValues {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  std::uint8_t full_layout = 0;
  std::uint32_t content_only_ops = 0;
  bool operator==(const LayoutValues&) const = default;
};

// A pixel rectangle as x, y, width, height.
struct FrameDamage {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const FrameDamage&) const = default;
};

// The GPU path hands over no pixels: its presenter draws the stored operations itself.
struct NoPixels {
  bool operator==(const NoPixels&) const = default;
};
// RGBA8, rows top to bottom, each exactly pixel width * 4 bytes.
using FramePayload = std::variant<NoPixels, std::vector<std::uint8_t>>;

struct PresentFrame {
  ViewSurfaceGraph graph;
  // The copy of the graph's stamp that the port's checks read.
  GraphStamp stamp;
  std::string label;
  // None: no payload record at all, which the port refuses.
  std::optional<FramePayload> payload;
  std::uint64_t sequence = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  FrameDamage damage;
  LayoutValues layout;
  // The larger of the final operation list's length and the UI frame's collected-operation count.
  std::uint32_t operation_count = 0;
};

}  // namespace vesk_app
