#pragma once
// How the renderer draws shadows for a frame: the filter, the cascaded map's range and biases,
// the local-light atlas tiles and the contact shadows. The draw list carries one record; a world
// may hold one as a resource, which extraction copies over the computed one whole.
#include <cstdint>
#include <variant>

#include "framework/base/type_identity.h"

namespace vesk_render::shadow {

struct Pcf {
  friend bool operator==(const Pcf&, const Pcf&) = default;
};
struct Pcss {
  float light_angle = 0.0f;  // radians
  friend bool operator==(const Pcss&, const Pcss&) = default;
};
// The alternative's index is the filter's tag: 0 PCF, 1 PCSS.
using ShadowFilter = std::variant<Pcf, Pcss>;

struct ShadowSettings {
  ShadowFilter filter = Pcf{};
  std::uint32_t map_size = 1024;
  float near = 0.5f;
  float far = 120.0f;
  float depth_bias = 0.002f;
  float normal_bias = 1.5f;
  float soft_radius = 0.0f;
  std::uint32_t cascade_count = 1;
  float cascade_split_lambda = 0.85f;
  std::uint32_t local_tile_size = 512;
  float contact_length = 0.0f;
  float contact_thickness = 0.05f;
  // 1 draws shadows. Extraction sets it from the lights unless a resource supplies the record.
  std::uint8_t enabled = 0;
  friend bool operator==(const ShadowSettings&, const ShadowSettings&) = default;
};

}  // namespace vesk_render::shadow

template <>
struct vesk::TypeName<vesk_render::shadow::ShadowSettings> : vesk::NamedAs<"vesk_render::shadow::ShadowSettings"> {};
