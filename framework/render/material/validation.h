#pragma once
// The checks a material passes before the renderer makes a table row of it and when a scene
// document's material is read: every number against a fixed closed range, finite values only
// (a NaN or an infinity fails every check), in one fixed order; the first failure is the answer.
#include <expected>
#include <string_view>

#include "framework/render/material/material.h"
#include "framework/render/material/material_error.h"

namespace vesk_render::material {

// Allocates nothing, on success or failure.
std::expected<void, MaterialError> validate_material(const Material& material);

// The same checks; a failure comes back inside InMaterial with a copy of `name`.
std::expected<void, MaterialError> validate_material_named(const Material& material, std::string_view name);

// Every number the checks above look at brought into its range in place (a NaN to the range's
// lower bound), so that a material failing only on a number passes afterwards. What is not a
// number (a volume without transmission) stays as it is.
void clamp_material_into_range(Material& material);

}  // namespace vesk_render::material
