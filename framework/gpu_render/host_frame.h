#pragma once
// What a host hands its presenter for one frame: the scenes it shows (drawn straight into a
// rectangle, or rendered offscreen and placed by the ops as "scene:" images), the colour LUTs it
// names, the optional post-processing block, the clear colour and the paint ops.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu_render/color_lut.h"
#include "framework/gpu_render/pixel_rect.h"
#include "framework/render/camera/post_settings.h"
#include "framework/render/scene_data.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// One scene of one frame, shared with the host that built it.
struct SceneFrame {
  std::shared_ptr<const SceneData> data;
};

// The post-processing block of a frame: the glow decides whether the emissive layer is drawn
// (the prepare reads only whether it is zero), and the settings are what the post stack runs for
// the UI frame, the neutral chain by default.
struct PostBlock {
  float emissive_glow = 0;
  camera::PostSettings settings{};
};

struct SceneViewportRequest {
  std::string name;
  SceneFrame scene;
  PixelRect rect;  // device pixels
};

struct SceneImageRequest {
  std::string name;
  SceneFrame scene;
  std::uint64_t revision = 0;  // a new value means new content
};

struct HostFrame {
  std::optional<PostBlock> post_block;
  std::vector<ColorLutRequest> color_luts;
  std::vector<SceneViewportRequest> scene_viewports;
  std::vector<SceneImageRequest> scene_images;
  std::array<float, 4> clear_color{};  // stored sRGB values
  std::vector<vesk_ui::PaintOp> ops;   // layout units
  float scale = 1;                     // device pixels per layout unit
};

}  // namespace vesk_render
