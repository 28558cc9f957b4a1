#pragma once
// What a scene frame's skinned draws put into the joint palettes, computed on the CPU: the range
// checks of palette draws, the sampling of baked clips, the pose vector a skinned instance row
// carries, the bounds of a skinned draw, and the three palette writes of a frame.
//
// Palette layout: the baked matrix list (B matrices) first, then the frame's palette list (J).
// Previous palette: one world matrix per palette matrix (J), then the previous model matrices of
// the baked draws that have history (H).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/joint_palette/joint_boxes.h"
#include "framework/gpu_render/joint_palette/palette_writer.h"
#include "framework/math/spatial.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"

namespace vesk_render {

// A palette draw reads matrices first .. first + count - 1 of a list of `palette_size`; it must
// stay inside it and push at least one matrix per joint the mesh addresses (more are accepted).
std::expected<void, RenderError> check_palette_draw(std::uint32_t mesh_id, std::uint32_t first, std::uint32_t count,
                                                    std::uint32_t palette_size, std::uint32_t mesh_joints);

// A palette draw's bounds are the gather's `skinned_draw_bounds` (joint count `count`, first
// palette index `first`).

struct BakedClip {
  std::uint32_t first_frame = 0;
  std::uint32_t frame_count = 1;  // at least 1
  float frames_per_second = 30;
  bool looping = true;
};
// A set's frames lie in the baked matrix list from `base` on, each `joint_count` matrices.
struct BakedSet {
  std::vector<BakedClip> clips;
  std::uint32_t joint_count = 0;
  std::uint32_t base = 0;
};
using BakedSets = std::unordered_map<IdPair, BakedSet, IdPairHash>;

// The two frames a playback time falls between and the blend weight of the second.
struct ClipSample {
  std::uint32_t frame = 0;
  std::uint32_t next = 0;
  float t = 0;
  bool operator==(const ClipSample&) const = default;
};
// p = time x speed x frames per second (0 when not finite); a looping clip wraps p into its
// frames (negative times from the end), any other is clamped to its first and last frame.
ClipSample sample_baked_clip(const BakedClip& clip, float time, float speed);

struct BakedPose {
  std::uint32_t matrix_a = 0;  // first matrix of the frame in the baked list
  std::uint32_t matrix_b = 0;
  std::uint32_t joints = 0;    // the set's joint count
  float t = 0;
};
struct BakedDraw {
  IdPair set;
  std::uint32_t clip = 0;
  float speed = 1;
  float time = 0;
};
// The pose of a baked draw; none when its set or clip is missing, which the caller skips and
// counts. A set with fewer joints than the mesh addresses fails the frame.
std::expected<std::optional<BakedPose>, RenderError> baked_draw_pose(const BakedSets& sets, const BakedDraw& draw,
                                                                     std::uint32_t mesh_id, std::uint32_t mesh_joints);
// The union of the joint boxes carried by frame A's and by frame B's matrices; joints whose
// matrix lies outside the baked list are left out. All six values 0 when nothing is left.
vesk_math::Aabb baked_draw_bounds(std::span<const JointBox> boxes, std::span<const vesk_math::Mat4> baked,
                                  const BakedPose& pose);

// The pose vector at offset 64 of the 80-byte skinned instance row.
struct PoseVector {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
  std::uint32_t w = 0;
  bool operator==(const PoseVector&) const = default;
};
inline constexpr std::uint32_t pose_history_bit = 0x80000000u;
// (B + first, 0, first, 0).
PoseVector palette_pose_vector(std::uint32_t baked_matrices, std::uint32_t first);
// (A, joints, B, t bits), or with `history_index` k: (A, (J + k) | bit 31, B, t bits).
PoseVector baked_pose_vector(const BakedPose& pose, std::uint32_t palette_size,
                             std::optional<std::uint32_t> history_index);

// The frame's skinning statistics.
struct SkinFrameStats {
  std::uint32_t missing_baked = 0;  // baked draws skipped for a missing set or clip
  std::uint32_t peak_joints = 0;    // the largest frame palette seen
  std::uint32_t previous_matrices = 0;
};

// A skinned draw as the draw preparation sees it.
struct SkinnedDrawInput {
  std::uint32_t mesh_id = 0;
  std::uint32_t first = 0;  // palette pose: its matrices in the frame's palette list
  std::uint32_t count = 0;
  bool baked = false;
  BakedDraw baked_pose;
  // Baked draws with a history key: last frame's model matrix (or this frame's when the history
  // has none); none without a key.
  std::optional<vesk_math::Mat4> previous_model;
};
// The skinned mesh's joints, from the mesh store's skinned entry.
struct SkinnedMeshJoints {
  std::uint32_t joint_count = 0;
  std::span<const JointBox> boxes;
};
struct SkinnedDrawPose {
  PoseVector pose;
  vesk_math::Aabb bounds;
};
// The frame's palette inputs a draw reads.
struct SkinFrameLists {
  std::span<const vesk_math::Mat4> palette;  // the frame's palette list (J)
  std::span<const vesk_math::Mat4> baked;    // the baked matrix list (B)
  const BakedSets& sets;
};
// The pose and bounds of one skinned draw, in draw-list order. A palette draw is checked against
// the list and the mesh's joints; a baked draw samples its clip, and with a previous model appends
// it to `previous_models` and points the pose at it. None (counted in `stats`) for a baked draw
// whose set or clip is missing: the draw is skipped. Errors are the "gather" errors.
std::expected<std::optional<SkinnedDrawPose>, RenderError> skinned_draw_pose(const SkinnedDrawInput& draw,
                                                                             const SkinnedMeshJoints& mesh,
                                                                             const SkinFrameLists& lists,
                                                                             std::vector<vesk_math::Mat4>& previous_models,
                                                                             SkinFrameStats& stats);

// What the frame history recorded last frame for a palette draw's history key.
struct PaletteDrawHistory {
  vesk_math::Mat4 world;
  std::span<const vesk_math::Mat4> joints;
};
struct PaletteDrawPrevious {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  vesk_math::Mat4 model;                      // this frame's
  std::optional<PaletteDrawHistory> history;  // when its key is not 0 and the history holds it
};
// The previous palette: J entries, zero where no palette draw reaches, each palette draw's
// matrices as last frame's world x joint when the history holds exactly `count` joints for it,
// else this frame's model x palette matrix; then the baked draws' previous model matrices.
std::vector<vesk_math::Mat4> previous_palette_of(std::span<const vesk_math::Mat4> palette,
                                                 std::span<const PaletteDrawPrevious> draws,
                                                 std::span<const vesk_math::Mat4> previous_models);

struct SkinPalettes {
  PaletteStore& current;
  PaletteStore& previous;
};
// The frame's three palette writes in order: the frame's joints at the baked count, the previous
// palette at 0, then the baked list at 0 when it is not empty and either dirty or lost by a
// recreation in the first write (the dirty flag is then cleared). True when any write recreated a
// palette, so the group-1 sets need rebuilding. Errors pass through unchanged. Notes the peak
// joint count and the previous palette's size in `stats`.
std::expected<bool, RenderError> write_skin_palettes(SkinPalettes palettes, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits,
                                                     std::span<const vesk_math::Mat4> baked, bool& baked_dirty,
                                                     std::span<const vesk_math::Mat4> joints,
                                                     std::span<const vesk_math::Mat4> previous, SkinFrameStats& stats);

}  // namespace vesk_render
