#pragma once
// The targets that carry one frame into the next: the depth pyramid (kept in the culling state,
// depth_pyramid_build.h) and "scene-history", last frame's scene colour, with the camera it was
// drawn with. Both follow the view size; a target that survived a frame is reported kept, since
// only then does it hold last frame's contents. The camera record (the draw list's reprojection
// settings with last frame's view-projection) is what the frame graph reads to decide which of
// them the passes import and whether last frame's image lights this one.
#include <cstdint>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"
#include "framework/math/vector.h"
#include "framework/render/scene/reprojection.h"

namespace vesk_render {

// "scene-history": the view size, the scene colour format, one mip, texture-binding and
// render-attachment.
struct SceneHistoryTarget {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
SceneHistoryTarget create_scene_history_target(const vesk_gpu::Device& device, vesk_gpu::TextureFormat format,
                                               std::uint32_t width, std::uint32_t height);

// The camera record stored with the history: the view's reprojection settings and the
// view-projection of the frame the history holds.
struct ReprojectionState {
  scene::ReprojectionSettings settings;
  vesk_math::Mat4 view_proj = vesk_math::Mat4::identity();
};

// What the scene pass keeps between frames besides the pyramid.
struct SceneHistoryState {
  std::optional<SceneHistoryTarget> history;
  std::optional<ReprojectionState> reprojection;
};

// The five availability flags.
struct PyramidHistoryFlags {
  bool pyramid = false;
  bool history = false;
  bool history_valid = false;  // kept, and a camera record says what it holds
  bool history_kept = false;
  bool pyramid_kept = false;
  friend bool operator==(const PyramidHistoryFlags&, const PyramidHistoryFlags&) = default;
};

struct PyramidHistoryTargets {
  std::optional<DepthPyramidTarget>& pyramid;
  SceneHistoryState& kept;
  vesk_gpu::TextureFormat color_format;
};

// `reflections`: screen-space reflections trace the pyramid and read last frame's colour, so they
// want both. `camera`: the view's reprojection settings, which need the pyramid; stored with
// `view_proj` (last frame's view-projection) while they exist. `depth_tests`: occlusion culling
// or contact shadows, which need only the pyramid. With none of the three both targets go and all
// flags are false. The pyramid is kept while the size stays, else made anew; the history likewise
// with `reflections`, valid when kept and a camera record exists, and dropped without.
PyramidHistoryFlags prepare_pyramid_and_history(const PyramidHistoryTargets& targets, const vesk_gpu::Device& device,
                                                bool reflections,
                                                const std::optional<scene::ReprojectionSettings>& camera,
                                                bool depth_tests, const vesk_math::Mat4& view_proj,
                                                std::uint32_t width, std::uint32_t height);

}  // namespace vesk_render
