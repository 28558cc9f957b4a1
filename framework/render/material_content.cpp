/*
 * Builds one flat JSON object from a material component, its id beside the material's fields.
 */
#include "framework/render/material_content.h"

#include "framework/render/material/material_json.h"

namespace vesk_render::material_content {

vesk_json::JsonValue material_to_json(const MaterialIr& component) {
  vesk_json::JsonValue object = material::material_fields_to_json(component.material);
  // Assigning makes the component's id win over an equal key.
  object.insert_or_assign("id", vesk_json::JsonValue(component.id));
  return object;
}

}  // namespace vesk_render::material_content
