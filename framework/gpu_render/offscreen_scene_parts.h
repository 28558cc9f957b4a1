#pragma once
// The 3D scene renderer's share of a frame compositor: the objects it keeps for the scenes a
// compositor shows offscreen. The compositor builds them through a port, between its two
// scene-viewport passes, and never looks inside them. The default port makes an empty set, so a
// compositor that shows no 3D scene builds without the scene renderer.
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/render/error.h"

namespace vesk_render {

// One object of the scene renderer, kept for the compositor's life.
class OffscreenScenePart {
 public:
  virtual ~OffscreenScenePart() = default;
};

struct OffscreenSceneParts {
  std::vector<std::unique_ptr<OffscreenScenePart>> parts;  // empty for a 2D-only compositor
};

// A poll-and-wake future of the parts; its context outlives it.
class OffscreenScenePartsBuild {
 public:
  virtual ~OffscreenScenePartsBuild() = default;
  virtual std::optional<std::expected<OffscreenSceneParts, RenderError>> poll(const vesk::Waker& waker) = 0;
};

// What the compositor build hands the port.
struct OffscreenScenePartsRequest {
  std::shared_ptr<GpuContext> gpu;
  vesk_gpu::TextureFormat format;  // the compositor's
};

class OffscreenScenePort {
 public:
  virtual ~OffscreenScenePort() = default;
  // `offscreen_scene_parts_new`: the default is an empty set, ready at once.
  virtual std::unique_ptr<OffscreenScenePartsBuild> offscreen_scene_parts_new(
      const OffscreenScenePartsRequest& request) const;
};

}  // namespace vesk_render
