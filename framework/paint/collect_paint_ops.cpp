/*
 * Drains a paint-op iterator into a list reserved up front.
 */
#include "framework/paint/collect_paint_ops.h"

#include <algorithm>
#include <utility>

namespace vesk_paint {

std::vector<vesk_ui::PaintOp> collect_paint_ops(PaintOpIter source) { return collect_paint_ops(std::move(source), 0); }

std::vector<vesk_ui::PaintOp> collect_paint_ops(PaintOpIter source, std::size_t expected) {
  std::vector<vesk_ui::PaintOp> ops;
  // Each of the three is only a floor, so the 0 passed by the other overload changes nothing.
  ops.reserve(std::max({std::size_t{4}, source.lower_size_estimate() + 1, expected}));
  source.drain_into(ops);
  return ops;
}

}  // namespace vesk_paint
