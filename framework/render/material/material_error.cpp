/*
 * Gives InMaterial value semantics over an inner error held on the heap, and renders a material
 * error as text. Copying, comparing and to_string recurse through nested InMaterial records until
 * they meet another kind. A moved-from record has a null inner error, which all three accept.
 */
#include "framework/render/material/material_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/math/decimal.h"

namespace vesk_render::material {
namespace material_error {

InMaterial::InMaterial(std::string material_name, MaterialError inner)
    : name(std::move(material_name)), error(std::make_unique<MaterialError>(std::move(inner))) {}
namespace {

std::unique_ptr<MaterialError> copy_of_inner_error(const std::unique_ptr<MaterialError>& inner) {
  return inner ? std::make_unique<MaterialError>(*inner) : nullptr;
}

}  // namespace

InMaterial::InMaterial(const InMaterial& other) : name(other.name), error(copy_of_inner_error(other.error)) {}
// Defaulted here and not in the class, because MaterialError has InMaterial as an alternative and
// can be used only once that struct is complete.
InMaterial::InMaterial(InMaterial&&) noexcept = default;
InMaterial& InMaterial::operator=(const InMaterial& other) {
  if (this != &other) {
    // The copy is made before anything changes, so a throwing copy leaves this one as it was.
    auto copied = copy_of_inner_error(other.error);
    // This assignment may throw too, so it comes before the pointer move, which cannot; the new
    // error never ends up beside the old name.
    name = other.name;
    error = std::move(copied);
  }
  return *this;
}
InMaterial& InMaterial::operator=(InMaterial&&) noexcept = default;
InMaterial::~InMaterial() = default;

bool operator==(const InMaterial& a, const InMaterial& b) {
  if (a.name != b.name) return false;
  // Two missing errors are equal, one missing is not. Present ones compare by content, so a copy
  // equals its source unless a value in it is NaN.
  if (a.error == nullptr || b.error == nullptr) return a.error == b.error;
  return *a.error == *b.error;
}

}  // namespace material_error

std::string to_string(const MaterialError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const material_error::OutOfRange& e) {
            return fmt::format("material {} is {}; it must be finite and in {}..={}", e.path,
                               vesk_math::f32_decimal(e.value), vesk_math::f32_decimal(e.min),
                               vesk_math::f32_decimal(e.max));
          },
          [](const material_error::InMaterial& e) {
            // The inner text follows the name, as in "material `glass`: material volume needs
            // transmission: ...".
            return fmt::format("material `{}`: {}", e.name, e.error ? to_string(*e.error) : std::string());
          },
          [](const material_error::VolumeWithoutTransmission&) {
            return std::string("material volume needs transmission: set `transmission` or drop `volume`");
          },
          [](const material_error::TextureNotUploaded& e) {
            return fmt::format(
                "material {} names texture {}, which the presenter has not uploaded; upsert the texture first", e.path,
                to_string(e.lease));
          },
      },
      error);
}

}  // namespace vesk_render::material
