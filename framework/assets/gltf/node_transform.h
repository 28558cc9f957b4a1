#pragma once
// A document node's local placement as translation, rotation and scale: its matrix taken apart
// when it has one, else its own fields with the identity for whatever it leaves out.
#include <array>

#include "framework/assets/gltf/data_nodes.h"
#include "framework/math/transform.h"

namespace vesk_assets::gltf {

// Sixteen numbers column by column, as glTF stores them. A mirroring matrix (negative
// determinant) puts the mirror on x. The rotation comes from the scale-free 3x3 part by the
// branch on its largest diagonal term and is not normalised again, so a sheared matrix gives a
// quaternion of other than unit length rather than a silently different rotation.
vesk_math::Transform3d decompose_node_matrix(const std::array<float, 16>& matrix);

// A matrix wins over translation, rotation and scale written beside it. A written rotation is
// divided by its length.
vesk_math::Transform3d node_local_transform(const Node& node);

}  // namespace vesk_assets::gltf
