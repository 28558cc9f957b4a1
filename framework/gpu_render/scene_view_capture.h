#pragma once
// The last image of a scene the UI shows, read back for a capture: the colour target of the
// viewport renderer (or the offscreen scene image) of that name, drawn through the RGBA8
// scene-viewport composite so the bytes are the sRGB-encoded colour the window shows.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/gpu_render/frame_compositor.h"

namespace vesk_render {

struct SceneViewPixels {
  std::vector<std::uint8_t> rgba;  // row-major, 4 bytes a texel, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The pixels at the renderer's colour target size. Nothing when no scene of that name (bytes
// compared exactly) has a renderer, its target has no size, the presenter has no GPU, or the
// readback fails: for a capture all of these mean the scene was not drawn.
std::optional<SceneViewPixels> read_scene_view_pixels(SurfacePresenter& presenter, std::string_view name);

}  // namespace vesk_render
