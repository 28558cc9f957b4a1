#pragma once
// Ops painted in a rotated node's own frame carried onto the surface through the node's matrix.
// Rectangle kinds cannot hold a rotation, so they become paths; kinds whose painters only know
// upright rectangles keep their shape, scaled, with the centre moved where the matrix puts it.
#include <vector>

#include "framework/math/affine2d.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint {

// The image of `op` under `matrix` appended to `out`; `scale` and `rotation_deg` are the matrix's
// own scale and rotation, which the kinds that stay rectangles take directly.
void transform_paint_op(const vesk_ui::PaintOp& op, const vesk_math::Affine2d& matrix,
                        std::vector<vesk_ui::PaintOp>& out, float scale, float rotation_deg);

}  // namespace vesk_paint
