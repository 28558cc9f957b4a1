/*
 * Stores what the next frame needs to know about this one, and answers for cameras that have no
 * stored matrix. `record_frame_history` empties each container and refills it, keying draws by
 * their id and cameras by position. It must run after the frame's entries are built, since those
 * still read the previous contents.
 */
#include "framework/gpu_render/scene_draws/frame_history.h"

#include <algorithm>

#include "framework/base/fatal.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace frame_history_detail {

// Draws without an id return before the range check, so only weights that will be kept are
// checked.
void keep_weights(FrameHistory& history, const scene::FrameDrawList& list, const scene::Instance& instance) {
  if (instance.pick_id == 0 || instance.morph.count == 0) return;
  // Summed in 64 bits: first 0xffffffff with count 2 would wrap to 1 in 32 bits and pass the
  // check.
  const std::uint64_t end = std::uint64_t{instance.morph.first} + instance.morph.count;
  if (end > list.morph_weights.size()) vesk::fatal("a draw's morph weights lie past the draw list's weights");
  const auto first = list.morph_weights.begin() + instance.morph.first;
  history.morph_weights[instance.pick_id].assign(first, first + instance.morph.count);
}

}  // namespace frame_history_detail

void record_frame_history(FrameHistory& history, const vesk_math::Mat4& main_view_proj,
                          std::span<const camera::FrameCamera> cameras, const scene::FrameDrawList& list,
                          std::span<const std::uint8_t> baked) {
  history.valid = 1;
  history.main_view_proj = main_view_proj;
  history.cameras.clear();
  for (const camera::FrameCamera& camera : cameras) history.cameras.emplace_back(camera::camera_view_proj(camera));
  history.instances.clear();
  history.morph_weights.clear();
  for (const scene::Instance& instance : list.instances) {
    // When two instances share an id, the later one's matrix stays.
    if (instance.pick_id != 0) history.instances[instance.pick_id] = vesk_math::transform3d_to_mat4(instance.transform);
  }
  for (const scene::Instance& instance : list.instances) frame_history_detail::keep_weights(history, list, instance);
  for (const scene::SkinnedDraw& draw : list.skinned) frame_history_detail::keep_weights(history, list, draw.instance);
  history.skinned.clear();
  for (std::size_t i = 0; i < list.skinned.size(); ++i) {
    const scene::SkinnedDraw& draw = list.skinned[i];
    const std::uint32_t id = draw.instance.pick_id;
    if (id == 0) continue;
    const vesk_math::Mat4 world = vesk_math::transform3d_to_mat4(draw.instance.transform);
    // A `baked` list shorter than the skinned list leaves the remaining draws unbaked, and the
    // default empty span leaves all of them so.
    if (i < baked.size() && baked[i] != 0) {
      history.instances[id] = world;
      continue;
    }
    if (draw.palette_start > list.palette.size()) vesk::fatal("a skinned draw's first joint lies past the palette");
    // The check above keeps this subtraction from wrapping. Only the start is fatal; a count
    // running past the end is cut: start 90 with 20 joints in a palette of 100 keeps 10.
    const std::size_t count = std::min<std::size_t>(draw.joint_count, list.palette.size() - draw.palette_start);
    const auto first = list.palette.begin() + draw.palette_start;
    SkinnedHistory& kept = history.skinned[id];
    kept.world = world;
    kept.joints.assign(first, first + static_cast<std::ptrdiff_t>(count));
  }
}

void previous_view_projections(std::vector<vesk_math::Mat4>& out, std::span<const camera::FrameCamera> cameras,
                               const FrameHistory& history) {
  out.clear();
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    // Cameras are matched by position alone, so reordering them between frames pairs a camera with
    // another's matrix. An added camera falls back to its current one.
    if (i < history.cameras.size() && history.cameras[i]) {
      out.push_back(*history.cameras[i]);
    } else {
      out.push_back(camera::camera_view_proj(cameras[i]));
    }
  }
}

std::array<float, 4> view_bend(const std::optional<camera::BendView>& bend, const camera::FrameCamera& camera) {
  if (!bend) return {};
  return camera::bend_shader_vector(bend->gpu_params(camera));
}

}  // namespace vesk_render
