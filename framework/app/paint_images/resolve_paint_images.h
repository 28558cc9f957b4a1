#pragma once
// Before a frame is drawn: make sure every image its ops name is known to the sink that draws it,
// and track arrivals, so that late images fade in and long-missing ones show a spinner.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/app/paint_images/image_requests.h"
#include "framework/app/paint_images/paint_image_state.h"
#include "framework/base/clock.h"
#include "framework/paint/software/paint_image_sink.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_app {

struct PaintImageResolution {
  // Image revision plus delivered count: the retained raster redraws when it changes.
  std::uint64_t revision = 0;
  // The list to draw while fades or spinners are active; nothing means draw the frame's own list.
  std::optional<std::vector<vesk_ui::PaintOp>> ops;
};

PaintImageResolution resolve_paint_images(PaintImageState& state, std::span<const vesk_ui::PaintOp> ops,
                                          vesk_paint::PaintImageSink& sink, const vesk::Clock& clock);

// The arrival bookkeeping on its own (fade and spinner maps, revision bumps), for `now_ms` on the
// host's clock; `names` are the frame's referenced names.
void track_image_arrivals(PaintImageState& state, std::span<const std::string_view> names,
                          const vesk_paint::PaintImageSink& sink, double now_ms);

}  // namespace vesk_app
