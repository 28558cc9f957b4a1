#pragma once
// The view settings a camera carries for the renderer. The scene side copies the block unchanged
// into the draw list and reads none of its members, so it declares none; the renderer's post
// settings fill it in.
#include "framework/base/type_identity.h"

namespace vesk_render::scene {

struct CameraView {
  friend bool operator==(const CameraView&, const CameraView&) = default;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::CameraView> : vesk::NamedAs<"vesk_render::scene::CameraView"> {};
