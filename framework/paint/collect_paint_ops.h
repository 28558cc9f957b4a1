#pragma once
// A surface's frame of paint ops in one list: the host drains the pass's iterator once per frame
// and hands the list to a painter.
#include <cstddef>
#include <vector>

#include "framework/paint/paint_pass.h"

namespace vesk_paint {

// Every op of `source` in iteration order: its roots, then the ops chained behind them (the
// iterator's trailing list). The list starts with room for max(4, the iterator's lower estimate
// + 1) ops.
std::vector<vesk_ui::PaintOp> collect_paint_ops(PaintOpIter source);
// The same with room for at least `expected` ops from the start: a caller that knows about how
// many ops come (the last frame's count) saves the list's regrowth.
std::vector<vesk_ui::PaintOp> collect_paint_ops(PaintOpIter source, std::size_t expected);

}  // namespace vesk_paint
