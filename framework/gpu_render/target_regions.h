#pragma once
// The parts of a target that are redrawn this frame, and the integer-rectangle arithmetic the UI
// encoder cuts its instances with.
#include <optional>
#include <span>

#include "framework/gpu_render/pixel_rect.h"

namespace vesk_render {

// The overlap of two rectangles; empty (possibly inverted) when they do not meet.
PixelRect intersect_rects(PixelRect a, PixelRect b);
// The overlap, or none when it is empty.
std::optional<PixelRect> overlap(PixelRect a, PixelRect b);
// Min of the low edges, max of the high edges; the zero rectangle for no regions.
PixelRect region_union(std::span<const PixelRect> regions);
// The float edges as pixels: low edges truncated, high edges rounded up, all within ±10,000,000
// (NaN gives 0), so that any float converts without overflow.
PixelRect truncate_out(float x0, float y0, float x1, float y1);

}  // namespace vesk_render
