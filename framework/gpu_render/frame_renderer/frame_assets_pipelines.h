#pragma once
// The pipeline variants a frame's new assets need before they can be drawn: the linear-colour
// variants of the materials whose colour maps turn into linear data, and the vertex-colour
// variant of every known mesh kind once a mesh with vertex colours arrived. Both are awaited
// steps (`PendingStep`), polled until they answer; polling after the answer stops the program.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/gpu_render/material_table/material_table.h"
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/render/asset_lease.h"

namespace vesk_render {

// The feature words, bit 31 set and each once in row order, of every row that samples `handle`
// in one of its colour slots (the slot present in the row's mask).
std::vector<std::uint32_t> linear_colour_feature_words(const MaterialTable& table, std::uint32_t handle);

// Awaits the scene pipeline preparation of each of those words when `linear_data` and `id` has a
// handle; answers at once otherwise. The words are collected when called; `pipelines` outlives it.
PendingStep prepare_linear_colour_pipelines(ScenePipelines& pipelines, const MaterialTable& table,
                                            const TextureHandleMap& textures, AssetLease id, bool linear_data);

// Answers at once when no stored mesh has vertex colours or the variants were made. Otherwise
// awaits, for a copy of the known mesh kinds in order, the preparation of each kind with vertex
// colours, then sets `made`; a failed preparation is returned and leaves `made` clear. `made` and
// `pipelines` outlive the step.
PendingStep ensure_vertex_colour_pipelines(ScenePipelines& pipelines, bool any_vertex_colours, bool& made);

// The morph mesh kinds, static then skinned, that a morph set needs and the pipelines lack: a kind
// already known is skipped, the skinned one while no skinned kind is known, and a kind whose
// layouts do not fit the device (`fits`, by layout index).
std::vector<MeshKind> morph_kinds_to_prepare(const ScenePipelines& pipelines,
                                             const std::array<bool, mesh_kind_count>& fits);
// Awaits the preparation of each of those kinds (each joins the known kinds once built); the
// kinds are chosen when called. `pipelines` outlives the step.
PendingStep ensure_morph_pipelines(ScenePipelines& pipelines, const std::array<bool, mesh_kind_count>& fits);

}  // namespace vesk_render
