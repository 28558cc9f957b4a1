/*
 * Keeps the fallback interpolation text for animation samplers in one place.
 */
#include "framework/assets/gltf/data_animations.h"

namespace vesk_assets::gltf {

std::string default_interpolation() { return "LINEAR"; }

}  // namespace vesk_assets::gltf
