#pragma once
// A decoration layer's paint turned into the paint ops that draw it into the decorated rectangle.
// The layout engine's paint pass calls it for each Decoration effect of a node.
#include <vector>

#include "framework/ui/paint/paint_op.h"
#include "framework/ui/style/effect.h"

namespace vesk_paint {

// Nothing when a rectangle value or the opacity is not finite, or the width, height or opacity is
// not positive; an opacity above 1 counts as 1. A vector scene's clip ends are kept balanced: an
// end without its clip is dropped and a clip still open is closed after the last item, so the
// ops never close a clip of the node around them.
std::vector<vesk_ui::PaintOp> decoration_paint_ops(const vesk_ui::DecorationPaint& paint, float x0, float y0, float x1,
                                                   float y1, float opacity);

}  // namespace vesk_paint
