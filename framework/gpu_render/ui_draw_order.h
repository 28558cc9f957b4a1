#pragma once
// The order in which a run of plain instance batches is drawn: opaque square rectangles first,
// grouped by scissor and front to back, so the depth test rejects the pixels they hide; every
// other instance after them in submission order. No two distinct items compare equal, so any
// correct sort gives the same order.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gpu_render/ui_batch.h"
#include "framework/gpu_render/ui_instance.h"

namespace vesk_render {

struct DrawSortItem {
  std::uint32_t instance = 0;  // index into the region's instances
  std::uint64_t batch = 0;     // index of the batch that holds it
  bool operator==(const DrawSortItem&) const = default;
};

struct DrawOrderContext {
  std::span<const UiInstance> instances;
  std::span<const UiBatch> batches;
};

// A K_RECT without mask or clip bits, radius (p1.x) <= 0.5 and alpha >= 1; NaN gives false.
bool is_opaque_rect(const UiInstance& instance);

struct DrawOrderKey {
  bool opaque = false;
  PixelRect scissor;         // the batch's for an opaque item, else zero
  std::uint32_t order = 0;   // the index for an opaque item, else its complement
};
DrawOrderKey draw_order_key(const DrawOrderContext& context, const DrawSortItem& item);
bool draw_order_less(const DrawOrderKey& a, const DrawOrderKey& b);
bool draw_order_less(const DrawOrderContext& context, const DrawSortItem& a, const DrawSortItem& b);

enum class DrawSortMethod { automatic, insertion, quick };
// Sorts the items by draw_order_less: insertion up to 20 items, else a run already sorted or
// strictly reversed is recognised in one pass, and anything else goes to an introspective
// quicksort (median pivots, heapsort fallback).
void sort_draw_order(const DrawOrderContext& context, std::vector<DrawSortItem>& items,
                     DrawSortMethod method = DrawSortMethod::automatic);

}  // namespace vesk_render
