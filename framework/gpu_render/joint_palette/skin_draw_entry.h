#pragma once
// A skinned draw of the draw list as the frame's draw entries take it: its pose vector and its
// bind-space bounds, from its palette range or from its baked set's clip. What the entries leave
// for the palette upload of the same frame is kept beside them: the previous model matrices of the
// baked draws that have history, and which skinned draws were baked.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu_render/joint_palette/baked_skins.h"
#include "framework/gpu_render/joint_palette/joint_boxes.h"
#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

struct SkinDrawFrame {
  // The baked draws with a history key, in draw order: last frame's model matrix of each.
  std::vector<vesk_math::Mat4> previous_models;
  // One per skinned draw of the list, in list order: 1 when posed by a baked set.
  std::vector<std::uint8_t> baked;
  SkinFrameStats stats;
  void clear();
};

// The draw's pose and bounds; none for a baked draw whose set or clip is missing (skipped, and
// counted in `frame.stats`). `previous_model` is last frame's model matrix of a draw with a
// history key (this frame's when the history has none), none without a key. The mesh's joint count
// is its last joint box's joint + 1. Errors are the palette-range and joint-count "gather" errors.
std::expected<std::optional<SkinnedDrawPose>, RenderError> skinned_entry_pose(
    const scene::SkinnedDraw& draw, std::uint32_t mesh_id, std::span<const JointBox> boxes,
    std::span<const vesk_math::Mat4> palette, const BakedSkins* baked,
    std::optional<vesk_math::Mat4> previous_model, SkinDrawFrame& frame);

}  // namespace vesk_render
