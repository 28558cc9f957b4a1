#pragma once
// Stroking as an outline: the stroked shape of a path, in the path's own units. Each open subpath
// becomes one polygon (one side forward, the end cap, the other side back, the start cap) and each
// closed one two rings, wound so that filling the result with the non-zero rule paints the
// stroke. Dashes are applied first. The caller transforms the outline, which scales the line
// width with the drawing.
#include "framework/ui/style/effect.h"

namespace vesk_vector {

// `tolerance` is the flattening tolerance in path units. A width that is not finite and above 0
// gives an empty path.
vesk_ui::VectorPath stroke_outline(const vesk_ui::VectorPath& path, const vesk_ui::Stroke& stroke, double tolerance);

}  // namespace vesk_vector
