#pragma once
// A window's retained raster on the CPU path: the frame's op list drawn into the state's
// software canvas. Nothing is drawn when the list and the canvas's inputs are unchanged; a list
// that changed in a few places is redrawn only there when the damage tracking can bound the
// change; anything else redraws the whole canvas. The pixels are the same either way.
#include <vector>

#include "framework/app/surface_frame/surface_frame.h"

namespace vesk_app {

// Equal lengths and every pair equal under ops_equal.
bool same_op_lists(const std::vector<vesk_ui::PaintOp>& a, const std::vector<vesk_ui::PaintOp>& b);

// `key` holds what the list is drawn with (its pixel size and scale, the background it is
// cleared to, the revisions of the fonts and images); `fonts` is the text context the revision
// names. Returns the damage against the frame drawn before; keeps the state's record for the next.
PixelDamage raster_window_ops(SurfaceFrameState& state, std::vector<vesk_ui::PaintOp> ops, const RasterKey& key,
                              const vesk_text::FontStack& fonts);

}  // namespace vesk_app
