/*
 * Implements the default port with a build that ignores the request, never keeps the waker, and
 * answers each poll with a fresh empty set, never an error.
 */
#include "framework/gpu_render/offscreen_scene_parts.h"

namespace vesk_render {

namespace {

class EmptyParts final : public OffscreenScenePartsBuild {
 public:
  std::optional<std::expected<OffscreenSceneParts, RenderError>> poll(const vesk::Waker&) override {
    return OffscreenSceneParts{};
  }
};

}  // namespace

std::unique_ptr<OffscreenScenePartsBuild> OffscreenScenePort::offscreen_scene_parts_new(
    const OffscreenScenePartsRequest&) const {
  return std::make_unique<EmptyParts>();
}

}  // namespace vesk_render
