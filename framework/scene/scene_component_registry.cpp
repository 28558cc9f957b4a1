/*
 * Builds the table from a component's document key to the functions that read, write, check and,
 * where needed, remap it, and offers the material's read on its own. Planning finds an entry by
 * key and gets back a PlannedComponent, so it never needs the concrete type.
 */
#include "framework/scene/scene_component_registry.h"

#include "framework/scene/component_checks.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace scene_component_registry {

// Shared by the registry entry and read_material_component, so that both apply the same decoder,
// writer and check.
ComponentForm<vesk_render::material_content::MaterialIr> material_form() {
  return {decode_material_component, write_material_component, check_material_component};
}

}  // namespace scene_component_registry

ComponentRegistry build_component_registry() {
  using vesk_render::material_content::MaterialIr;
  using vesk_render::scene::MorphTargetNames;
  using vesk_render::scene::MorphWeights;
  ComponentRegistry registry;
  // The key is the exact text a document uses, so renaming one makes documents with the old key
  // fail as unregistered. accept_any_component fills the check's place for types that have no
  // check of their own here; transform and material name one.
  registry.emplace("mesh", make_registration<gltf::MeshInstance>({decode_mesh_instance, write_mesh_instance,
                                                                  accept_any_component<gltf::MeshInstance>}));
  // The joints are entity references, so this form adds a remap hook. Without it they would still
  // be document node ids when the component is inserted into the world; any new component that
  // holds references needs one too.
  registry.emplace("skin", make_registration<gltf::SkinInstance>({decode_skin_instance, write_skin_instance,
                                                                  accept_any_component<gltf::SkinInstance>,
                                                                  remap_skin_joints}));
  registry.emplace("camera", make_registration<gltf::CameraProjection>(
                                 {decode_camera_projection, write_camera_projection,
                                  accept_any_component<gltf::CameraProjection>}));
  registry.emplace("light", make_registration<gltf::PunctualLight>({decode_punctual_light, write_punctual_light,
                                                                    accept_any_component<gltf::PunctualLight>}));
  registry.emplace("morph_weights", make_registration<MorphWeights>({decode_morph_weights, write_morph_weights,
                                                                     accept_any_component<MorphWeights>}));
  registry.emplace("morph_target_names",
                   make_registration<MorphTargetNames>(
                       {decode_morph_target_names, write_morph_target_names, accept_any_component<MorphTargetNames>}));
  registry.emplace("transform", make_registration<vesk_math::Transform3d>(
                                    {decode_transform, write_transform, check_transform}));
  registry.emplace("material", make_registration<MaterialIr>(scene_component_registry::material_form()));
  return registry;
}

std::expected<std::unique_ptr<PlannedComponent>, ComponentJsonError> read_material_component(
    const vesk_json::JsonValue& input) {
  return read_component_json<vesk_render::material_content::MaterialIr>(input,
                                                                        scene_component_registry::material_form());
}

}  // namespace vesk_scene::registry
