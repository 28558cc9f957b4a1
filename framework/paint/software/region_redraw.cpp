// A frame redrawn only where its list changed: the region cleared and the ops that reach it run
// again with the region as the outermost clip, so every other pixel keeps last frame's value.
#include <algorithm>
#include <cmath>

#include "framework/paint/software/software_canvas.h"

namespace vesk_paint::software {
namespace {

// Keeps one running depth for all clip kinds, so push, pop, pop returns true at the third op,
// where the depth is already 0. Clips still open at the end are accepted, since redraw_region
// closes and clears them itself.
bool pops_unpushed_clip(std::span<const vesk_ui::PaintOp> ops) {
  std::size_t depth = 0;
  for (const vesk_ui::PaintOp& op : ops) {
    const auto& v = op.value;
    if (std::holds_alternative<vesk_ui::PaintOp::ClipPush>(v) || std::holds_alternative<vesk_ui::PaintOp::ClipPath>(v) ||
        std::holds_alternative<vesk_ui::PaintOp::SoftClipPush>(v)) {
      ++depth;
    } else if (std::holds_alternative<vesk_ui::PaintOp::ClipPop>(v) ||
               std::holds_alternative<vesk_ui::PaintOp::SoftClipPop>(v)) {
      if (depth == 0) return true;
      --depth;
    }
  }
  return false;
}

}  // namespace

bool SoftwareCanvas::can_redraw_region(std::span<const vesk_ui::PaintOp> ops, float scale) {
  const Margin margin = list_pixel_margin(ops, scale);
  // A redraw runs on the target as it stands, without the enlarged frame of draw_with_margin, so a
  // margin on one side alone is enough to refuse.
  if (margin.left != 0 || margin.top != 0 || margin.right != 0 || margin.bottom != 0) return false;
  return !pops_unpushed_clip(ops);
}

void SoftwareCanvas::redraw_region(std::span<const vesk_ui::PaintOp> ops, std::span<const std::size_t> chosen,
                                   PixelRect region, std::uint32_t clear) {
  reset_list_state();
  const std::uint32_t x0 = std::min(region.x, width), y0 = std::min(region.y, height);
  // The far edges are held to the target before they are narrowed to 32 bits: x 90 with width 20
  // on a target 100 wide gives columns 90 to 99.
  const auto x1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(region.right(), width));
  const auto y1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(region.bottom(), height));
  if (x0 >= x1 || y0 >= y1) return;
  std::array<std::uint8_t, 4> bytes{};
  // The lowest byte of the packed colour goes first, so 0x44332211 is written as 11 22 33 44.
  for (std::size_t c = 0; c < 4; ++c) bytes[c] = static_cast<std::uint8_t>(clear >> (8 * c));
  for (std::uint32_t row = y0; row < y1; ++row) {
    std::uint8_t* p = pixels.data() + (std::size_t{row} * width + x0) * 4;
    for (std::uint32_t column = x0; column < x1; ++column, p += 4) std::copy(bytes.begin(), bytes.end(), p);
  }
  clip_stack.push_back(PixelRect{x0, y0, x1 - x0, y1 - y0});
  const bool scaled = std::fabs(scale - 1.0f) > 1e-6f;
  for (const std::size_t index : chosen) {
    if (index >= ops.size()) continue;
    if (scaled) {
      run_op(ops[index].scaled(scale, scale, 0.0f, 0.0f));
    } else {
      run_op(ops[index]);
    }
  }
  // Has to come before the clears below, which would throw away the saved bytes that open soft
  // clips are restored from.
  close_open_scopes();
  clip_stack.clear();
  soft_clips.clear();
  blend_stack.clear();
}

}  // namespace vesk_paint::software
