/*
 * Turns each skinned draw into a pose vector and bounds, then uploads the matrices those vectors
 * index. skinned_draw_pose branches on the pose kind: a palette draw is range-checked, while a
 * baked draw is sampled into two frames and may append its previous model. After the draws,
 * previous_palette_of builds the previous list with those models at its end, and
 * write_skin_palettes stores everything. The indices in the pose vectors hold only if the baked
 * list, the palette list and the order of previous models stay the same until that upload.
 */
#include "framework/gpu_render/joint_palette/skin_frame_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace skin_frame_data_detail {

constexpr std::string_view kGather = "gather";

// Starts inverted so that the first box added sets both corners. Boxes that are empty after the
// transform are skipped.
struct SkinBoxUnion {
  vesk_math::Aabb box{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::infinity()},
                      {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()}};

  void add(const vesk_math::Aabb& joint_box, const vesk_math::Mat4& matrix) {
    const vesk_math::Aabb moved = vesk_math::transform_aabb(joint_box, matrix);
    if (moved.empty()) return;
    box.min = {std::min(box.min.x, moved.min.x), std::min(box.min.y, moved.min.y), std::min(box.min.z, moved.min.z)};
    box.max = {std::max(box.max.x, moved.max.x), std::max(box.max.y, moved.max.y), std::max(box.max.z, moved.max.z)};
  }
  // Nothing, or a box without extent on some axis the other way round, reads as all zeros.
  vesk_math::Aabb result() const { return box.empty() ? vesk_math::Aabb{} : box; }
};

}  // namespace skin_frame_data_detail

using namespace skin_frame_data_detail;

std::expected<void, RenderError> check_palette_draw(std::uint32_t mesh_id, std::uint32_t first, std::uint32_t count,
                                                    std::uint32_t palette_size, std::uint32_t mesh_joints) {
  // The sum is taken in 64 bits, so a large `first` cannot wrap round and pass the range check.
  const std::uint64_t end = std::uint64_t{first} + count;
  if (end <= palette_size && count >= mesh_joints) return {};
  return std::unexpected(RenderError{Backend{
      kGather, fmt::format("skinned draw of mesh {} reads palette matrices {}..{} of {} but the mesh addresses {} "
                           "joints; push one matrix per joint with FrameDrawList::push_skinned",
                           mesh_id, first, end, palette_size, mesh_joints)}});
}

// With 10 looping frames at 30 per second, time 0.35 gives p 10.5, which wraps to 0.5: frame 0,
// next 1, t 0.5. A p of -0.5 becomes 9.5: frame 9, next 0, t 0.5. Without looping, a p of 12 is
// held at 9: frame 9 twice, t 0.
ClipSample sample_baked_clip(const BakedClip& clip, float time, float speed) {
  double p = double{time} * double{speed} * double{clip.frames_per_second};
  // An infinite or NaN p would carry NaN into the conversion to an integer frame below, which is
  // undefined.
  if (!std::isfinite(p)) p = 0;
  // At least one frame, since fmod by 0 gives NaN and clamp needs its upper bound not below its
  // lower one.
  const std::uint32_t frames = std::max(clip.frame_count, 1u);
  const double n = frames;
  double e = 0;
  if (clip.looping) {
    e = std::fmod(p, n);
    if (e < 0) e += n;
  } else {
    e = std::clamp(p, 0.0, n - 1);
  }
  // Adding n to a tiny negative remainder can round to exactly n. The min then keeps the last
  // frame and t becomes 1, which lands fully on the next frame, 0.
  const auto frame = static_cast<std::uint32_t>(std::min(n - 1, std::floor(e)));
  const std::uint32_t next = frame + 1 < frames ? frame + 1 : (clip.looping ? 0 : frame);
  return {frame, next, static_cast<float>(e - frame)};
}

std::expected<std::optional<BakedPose>, RenderError> baked_draw_pose(const BakedSets& sets, const BakedDraw& draw,
                                                                     std::uint32_t mesh_id, std::uint32_t mesh_joints) {
  const auto found = sets.find(draw.set);
  // A missing set or clip is an empty result rather than an error, so one such draw does not fail
  // the frame.
  if (found == sets.end() || draw.clip >= found->second.clips.size()) return std::optional<BakedPose>{};
  const BakedSet& set = found->second;
  const BakedClip& clip = set.clips[draw.clip];
  if (set.joint_count < mesh_joints) {
    return std::unexpected(RenderError{Backend{
        kGather, fmt::format("baked set has {} joints but skinned mesh {} addresses {}; bake the set from the mesh's "
                             "skeleton",
                             set.joint_count, mesh_id, mesh_joints)}});
  }
  const ClipSample sample = sample_baked_clip(clip, draw.time, draw.speed);
  // Frame numbers become matrix indices in the whole baked list: with base 100, 20 joints,
  // first_frame 5 and sampled frame 3, the frame starts at 100 + 8 x 20 = 260.
  return BakedPose{set.base + (clip.first_frame + sample.frame) * set.joint_count,
                   set.base + (clip.first_frame + sample.next) * set.joint_count, set.joint_count, sample.t};
}

// Both frames are joined because a linear blend of their matrices puts a point on the line between
// its two moved positions, which the union box contains.
vesk_math::Aabb baked_draw_bounds(std::span<const JointBox> boxes, std::span<const vesk_math::Mat4> baked,
                                  const BakedPose& pose) {
  SkinBoxUnion bounds;
  for (const std::uint32_t frame : {pose.matrix_a, pose.matrix_b}) {
    for (const JointBox& joint : boxes) {
      // A frame index is already the first matrix of that frame, so the joint number is simply
      // added.
      const std::uint64_t matrix = std::uint64_t{frame} + joint.joint;
      if (matrix < baked.size()) bounds.add(joint.box, baked[matrix]);
    }
  }
  return bounds.result();
}

