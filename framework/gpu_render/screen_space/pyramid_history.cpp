/*
 * Readies the view-sized targets that carry one frame into the next, from three switches:
 * reflections, a reprojection camera and depth tests. Any one of them keeps the pyramid; only
 * reflections keep the history texture, and only a camera keeps the reprojection record. The
 * results stay in the caller's optionals, and the returned flags tell later code what survived
 * from the previous call.
 */
#include "framework/gpu_render/screen_space/pyramid_history.h"

#include <algorithm>

namespace vesk_render {

// A side of 0, as in a minimised window, is raised to 1, because a texture may not have an empty
// side. The struct records the raised size, which later size checks compare against.
SceneHistoryTarget create_scene_history_target(const vesk_gpu::Device& device, vesk_gpu::TextureFormat format,
                                               std::uint32_t width, std::uint32_t height) {
  namespace c = vesk_gpu::c;
  SceneHistoryTarget target;
  target.width = std::max(width, 1u);
  target.height = std::max(height, 1u);
  // A format that `to_c` cannot map falls back to RGBA16Float instead of failing.
  target.texture = device.create_texture(vesk_gpu::TextureDescriptor{
      .label = "scene-history",
      .usage = c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
      .width = target.width,
      .height = target.height,
      .format = vesk_gpu::to_c(format).value_or(c::WGPUTextureFormat::RGBA16Float),
      .mip_level_count = 1});
  target.view = vesk_gpu::create_view(target.texture);
  return target;
}

PyramidHistoryFlags prepare_pyramid_and_history(const PyramidHistoryTargets& targets, const vesk_gpu::Device& device,
                                                bool reflections,
                                                const std::optional<scene::ReprojectionSettings>& camera,
                                                bool depth_tests, const vesk_math::Mat4& view_proj,
                                                std::uint32_t width, std::uint32_t height) {
  // A reference into the caller's state, so every change below lasts into the next call.
  SceneHistoryState& kept = targets.kept;
  if (!reflections && !camera && !depth_tests) {
    targets.pyramid.reset();
    kept = {};
    return {};
  }
  PyramidHistoryFlags flags;
  flags.pyramid_kept = ensure_depth_pyramid_target(targets.pyramid, device, width, height);
  flags.pyramid = true;

  // Raised just as `create_scene_history_target` does. A width of 0 is stored as 1, so comparing
  // the raw 0 with it would remake the texture on every call.
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  if (reflections) {
    flags.history_kept = kept.history && kept.history->width == w && kept.history->height == h;
    // The new texture holds no earlier frame, and since `history_kept` is false here,
    // `history_valid` comes out false too.
    if (!flags.history_kept) kept.history = create_scene_history_target(device, targets.color_format, w, h);
    flags.history = true;
    flags.history_valid = flags.history_kept && camera.has_value();
  } else {
    // Dropping it means that reflections switched on again later start from a new texture, not
    // from an image several frames old.
    kept.history.reset();
  }
  // The record travels with the history: next frame reads it back as the camera its image saw.
  if (camera) {
    kept.reprojection = ReprojectionState{.settings = *camera, .view_proj = view_proj};
  } else {
    kept.reprojection.reset();
  }
  return flags;
}

}  // namespace vesk_render
