/*
 * Tests plain values in a fixed order and returns at the first failure, so a value with several
 * faults reports one.
 */
#include "framework/scene/component_checks.h"

#include <cmath>

#include "framework/render/material/validation.h"

namespace vesk_scene::registry {

std::expected<void, std::string> check_transform(const vesk_math::Transform3d& value) {
  const vesk_math::Vec3& t = value.translation;
  const vesk_math::Quat& r = value.rotation;
  const vesk_math::Vec3& s = value.scale;
  // Must come before the length test: with a NaN the comparison there would be false and the
  // rotation would pass.
  for (const float number : {t.x, t.y, t.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}) {
    if (!std::isfinite(number)) return std::unexpected(std::string("translation, rotation and scale must be finite"));
  }
  // Single precision, summed in this order, so that documents accepted elsewhere with the same
  // rule are accepted here to the last bit.
  const float squares = (r.x * r.x + r.z * r.z) + (r.y * r.y + r.w * r.w);
  const float length = std::sqrt(squares);
  // A length of 1.0005 passes and an all-zero rotation, of length 0, is refused. Squares that
  // overflow give an infinite length, which is refused too.
  if (std::fabs(length - 1.0f) > 0.001f) {
    return std::unexpected(std::string("rotation must be a unit quaternion [x, y, z, w]"));
  }
  return {};
}

std::expected<void, std::string> check_material_component(const vesk_render::material_content::MaterialIr& value) {
  if (value.id.empty()) return std::unexpected(std::string("material id must not be empty"));
  if (auto valid = vesk_render::material::validate_material(value.material); !valid) {
    return std::unexpected(vesk_render::material::to_string(valid.error()));
  }
  return {};
}

}  // namespace vesk_scene::registry
