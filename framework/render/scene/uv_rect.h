#pragma once
// The part of the texture a mesh samples: its UVs are scaled, then offset. An entity without the
// component draws with offset (0, 0) and scale (1, 1).
#include "framework/base/type_identity.h"

namespace vesk_render::scene {

struct MeshUvRect {
  float u_offset = 0.0f;
  float v_offset = 0.0f;
  float u_scale = 1.0f;
  float v_scale = 1.0f;
  friend bool operator==(const MeshUvRect&, const MeshUvRect&) = default;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::MeshUvRect> : vesk::NamedAs<"vesk_render::scene::MeshUvRect"> {};
