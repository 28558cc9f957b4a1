#include "framework/paint/software/gradient_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "framework/math/colour.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

constexpr std::size_t kRampSteps = 1024;

std::uint32_t packed_colour(std::span<const vesk_ui::GradientStop> stops, float t) {
  const vesk_math::Srgba c = vesk_vector::gradient_color(stops, t);
  return vesk_math::pack_rgba8(c.r, c.g, c.b, c.a);
}

}  // namespace

void draw_gradient_rect(const PixelTarget& target, std::optional<PixelRect> clip,
                        const vesk_ui::PaintOp::GradientRect& op) {
  if (!(op.w > 0.0f) || !(op.h > 0.0f) || op.stops.size() < 2) return;
  const std::vector<vesk_ui::GradientStop> stops = vesk_vector::prepare_stops(op.stops);
  const float dx = op.x1 - op.x0, dy = op.y1 - op.y0;
  const float length_squared = dx * dx + dy * dy;
  const bool radial = op.radial != 0;
  if (!radial && !(length_squared > 1e-12f)) return;
  const float radius = std::sqrt(length_squared);
  // A radial gradient without extent is its last stop everywhere.
  const bool flat = radial && !(radius > 1e-6f);
  // A large fill reads its colours from the ramp sampled at kRampSteps + 1 points, nearest first,
  // which is within a 2048th of the gradient's length of the exact colour; a small one, for which
  // the table would cost more than it saves, samples the stops at every pixel.
  std::vector<std::uint32_t> table;
  if (static_cast<double>(op.w) * static_cast<double>(op.h) >= 4.0 * kRampSteps) {
    table.resize(kRampSteps + 1);
    for (std::size_t i = 0; i <= kRampSteps; ++i) {
      table[i] = packed_colour(stops, static_cast<float>(i) / static_cast<float>(kRampSteps));
    }
  }
  for_each_round_rect_span(target, clip, op.x, op.y, op.w, op.h, op.radius,
                           [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
    std::uint8_t* out = target.at(from, row);
    if (out == nullptr || target.at(to - 1, row) == nullptr) return;
    const float py = static_cast<float>(row) + 0.5f - op.y0;
    for (std::uint32_t column = from; column < to; ++column, out += 4) {
      const float px = static_cast<float>(column) + 0.5f - op.x0;
      float t = 1.0f;
      if (!flat) t = radial ? std::hypot(px, py) / radius : (px * dx + py * dy) / length_squared;
      t = std::clamp(t, 0.0f, 1.0f);
      const std::uint32_t packed = table.empty() || std::isnan(t) ? packed_colour(stops, t)
                                                 : table[static_cast<std::size_t>(t * kRampSteps + 0.5f)];
      // An opaque colour replaces the pixel, which is what source-over gives for it.
      if ((packed >> 24) == 255) {
        std::memcpy(out, &packed, 4);
      } else if ((packed >> 24) != 0) {
        source_over(out, packed);
      }
    }
  });
}

}  // namespace vesk_paint::software
