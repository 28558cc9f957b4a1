/*
 * Looks the accessor up and works out its layout, passing on whichever error comes first, so a
 * result implies a known type and component kind.
 */
#include "framework/assets/gltf/accessor_type_info.h"

namespace vesk_assets::gltf {

std::expected<AccessorTypeInfo, GltfError> accessor_type_info(const Root& root, Index accessor) {
  auto found = lookup_accessor(root, accessor);
  if (!found) return std::unexpected(std::move(found.error()));
  auto layout = accessor_layout(found->get(), accessor);
  if (!layout) return std::unexpected(std::move(layout.error()));
  return AccessorTypeInfo{found->get().type, layout->kind, found->get().normalized};
}

}  // namespace vesk_assets::gltf
