#pragma once
// The bind-group layouts every scene program sees: group 0 the frame block, albedo arrays,
// cascade shadows and material table; group 1 per mesh kind (2D lights, joint palettes, morph
// data) in three families; group 2 the lights and screen-space inputs, or for the shadow
// programs the per-view shadow block; group 3 the image-based lighting. These binding lists are
// the contract with the scene WGSL modules.
//
// Mesh kinds are indexed skinned + 2 x morphed. A morphed kind reads its joints from the morph
// texture, so it gets the morph entries (4, 6) and never the joint palette entries (1, 2): the
// group-1 bind groups of a skinned and morphed kind bind no palette.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/render/light2d/light2d.h"

namespace vesk_render {

using LayoutEntries = std::vector<vesk_gpu::BindGroupLayoutEntry>;
inline constexpr std::size_t mesh_kind_count = 4;
using PerMeshKind = std::array<LayoutEntries, mesh_kind_count>;

// One slot of the frame block per view, bound with a dynamic offset.
inline constexpr std::uint64_t scene_uniforms_size = 1680;
inline constexpr std::uint64_t light2d_array_size = vesk_render::light2d::kLight2dBlockBytes;
inline constexpr std::uint64_t uniform_lights_size = 4112;
inline constexpr std::uint64_t cluster_view_size = 112;
inline constexpr std::uint64_t shadow_view_size = 64;
inline constexpr std::uint64_t probe_grid_header_size = 48;

// Bindings 0-4 and 6-8, and 9 with block textures.
LayoutEntries scene_group0_entries(const SceneShaderConfig& config);

// For each kind: the base entries, plus the skin entries for a skinned unmorphed kind, plus the
// morph entries for a morphed kind.
PerMeshKind scene_group1_layout_entries(const LayoutEntries& base, const LayoutEntries& skin,
                                        const LayoutEntries& morph);
// The joint palette at `binding`: an unfilterable texture with palette textures, else a
// read-only storage buffer of at least one matrix.
vesk_gpu::BindGroupLayoutEntry joint_palette_entry(std::uint32_t binding, bool skin_palette_texture);
// Binding 4 the morph deltas, binding 6 the morph mesh block.
LayoutEntries morph_entries();
PerMeshKind scene_lit_group1_entries(const SceneShaderConfig& config);
PerMeshKind scene_prepass_group1_entries(const SceneShaderConfig& config);
PerMeshKind scene_shadow_group1_entries(const SceneShaderConfig& config);

// Group 2: the clustered or uniform light entries, then bindings 3-8 and 12, then 9 and 10 with
// screen-space effects.
LayoutEntries scene_lights_entries(const SceneShaderConfig& config);
std::string_view scene_lights_label(const SceneShaderConfig& config);
LayoutEntries shadow_block_entries();
// Group 3 in the order it is built: bindings 0, 2, 12, 1, 3, 4.
LayoutEntries instance_ibl_layout_entries();

// Sampled textures among the entries (storage textures, samplers and buffers do not count).
std::uint32_t sampled_texture_count(const LayoutEntries& entries);

struct SceneLayoutEntries {
  LayoutEntries group0;
  PerMeshKind lit_group1;
  PerMeshKind prepass_group1;
  PerMeshKind shadow_group1;
  LayoutEntries lights;
  LayoutEntries shadow_block;
  LayoutEntries instance_ibl;
};
SceneLayoutEntries scene_layout_entries(const SceneShaderConfig& config);

// Per kind: whether its lit, prepass and shadow programs each stay within the configured
// sampled-texture maximum. Only checked with `check_texture_limit` (GL devices, whose limit the
// adapter overstates); without it every kind fits.
std::array<bool, mesh_kind_count> mesh_kind_fits(const SceneShaderConfig& config, const SceneLayoutEntries& entries);

struct SceneLayouts {
  BindLayout group0;
  std::array<BindLayout, mesh_kind_count> lit_group1;
  std::array<BindLayout, mesh_kind_count> prepass_group1;
  std::array<BindLayout, mesh_kind_count> shadow_group1;
  BindLayout lights;
  BindLayout shadow_block;
  BindLayout instance_ibl;
  SceneLayoutEntries entries;
  std::array<bool, mesh_kind_count> fits{};
};
// "scene-group0", the three group-1 families, the lights layout, "scene-shadow-block" and
// "instance-ibl-bgl".
SceneLayouts create_scene_layouts(const vesk_gpu::Device& device, const SceneShaderConfig& config);
std::array<BindLayout, mesh_kind_count> scene_group1_layouts(const vesk_gpu::Device& device, std::string_view label,
                                                            const PerMeshKind& entries);

struct ScenePipelineLayouts {
  std::array<vesk_gpu::PipelineLayoutHandle, mesh_kind_count> lit;      // groups 0, lit 1, lights, IBL
  std::array<vesk_gpu::PipelineLayoutHandle, mesh_kind_count> prepass;  // groups 0, prepass 1
  std::array<vesk_gpu::PipelineLayoutHandle, mesh_kind_count> shadow;   // groups 0, shadow 1, shadow block
};
// "scene-lit", "scene-prepass" and "scene-shadow" for each kind.
ScenePipelineLayouts create_scene_pipeline_layouts(const vesk_gpu::Device& device, const SceneLayouts& layouts);

}  // namespace vesk_render
