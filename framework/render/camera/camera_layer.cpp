/*
 * Checks a frame's extra camera layers: first the count, then each layer's mask, depth range,
 * clear rule and viewport. It stops at the first failure and returns it as a value that carries
 * the layer's index. The two helpers hold the numeric rules and know nothing of indices or errors.
 */
#include "framework/render/camera/camera_layer.h"

#include <cmath>

namespace vesk_render::camera {

namespace {

// The finiteness test is what refuses an infinite far; a NaN would already fail the comparisons.
bool depth_range_valid(const layer_depth::Range& range) {
  return std::isfinite(range.near) && std::isfinite(range.far) && range.near < range.far && range.near > 0.0f;
}

bool viewport_valid(const LayerViewport& v) {
  if (!std::isfinite(v.x0) || !std::isfinite(v.y0) || !std::isfinite(v.x1) || !std::isfinite(v.y1)) return false;
  return v.x0 < v.x1 && v.y0 < v.y1 && v.x0 >= 0.0f && v.y0 >= 0.0f && v.x1 <= 1.0f && v.y1 <= 1.0f;
}

}  // namespace

std::expected<void, CameraLayerError> validate_camera_layers(std::span<const CameraLayer> layers) {
  namespace e = camera_layer_error;
  if (layers.size() > kMaxCameraLayers) return std::unexpected(e::TooMany{layers.size()});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const CameraLayer& layer = layers[i];
    if (layer.mask == 0) return std::unexpected(e::MaskZero{i});
    if (const auto* range = std::get_if<layer_depth::Range>(&layer.depth)) {
      if (!depth_range_valid(*range)) return std::unexpected(e::DepthRange{i});
      // Reached only when the layer holds a Range, so a Clear layer passes whether post is set or
      // not.
      if (!layer.post) return std::unexpected(e::NeedsClear{i});
    }
    if (layer.viewport && !viewport_valid(*layer.viewport)) return std::unexpected(e::Viewport{i});
  }
  return {};
}

}  // namespace vesk_render::camera
