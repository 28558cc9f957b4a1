#pragma once
// The JSON forms of the eight scene components a document may carry: one decoder and one writer
// per type, in the shapes read_component_json takes them. A decoder's failure names the place
// inside the value; a writer gives objects with every field, an f32 as its exact 64-bit widening
// and a NaN or infinite one, like an absent optional, as null. No writer here fails.
#include <expected>
#include <string>

#include "framework/json/path.h"
#include "framework/json/value.h"
#include "framework/math/transform.h"
#include "framework/render/material_content.h"
#include "framework/render/scene/morph_weights.h"
#include "framework/scene/gltf_components.h"
#include "framework/scene/planned_component.h"

namespace vesk_scene::registry {

template <class T>
using Decoded = std::expected<T, vesk_json::TrackedJsonError>;
using Written = std::expected<vesk_json::JsonValue, std::string>;

// {"translation": [3], "rotation": [4, x y z w], "scale": [3]}, or the three as an array.
Decoded<vesk_math::Transform3d> decode_transform(const vesk_json::JsonValue& input);
Written write_transform(const vesk_math::Transform3d& value);

// {"source", "skin", "joints": [node ids]}, or the three as an array; other keys are refused.
Decoded<gltf::SkinInstance> decode_skin_instance(const vesk_json::JsonValue& input);
// Joints as their entity indices only.
Written write_skin_instance(const gltf::SkinInstance& value);
// Rewrites every joint in order through the mapper.
void remap_skin_joints(gltf::SkinInstance& value, EntityMapper& mapper);

// {"source", "mesh"}, or the two as an array; other keys are refused.
Decoded<gltf::MeshInstance> decode_mesh_instance(const vesk_json::JsonValue& input);
Written write_mesh_instance(const gltf::MeshInstance& value);

// {"name"?, "kind", "color", "intensity", "range"?}, or the five as an array.
Decoded<gltf::PunctualLight> decode_punctual_light(const vesk_json::JsonValue& input);
Written write_punctual_light(const gltf::PunctualLight& value);

// {"Perspective": {…}} or {"Orthographic": {…}}.
Decoded<gltf::CameraProjection> decode_camera_projection(const vesk_json::JsonValue& input);
Written write_camera_projection(const gltf::CameraProjection& value);

// Arrays of numbers and of strings, any length.
Decoded<vesk_render::scene::MorphWeights> decode_morph_weights(const vesk_json::JsonValue& input);
Written write_morph_weights(const vesk_render::scene::MorphWeights& value);
Decoded<vesk_render::scene::MorphTargetNames> decode_morph_target_names(const vesk_json::JsonValue& input);
Written write_morph_target_names(const vesk_render::scene::MorphTargetNames& value);

// An object holding "id" and the material's keys. Every failure is about the whole value ("$").
Decoded<vesk_render::material_content::MaterialIr> decode_material_component(const vesk_json::JsonValue& input);
Written write_material_component(const vesk_render::material_content::MaterialIr& value);

}  // namespace vesk_scene::registry
