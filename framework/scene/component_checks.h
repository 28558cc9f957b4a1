#pragma once
// The checks a decoded component passes before it is planned. A check changes nothing: it only
// refuses, with a message, and the reader reports it about the whole value.
#include <expected>
#include <string>

#include "framework/math/transform.h"
#include "framework/render/material_content.h"

namespace vesk_scene::registry {

// "translation, rotation and scale must be finite" when any of the ten numbers is not, then
// "rotation must be a unit quaternion [x, y, z, w]" when the rotation's length is off 1 by more
// than 0.001. The rotation is never normalised.
std::expected<void, std::string> check_transform(const vesk_math::Transform3d& value);

// "material id must not be empty", then the material validation's own text.
std::expected<void, std::string> check_material_component(const vesk_render::material_content::MaterialIr& value);

}  // namespace vesk_scene::registry
