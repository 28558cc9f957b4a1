#pragma once
// The material content component: a material and the identifier a scene document gives it. It
// is what an entity carries for its material and what the scene documents read and write.
#include <string>

#include "framework/base/type_identity.h"
#include "framework/json/value.h"
#include "framework/render/material/material.h"

namespace vesk_render::material_content {

struct MaterialIr {
  std::string id;
  material::Material material;
  bool operator==(const MaterialIr&) const = default;
};

// The component's JSON object: the material's 25 keys ("procedural" only when it has a
// procedural surface, every other absent optional as null), then "id". The tree keeps its keys
// in ascending order, so a text rendering shows "alpha_mode" first and "volume" last. Floats are
// written as their exact widening (0.85f as 0.8500000238418579) and non-finite ones as null.
// Writing cannot fail.
vesk_json::JsonValue material_to_json(const MaterialIr& component);

}  // namespace vesk_render::material_content

template <>
struct vesk::TypeName<vesk_render::material_content::MaterialIr>
    : vesk::NamedAs<"vesk_render::material_content::MaterialIr"> {};
