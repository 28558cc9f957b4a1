#pragma once
// What the scene pass keeps of its joint palettes between frames: the two palette stores (made
// from the pass's initial palettes on the first skinned or morphing frame, and grown by the palette
// writer), the baked sets with their matrix list and dirty flag, and the frame's statistics.
#include <vector>

#include "framework/gpu_render/joint_palette/palette_writer.h"
#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/math/vector.h"

namespace vesk_render {

struct SkinPaletteState {
  PaletteStore current;
  PaletteStore previous;
  BakedSets baked_sets;
  std::vector<vesk_math::Mat4> baked;
  bool baked_dirty = false;
  SkinFrameStats stats;
};

}  // namespace vesk_render
