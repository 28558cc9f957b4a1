/*
 * Translates one draw-list entry into a SkinnedDrawInput and hands it to skinned_draw_pose,
 * collecting side results in the SkinDrawFrame, which is to be cleared before a new list is
 * walked.
 */
#include "framework/gpu_render/joint_palette/skin_draw_entry.h"

namespace vesk_render {

void SkinDrawFrame::clear() {
  previous_models.clear();
  baked.clear();
  // The other statistics stay; peak_joints is a running maximum across frames.
  stats.missing_baked = 0;
}

std::expected<std::optional<SkinnedDrawPose>, RenderError> skinned_entry_pose(
    const scene::SkinnedDraw& draw, std::uint32_t mesh_id, std::span<const JointBox> boxes,
    std::span<const vesk_math::Mat4> palette, const BakedSkins* baked,
    std::optional<vesk_math::Mat4> previous_model, SkinDrawFrame& frame) {
  static const BakedSkins kNoBakedSkins;
  const BakedSkins& skins = baked != nullptr ? *baked : kNoBakedSkins;
  const bool is_baked = draw.pose == scene::SkinPose::baked;
  // Pushed before the pose is computed, so skipped draws keep their place in the list order too.
  frame.baked.push_back(is_baked ? 1 : 0);
  SkinnedDrawInput input;
  input.mesh_id = mesh_id;
  input.first = draw.palette_start;
  input.count = draw.joint_count;
  input.baked = is_baked;
  input.baked_pose = BakedDraw{IdPair{draw.baked_set[0], draw.baked_set[1]}, draw.clip, draw.speed, draw.time};
  // Only a baked draw takes its previous model through the previous palette; a palette draw's
  // previous matrices already carry last frame's model.
  if (is_baked) input.previous_model = previous_model;
  // Boxes are in joint order, so the last one holds the highest joint.
  const SkinnedMeshJoints joints{boxes.empty() ? 0u : std::uint32_t{boxes.back().joint} + 1u, boxes};
  return skinned_draw_pose(input, joints, SkinFrameLists{palette, skins.matrices, skins.sets}, frame.previous_models,
                           frame.stats);
}

}  // namespace vesk_render
