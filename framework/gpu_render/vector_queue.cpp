/*
 * Measures each draw by outlining and flattening it, then appends it and grows one rectangle
 * around the waiting draws; other items go straight to the list.
 */
#include "framework/gpu_render/vector_queue.h"

#include <algorithm>
#include <cmath>

#include "framework/vector/rasterize.h"
#include "framework/vector/tessellate.h"

namespace vesk_render {

namespace {

std::int32_t to_bound(double v) {
  // The clamp comes before the cast because converting a double outside the int32 range is
  // undefined. NaN would pass through it, so the caller tests for finite values first.
  return static_cast<std::int32_t>(std::clamp(v, -kPendingBoundsLimit, kPendingBoundsLimit));
}

}  // namespace

void queue_vector_item(PendingVectorItems& pending, vesk_vector::VectorItem item) {
  if (const auto* draw = std::get_if<vesk_vector::VectorItem::Draw>(&item.value)) {
    const auto outline = vesk_vector::device_outline(draw->draw.path, draw->draw.style, draw->draw.transform,
                                                     vesk_vector::kTessellationTolerance);
    if (!outline) return;
    const auto polylines = vesk_vector::flatten_path(outline->elements(), vesk_vector::kTessellationTolerance);
    const auto b = vesk_vector::outline_bounds(polylines);
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return;
    // Rounding goes outward: x from 10.4 to 20.2 becomes floor(9.4) = 9 to ceil(21.2) = 22.
    const PendingBounds r{to_bound(std::floor(b.x0 - 1)), to_bound(std::floor(b.y0 - 1)),
                          to_bound(std::ceil(b.x1 + 1)), to_bound(std::ceil(b.y1 + 1))};
    if (pending.bounds) {
      auto& u = *pending.bounds;
      u = {std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
    } else {
      pending.bounds = r;
    }
  }
  pending.items.push_back(std::move(item));
}

}  // namespace vesk_render
