#pragma once
// The registry of the eight scene components a document may carry: "camera", "light",
// "material", "mesh", "morph_target_names", "morph_weights", "skin" and "transform". It is built
// for one document spawn and released (as any map) after it.
#include <expected>
#include <memory>

#include "framework/json/value.h"
#include "framework/scene/component_registry.h"

namespace vesk_scene::registry {

ComponentRegistry build_component_registry();

// The read of the "material" registration: the material component's decoder, its writer, the
// write-back comparison and check_material_component.
std::expected<std::unique_ptr<PlannedComponent>, ComponentJsonError> read_material_component(
    const vesk_json::JsonValue& input);

}  // namespace vesk_scene::registry
