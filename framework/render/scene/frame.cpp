/*
 * Appends per-draw data to shared flat lists, handing back index ranges that outlast reallocation.
 */
#include "framework/render/scene/frame.h"

namespace vesk_render::scene {

ListRange FrameDrawList::push_skinned(SkinnedDraw draw, std::span<const vesk_math::Mat4> joints) {
  // Measured before the insert: 10 matrices held and 4 joints give (10, 4).
  const ListRange range{static_cast<std::uint32_t>(palette.size()), static_cast<std::uint32_t>(joints.size())};
  palette.insert(palette.end(), joints.begin(), joints.end());
  draw.palette_start = range.first;
  draw.joint_count = range.count;
  skinned.push_back(std::move(draw));
  return range;
}

ListRange FrameDrawList::push_morph_weights(std::span<const float> weights) {
  // With 7 weights held, an empty span would otherwise give (7, 0), unequal to the unmorphed (0,
  // 0).
  if (weights.empty()) return {};
  const ListRange range{static_cast<std::uint32_t>(morph_weights.size()), static_cast<std::uint32_t>(weights.size())};
  morph_weights.insert(morph_weights.end(), weights.begin(), weights.end());
  return range;
}

}  // namespace vesk_render::scene