PoseVector palette_pose_vector(std::uint32_t baked_matrices, std::uint32_t first) {
  // The current palette has the baked list in front and the previous one does not, hence two
  // indices: with 300 baked matrices and first 12, x is 312 and z is 12.
  return {baked_matrices + first, 0, first, 0};
}

PoseVector baked_pose_vector(const BakedPose& pose, std::uint32_t palette_size,
                             std::optional<std::uint32_t> history_index) {
  // Previous models follow the palette list in the previous palette: with 500 palette matrices,
  // history index 2 is entry 502, stored with the top bit set. This takes the place of the joint
  // count.
  const std::uint32_t y = history_index ? (palette_size + *history_index) | pose_history_bit : pose.joints;
  // The weight travels as its raw float bits, not as a converted integer.
  return {pose.matrix_a, y, pose.matrix_b, std::bit_cast<std::uint32_t>(pose.t)};
}

std::expected<std::optional<SkinnedDrawPose>, RenderError> skinned_draw_pose(const SkinnedDrawInput& draw,
                                                                             const SkinnedMeshJoints& mesh,
                                                                             const SkinFrameLists& lists,
                                                                             std::vector<vesk_math::Mat4>& previous_models,
                                                                             SkinFrameStats& stats) {
  const auto palette_size = static_cast<std::uint32_t>(lists.palette.size());
  if (!draw.baked) {
    auto checked = check_palette_draw(draw.mesh_id, draw.first, draw.count, palette_size, mesh.joint_count);
    if (!checked) return std::unexpected(checked.error());
    // The bounds are taken only after the range check, which has shown that the draw's matrices
    // lie inside the list.
    return SkinnedDrawPose{palette_pose_vector(static_cast<std::uint32_t>(lists.baked.size()), draw.first),
                           skinned_draw_bounds(mesh.boxes, lists.palette, draw.count, draw.first)};
  }
  auto pose = baked_draw_pose(lists.sets, draw.baked_pose, draw.mesh_id, mesh.joint_count);
  if (!pose) return std::unexpected(pose.error());
  if (!pose->has_value()) {
    ++stats.missing_baked;
    return std::optional<SkinnedDrawPose>{};
  }
  std::optional<std::uint32_t> history_index;
  if (draw.previous_model) {
    // The index is read before the push, and failed or missing draws have already returned, so
    // indices run from 0 without gaps.
    history_index = static_cast<std::uint32_t>(previous_models.size());
    previous_models.push_back(*draw.previous_model);
  }
  return SkinnedDrawPose{baked_pose_vector(**pose, palette_size, history_index),
                         baked_draw_bounds(mesh.boxes, lists.baked, **pose)};
}

std::vector<vesk_math::Mat4> previous_palette_of(std::span<const vesk_math::Mat4> palette,
                                                 std::span<const PaletteDrawPrevious> draws,
                                                 std::span<const vesk_math::Mat4> previous_models) {
  const auto palette_size = static_cast<std::uint32_t>(palette.size());
  std::vector<vesk_math::Mat4> previous(palette.size(), vesk_math::Mat4{});
  for (const PaletteDrawPrevious& draw : draws) {
    if (draw.first >= palette_size) continue;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{draw.first} + draw.count, palette_size);
    // A history with another joint count cannot be matched joint by joint. The fallback uses this
    // frame's model and matrices, so such a draw shows no motion of its own.
    const bool recorded = draw.history && draw.history->joints.size() == draw.count;
    for (std::uint32_t u = 0; draw.first + u < end; ++u) {
      previous[draw.first + u] = recorded ? vesk_math::mat4_multiply(draw.history->world, draw.history->joints[u])
                                          : vesk_math::mat4_multiply(draw.model, palette[draw.first + u]);
    }
  }
  // These must come straight after the palette entries, where baked_pose_vector points.
  previous.insert(previous.end(), previous_models.begin(), previous_models.end());
  return previous;
}

// The joints go first because their write asks for room up to baked count + joint count. In
// texture form this sizes the palette for both lists, even with no joints, so the baked write that
// follows does not grow it again.
std::expected<bool, RenderError> write_skin_palettes(SkinPalettes palettes, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits,
                                                     std::span<const vesk_math::Mat4> baked, bool& baked_dirty,
                                                     std::span<const vesk_math::Mat4> joints,
                                                     std::span<const vesk_math::Mat4> previous, SkinFrameStats& stats) {
  stats.peak_joints = std::max(stats.peak_joints, static_cast<std::uint32_t>(joints.size()));
  stats.previous_matrices = static_cast<std::uint32_t>(previous.size());
  auto joints_written =
      write_joint_palette(palettes.current, device, limits, static_cast<std::uint32_t>(baked.size()), joints);
  if (!joints_written) return std::unexpected(joints_written.error());
  auto previous_written = write_joint_palette(palettes.previous, device, limits, 0, previous);
  if (!previous_written) return std::unexpected(previous_written.error());
  bool recreated = *joints_written || *previous_written;
  // A recreated current palette has lost the baked matrices even when the list is unchanged. The
  // previous palette holds none, so its recreation does not matter here.
  if (!baked.empty() && (baked_dirty || *joints_written)) {
    auto baked_written = write_joint_palette(palettes.current, device, limits, 0, baked);
    if (!baked_written) return std::unexpected(baked_written.error());
    recreated = recreated || *baked_written;
  }
  // Reached only when the writes succeeded; a list that was dirty stays dirty after an error and
  // is uploaded by a later call.
  baked_dirty = false;
  return recreated;
}

}  // namespace vesk_render
