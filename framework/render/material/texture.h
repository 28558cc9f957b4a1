#pragma once
// A texture bound to one slot of a material: which texture (by the renderer's lease), which UV set
// samples it, how those UVs are moved first and how the texels are filtered.
#include <array>
#include <cstdint>

#include "framework/render/asset_lease.h"

namespace vesk_render::material {

enum class TextureSampling : std::uint8_t {
  Nearest = 0,
  Linear = 1,
};

// Applied to the UVs before sampling; the defaults are the identity.
struct UvTransform {
  std::array<float, 2> offset{0.0f, 0.0f};
  float rotation = 0.0f;  // radians, as a glTF texture transform gives it
  std::array<float, 2> scale{1.0f, 1.0f};
  bool operator==(const UvTransform&) const = default;
};

// The lease has no default, so neither has the binding: MaterialTexture{lease} is the least one
// can write.
struct MaterialTexture {
  explicit MaterialTexture(AssetLease lease, std::uint32_t uv_set = 0, UvTransform uv_transform = {},
                           TextureSampling filter = TextureSampling::Nearest)
      : texture(lease), tex_coord(uv_set), transform(uv_transform), sampling(filter) {}

  AssetLease texture;
  std::uint32_t tex_coord = 0;  // 0: the mesh's first UV set
  UvTransform transform;
  TextureSampling sampling = TextureSampling::Nearest;
  bool operator==(const MaterialTexture&) const = default;
};

}  // namespace vesk_render::material
