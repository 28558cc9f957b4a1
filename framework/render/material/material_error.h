#pragma once
// Why a material was refused, shown by its display text. The error is a value that allocates
// nothing, except InMaterial, which owns the material's name and a copy of the inner error.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "framework/render/asset_lease.h"

namespace vesk_render::material {

namespace material_error {

// "material {path} is {value}; it must be finite and in {min}..={max}"
struct OutOfRange {
  std::string_view path;  // a literal dotted parameter path, "volume.thickness"
  float value = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
  bool operator==(const OutOfRange&) const = default;
};

struct InMaterial;

struct VolumeWithoutTransmission {
  bool operator==(const VolumeWithoutTransmission&) const = default;
};

struct TextureNotUploaded {
  AssetLease lease;
  std::string_view path;  // the slot path, "clearcoat.normal_texture"
  bool operator==(const TextureNotUploaded&) const = default;
};

}  // namespace material_error

using MaterialError = std::variant<material_error::OutOfRange, material_error::InMaterial,
                                   material_error::VolumeWithoutTransmission, material_error::TextureNotUploaded>;

namespace material_error {

// A failure of the material called `name`. Copies copy the inner error, which only a moved-from
// InMaterial lacks.
struct InMaterial {
  InMaterial(std::string material_name, MaterialError inner);
  InMaterial(const InMaterial& other);
  InMaterial(InMaterial&&) noexcept;
  InMaterial& operator=(const InMaterial& other);
  InMaterial& operator=(InMaterial&&) noexcept;
  ~InMaterial();

  std::string name;
  std::unique_ptr<MaterialError> error;

  friend bool operator==(const InMaterial& a, const InMaterial& b);
};

}  // namespace material_error

std::string to_string(const MaterialError& error);

}  // namespace vesk_render::material
