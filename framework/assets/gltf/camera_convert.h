#pragma once
// The document's cameras as the asset's cameras: the type names the projection, and the object
// of that projection must be there.
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// The type is compared exactly: "perspective" with a perspective object or "orthographic" with
// an orthographic object; anything else is the Camera error "type <quoted type> without its
// matching projection object". A camera carrying both objects uses the one its type names.
std::expected<model::GltfCamera, GltfError> convert_camera(const Camera& camera, Index position);

// Every camera in document order; the first failure ends the list.
std::expected<std::vector<model::GltfCamera>, GltfError> convert_cameras(const Root& root);

}  // namespace vesk_assets::gltf
