/*
 * Supplies the text a Material holds when "alphaMode" is absent.
 */
#include "framework/assets/gltf/data_materials.h"

namespace vesk_assets::gltf {

std::string default_alpha_mode() { return "OPAQUE"; }

}  // namespace vesk_assets::gltf
