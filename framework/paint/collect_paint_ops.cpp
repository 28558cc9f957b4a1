#include "framework/paint/collect_paint_ops.h"

#include <algorithm>
#include <utility>

namespace vesk_paint {

std::vector<vesk_ui::PaintOp> collect_paint_ops(PaintOpIter source) {
  std::vector<vesk_ui::PaintOp> ops;
  ops.reserve(std::max<std::size_t>(4, source.lower_size_estimate() + 1));
  while (std::optional<vesk_ui::PaintOp> op = source.next()) ops.push_back(std::move(*op));
  return ops;
}

}  // namespace vesk_paint
