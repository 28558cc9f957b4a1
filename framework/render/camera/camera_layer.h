#pragma once
// Extra cameras drawn into a frame: each layer renders the instances whose layer bits meet its
// mask, over the whole target or a viewport of it, clearing depth first or keeping the frame's
// depth within its own range. A frame holds at most 7 layers; the frame camera makes the eighth.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>

#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"

namespace vesk_render::camera {

inline constexpr std::size_t kMaxCameraLayers = kMaxLayerCameras - 1;

namespace layer_depth {
// The layer clears depth and draws on its own.
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
// The layer keeps the frame's depth and draws between its own near and far; only inside the post
// chain, where the frame's depth is still bound.
struct Range {
  float near = 0.1f;
  float far = 100.0f;
  friend bool operator==(const Range&, const Range&) = default;
};
}  // namespace layer_depth
using LayerDepth = std::variant<layer_depth::Clear, layer_depth::Range>;

// In normalised target coordinates, 0..1 from the top left.
struct LayerViewport {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 1.0f;
  float y1 = 1.0f;
  friend bool operator==(const LayerViewport&, const LayerViewport&) = default;
};

struct CameraLayer {
  FrameCamera camera;
  LayerDepth depth = layer_depth::Clear{};
  std::optional<LayerViewport> viewport;  // absent: the whole target
  std::uint32_t mask = 1;                 // instance layer bits this layer draws
  bool post = false;                      // drawn inside the post-processing chain
  friend bool operator==(const CameraLayer&, const CameraLayer&) = default;
};

// The count first, then per layer in order its first failure: mask, depth range, clear, viewport.
std::expected<void, CameraLayerError> validate_camera_layers(std::span<const CameraLayer> layers);

}  // namespace vesk_render::camera
