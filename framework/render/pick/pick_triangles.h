#pragma once
// The marker that makes picking test an entity against its mesh's triangles rather than its
// bounding box. It holds nothing, so its column keeps only a row count and ticks.
#include "framework/base/type_identity.h"

namespace vesk_render::pick {

struct PickTriangles {
  friend bool operator==(const PickTriangles&, const PickTriangles&) = default;
};

}  // namespace vesk_render::pick

template <>
struct vesk::TypeName<vesk_render::pick::PickTriangles> : vesk::NamedAs<"vesk_render::pick::PickTriangles"> {};
