#pragma once
// The pixels the clips in force still let through while an op list is walked, for the passes that
// must know what can show without drawing anything (scene images, side layers); and the pixel
// extents of a clip path and of a turned image, which those passes and the bounds pass share.
#include <cstdint>
#include <vector>

#include "framework/gpu_render/pixel_rect.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

struct ClipExtentStack {
  std::vector<PixelRect> entries;  // an entry may be (0, 0, 0, 0): nothing under it can show
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The last entry, or the whole surface.
  PixelRect in_force() const;
};

// Pushes for clip_push, soft_clip_push and clip_path (at device scale), pops for the two pops (a
// pop on an empty stack does nothing); other kinds leave the stack as it is.
void apply_clip_extent(ClipExtentStack& stack, const vesk_ui::PaintOp& op);

// The clip path's transformed bounds, the high edges one pixel further, within `in_force`;
// (0, 0, 0, 0) for no path or bounds that are not finite.
PixelRect clip_path_extent(const vesk_ui::ClipPath& clip, PixelRect in_force);

// The pixels an image_rect can cover: the destination turned by `angle_deg` about its centre with
// its width scaled by |s| (s counts as 1 below 1e-6 in size), united with the unturned destination,
// one pixel larger on every side.
PixelRect image_op_bounds(float x, float y, float w, float h, float angle_deg, float s);

}  // namespace vesk_render
