#pragma once
// The bind groups of the scene mesh programs: group 1 per mesh kind (2D lights, joint palettes,
// morph data) for the lit, prepass and shadow families, group 2 the lights and screen-space
// inputs of a view (cached), group 3 the image-based lighting, and the cluster assignment's
// group. Which resource goes into which binding is fixed here; the layouts are scene_layouts.h's.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render {

// Palette textures are this many texels wide; matrix i is texels 4i..4i+3 (its columns).
inline constexpr std::uint32_t palette_texture_width = 1024;
inline constexpr std::uint64_t palette_buffer_bytes = 16384;

struct PaletteTexture {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
};
struct JointPalette {
  std::variant<vesk_gpu::BufferHandle, PaletteTexture> storage;
  std::uint64_t capacity = 0;  // in matrices
};

// A 1024-wide Rgba32Float texture of `height` rows with its default view.
std::expected<PaletteTexture, std::string> create_rgba32f_rows(const vesk_gpu::Device& device, std::string_view label,
                                                               std::uint32_t height);
// The name the palette writer grows its texture by; the same rows.
inline std::expected<PaletteTexture, std::string> create_palette_texture(const vesk_gpu::Device& device,
                                                                         std::string_view label, std::uint32_t rows) {
  return create_rgba32f_rows(device, label, rows);
}
// A 1024 x 1 palette texture (capacity: the 2D limit x 256 matrices), or a 16,384-byte storage
// buffer (capacity: the smaller of the storage binding and buffer limits, in matrices).
std::expected<JointPalette, std::string> create_joint_palette(const vesk_gpu::Device& device, bool as_texture,
                                                              std::string_view label);

struct MorphResources {
  vesk_gpu::TextureViewHandle deltas;
  vesk_gpu::BufferHandle mesh_block;
};
struct SceneGroup1Entries {
  std::vector<vesk_gpu::BindEntry> lit;
  std::vector<vesk_gpu::BindEntry> prepass;
  std::vector<vesk_gpu::BindEntry> shadow;
};
// What each family's group 1 binds for `kind`: only a skinned unmorphed kind binds the palettes;
// a morphed kind binds its morph data instead, from which it also reads its joints.
SceneGroup1Entries scene_group1_entries(MeshKind kind, const vesk_gpu::BufferHandle& light2d,
                                        const JointPalette& palette, const JointPalette& previous_palette,
                                        const MorphResources& morph);
struct SceneGroup1 {
  vesk_gpu::BindGroupHandle lit;
  vesk_gpu::BindGroupHandle prepass;
  vesk_gpu::BindGroupHandle shadow;
};
// "scene-lit-group1", "scene-prepass-group1" and "scene-shadow-group1" of `kind`, made directly
// (not cached), each under its family's layout of the kind.
SceneGroup1 scene_group1_bind_groups(const vesk_gpu::Device& device, const SceneLayouts& layouts, MeshKind kind,
                                     const vesk_gpu::BufferHandle& light2d, const JointPalette& palette,
                                     const JointPalette& previous_palette, const MorphResources& morph);

// The resources of a view's group 2.
struct ClusteredLightBuffers {
  vesk_gpu::BufferHandle view;
  vesk_gpu::BufferHandle light_rows;
  vesk_gpu::BufferHandle records;
};
struct SceneLightSources {
  std::variant<vesk_gpu::BufferHandle, ClusteredLightBuffers> lights;  // the uniform array, or the clusters
};
struct SceneLightViews {
  vesk_gpu::TextureViewHandle ambient_occlusion;
  vesk_gpu::TextureViewHandle scene_color;
  vesk_gpu::SamplerHandle scene_sampler;
  vesk_gpu::TextureViewHandle local_shadow_atlas;
  vesk_gpu::TextureViewHandle local_shadow_table;
  vesk_gpu::TextureViewHandle probe_maps;
  vesk_gpu::TextureViewHandle volume;
  // Both present only with screen-space effects.
  std::optional<vesk_gpu::TextureViewHandle> screen_space_indirect = {};
  std::optional<vesk_gpu::TextureViewHandle> depth_pyramid = {};
};
// The entries in binding order of the layout: lights, 3-8, 12, then 9 and 10 when given.
std::vector<BindRequestEntry> scene_lights_entries_of(const SceneLightSources& lights, const SceneLightViews& views);
// "scene-lights" through the cache: the same views twice in a frame give one bind group.
vesk_gpu::BindGroupHandle assemble_scene_lights_bind_group(BindCache& cache, const vesk_gpu::Device& device,
                                                           const BindLayout& layout, const SceneLightSources& lights,
                                                           const SceneLightViews& views);
// A view's group 2 from the ten references its draws need, in the order the views record them:
// the light list (the uniform array or the cluster buffers, as the pass is configured), then
// the occlusion, scene-colour, sampler, local-shadow atlas and table, probe-map and volume
// views, then the screen-space indirect light and depth pyramid (both absent without
// screen-space effects). The caller has already chosen each between its own view and the
// pass's default; this only assembles them, through the bind cache, so that every pass of a
// frame drawing the same view shares one bind group.
vesk_gpu::BindGroupHandle scene_lights_bind_group(BindCache& cache, const vesk_gpu::Device& device,
                                                  const BindLayout& layout, const SceneLightSources& lights,
                                                  const SceneLightViews& views);

struct InstanceIblSources {
  vesk_gpu::TextureViewHandle specular_cube;
  vesk_gpu::TextureViewHandle irradiance_cube;
  vesk_gpu::SamplerHandle sampler;
  vesk_gpu::TextureViewHandle brdf_lut;
  vesk_gpu::BufferHandle probe_grid_header;
  vesk_gpu::TextureViewHandle probe_grid_rows;
};
// "instance-ibl-bg": 0 specular cube, 1 sampler, 2 irradiance cube, 12 split-sum table, 3 probe
// grid header, 4 probe grid rows.
vesk_gpu::BindGroupHandle instance_ibl_bind_group(const vesk_gpu::Device& device,
                                                  const vesk_gpu::BindGroupLayoutHandle& layout,
                                                  const InstanceIblSources& sources);

// "cluster-assign": 0 cluster view, 1 light rows, 2 froxel boxes, 3 records, all whole.
vesk_gpu::BindGroupHandle cluster_assign_bind_group(const vesk_gpu::Device& device,
                                                    const vesk_gpu::BindGroupLayoutHandle& layout,
                                                    const vesk_gpu::BufferHandle& cluster_view,
                                                    const vesk_gpu::BufferHandle& light_rows,
                                                    const vesk_gpu::BufferHandle& froxel_boxes,
                                                    const vesk_gpu::BufferHandle& records);

}  // namespace vesk_render
