#pragma once
// Morph target names: glTF has no field for them, so the common convention is followed, an
// array of strings under "targetNames" in the extras of the mesh or of one of its primitives.
#include <string>
#include <vector>

#include "framework/assets/gltf/data_meshes.h"

namespace vesk_assets::gltf {

// The mesh's own names, else the first primitive's, else none. A "targetNames" that is not an
// array of strings only counts as absent where it stands: this never fails.
std::vector<std::string> morph_target_names(const Mesh& mesh);

}  // namespace vesk_assets::gltf
