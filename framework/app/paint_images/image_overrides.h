#pragma once
// The frame's op list as it is drawn while images load: a spinner in place of an image still
// missing after the spinner delay, and a fade on an image that has just arrived.
#include <optional>
#include <span>
#include <vector>

#include "framework/app/paint_images/paint_image_state.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_app {

// Nothing when both override maps are empty (the list is drawn as it is, with no allocation);
// otherwise the rewritten list, transitions rewritten inside.
std::optional<std::vector<vesk_ui::PaintOp>> apply_image_overrides(const PaintImageState& state,
                                                                   std::span<const vesk_ui::PaintOp> ops);

// The twelve spokes drawn for a loading image_rect, appended to `out`; nothing when the image
// is invisible (opacity times tint alpha at most 0) or has no size.
void append_loading_indicator(const vesk_ui::PaintOp::ImageRect& image, float phase, std::vector<vesk_ui::PaintOp>& out);

// Whether the atlas request, an image request or an arrival is still in flight.
bool image_work_pending(const PaintImageState& state);

}  // namespace vesk_app
