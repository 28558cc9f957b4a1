#pragma once
// What the attribute readers test of an accessor before reading it: its type text, component
// kind and normalized flag, with the layout's own failures coming first.
#include <expected>
#include <string>

#include "framework/assets/gltf/accessors.h"

namespace vesk_assets::gltf {

struct AccessorTypeInfo {
  std::string type;  // as written, such as "VEC3"
  ComponentKind kind = ComponentKind::F32;
  bool normalized = false;
  bool operator==(const AccessorTypeInfo&) const = default;
};

std::expected<AccessorTypeInfo, GltfError> accessor_type_info(const Root& root, Index accessor);

}  // namespace vesk_assets::gltf
