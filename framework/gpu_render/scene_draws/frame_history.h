#pragma once
// Last frame's transforms and view-projections, for motion vectors, temporal anti-aliasing and the
// first culling phase. At the end of its preparation a frame replaces the history with itself,
// keyed by the draws' stable ids (`Instance::pick_id`); id 0 marks a draw without one, which leaves
// no history. The maps are cleared, not dropped, so their storage serves the next frame.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/math/vector.h"
#include "framework/render/camera/bend.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

struct SkinnedHistory {
  vesk_math::Mat4 world;
  std::vector<vesk_math::Mat4> joints;
};

struct FrameHistory {
  std::uint64_t valid = 0;
  vesk_math::Mat4 main_view_proj = vesk_math::Mat4::identity();
  std::vector<std::optional<vesk_math::Mat4>> cameras;
  std::unordered_map<std::uint32_t, vesk_math::Mat4> instances;
  std::unordered_map<std::uint32_t, std::vector<float>> morph_weights;
  std::unordered_map<std::uint32_t, SkinnedHistory> skinned;
};

// Replaces the history with this frame. `baked[i]` is non-zero when skinned draw i takes its
// joints from a baked set (the joint palette decides); such a draw keeps only its world matrix,
// in the instance map. A weight or joint range past the draw list's lists stops the program.
void record_frame_history(FrameHistory& history, const vesk_math::Mat4& main_view_proj,
                          std::span<const camera::FrameCamera> cameras, const scene::FrameDrawList& list,
                          std::span<const std::uint8_t> baked = {});

// One matrix per camera, in camera order: last frame's when the history has one at that place,
// else the camera's current view-projection (no camera motion).
void previous_view_projections(std::vector<vesk_math::Mat4>& out, std::span<const camera::FrameCamera> cameras,
                               const FrameHistory& history);

// (curvature, start, horizontal forward x, z) of the view's bend, four zeros without one.
std::array<float, 4> view_bend(const std::optional<camera::BendView>& bend, const camera::FrameCamera& camera);

}  // namespace vesk_render
