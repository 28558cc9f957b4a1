#pragma once
// What the scene pass keeps of its joint palettes between frames: the two palette stores (made
// from the pass's initial palettes on the first skinned or morphing frame, and grown by the palette
// writer) and the frame's statistics. The baked sets live beside them in the pass (baked_skins.h),
// registered before any frame made the stores.
#include <vector>

#include "framework/gpu_render/joint_palette/palette_writer.h"
#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/math/vector.h"

namespace vesk_render {

struct SkinPaletteState {
  PaletteStore current;
  PaletteStore previous;
  SkinFrameStats stats;
};

}  // namespace vesk_render
