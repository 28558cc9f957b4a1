/*
 * Builds the asset's cameras from the document's, one by one, so a camera keeps its position in
 * the list. convert_cameras hands that position to convert_camera, which uses it only to say which
 * camera failed. Projection numbers are passed on without range checks.
 */
#include "framework/assets/gltf/camera_convert.h"

#include <fmt/format.h>

#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

std::expected<model::GltfCamera, GltfError> convert_camera(const Camera& camera, Index position) {
  if (camera.type == "perspective" && camera.perspective) {
    const Perspective& p = *camera.perspective;
    // Values are given by position, in another order than the Perspective record's, so swapping
    // yfov and znear would still compile.
    return model::GltfCamera{camera.name, model::PerspectiveProjection{p.yfov, p.aspect_ratio, p.znear, p.zfar}};
  }
  if (camera.type == "orthographic" && camera.orthographic) {
    const Orthographic& o = *camera.orthographic;
    return model::GltfCamera{camera.name, model::OrthographicProjection{o.xmag, o.ymag, o.znear, o.zfar}};
  }
  return std::unexpected(GltfError{errors::Camera{
      position, fmt::format("type {} without its matching projection object", vesk_text::quoted_text(camera.type))}});
}

std::expected<std::vector<model::GltfCamera>, GltfError> convert_cameras(const Root& root) {
  std::vector<model::GltfCamera> cameras;
  cameras.reserve(root.cameras.size());
  for (std::size_t position = 0; position < root.cameras.size(); ++position) {
    auto camera = convert_camera(root.cameras[position], position);
    if (!camera) return std::unexpected(std::move(camera.error()));
    cameras.push_back(std::move(*camera));
  }
  return cameras;
}

}  // namespace vesk_assets::gltf
