#pragma once
// The UI encoder's intake of vector items: the items wait in a pending list, with the device
// rectangle they may touch, until the encoder flushes them into its vector page.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/vector/vector_items.h"

namespace vesk_render {

struct PendingBounds {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PendingBounds&) const = default;
};

struct PendingVectorItems {
  std::vector<vesk_vector::VectorItem> items;
  std::optional<PendingBounds> bounds;
};

// Bounds are kept within ±10,000,000 pixels so that they convert to i32 exactly.
inline constexpr double kPendingBoundsLimit = 10'000'000.0;

// A draw's device outline (stroked for a stroke, curves flattened at the tessellation tolerance)
// gives its bounds: widened by one pixel to whole pixels, clamped, united with the pending
// bounds. A draw without an outline or with bounds that are not finite is dropped. Clip pushes
// and pops are always kept, so the list stays balanced; they add no bounds of their own.
void queue_vector_item(PendingVectorItems& pending, vesk_vector::VectorItem item);

}  // namespace vesk_render
