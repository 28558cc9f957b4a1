/*
 * Builds the bind groups that scene draws and the cluster assignment read, and creates the joint
 * palettes some of them bind. A palette is created first, as a texture or a storage buffer; the
 * alternative its variant holds later decides what a skinned draw binds. Group 1 is made in two
 * steps: the entries for a mesh kind are collected per family, then each list is turned into a
 * group under the layout of the same kind. Groups made directly use BindEntry lists and are new on
 * each call, while a view's light group uses BindRequestEntry lists and goes through the cache. A
 * bind group keeps referring to the resources it was made from, so a replaced palette or buffer
 * needs a new group.
 */
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"

#include <algorithm>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

namespace scene_bind_groups_detail {

namespace c = vesk_gpu::c;

// Sixteen 32-bit floats, the same size as the four 16-byte RGBA32F texels a matrix takes in the
// texture form. The initial 16,384-byte buffer therefore holds 16384 / 64 = 256 matrices, as many
// as the initial one-row texture.
constexpr std::uint64_t matrix_bytes = 64;

// WGPU_WHOLE_SIZE from offset 0 reaches to the end of the buffer, so no caller has to pass a byte
// size.
vesk_gpu::BindEntry whole(std::uint32_t binding, const vesk_gpu::BufferHandle& buffer) {
  return {binding, vesk_gpu::BufferRange{buffer, 0, c::WGPU_WHOLE_SIZE}};
}

// The two storage forms need different shaders, so the form chosen in create_joint_palette has to
// agree with the SKIN_PALETTE_TEXTURE define and with the layout used for the group.
vesk_gpu::BindResource palette_resource(const JointPalette& palette) {
  if (const auto* buffer = std::get_if<vesk_gpu::BufferHandle>(&palette.storage)) {
    return vesk_gpu::BufferRange{*buffer, 0, c::WGPU_WHOLE_SIZE};
  }
  return std::get<PaletteTexture>(palette.storage).view;
}

BindRequestEntry whole_request(std::uint32_t binding, const vesk_gpu::BufferHandle& buffer) {
  return {binding, vesk_gpu::BufferRange{buffer, 0, c::WGPU_WHOLE_SIZE}};
}

}  // namespace scene_bind_groups_detail

using namespace scene_bind_groups_detail;

std::expected<PaletteTexture, std::string> create_rgba32f_rows(const vesk_gpu::Device& device, std::string_view label,
                                                               std::uint32_t height) {
  vesk_gpu::TextureDescriptor descriptor;
  descriptor.label = std::string(label);
  descriptor.usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  descriptor.width = palette_texture_width;
  // WebGPU rejects a texture with a zero extent, so a request for no rows still gives one.
  descriptor.height = std::max(height, 1u);
  descriptor.format = c::WGPUTextureFormat::RGBA32Float;
  vesk_gpu::TextureHandle texture = device.create_texture(descriptor);
  if (!texture) return std::unexpected(std::string("palette texture could not be created"));
  // The view has to be made before the return moves the texture handle away. Both handles travel
  // together in PaletteTexture.
  vesk_gpu::TextureViewHandle view = vesk_gpu::create_view(texture);
  return PaletteTexture{std::move(texture), std::move(view)};
}

std::expected<JointPalette, std::string> create_joint_palette(const vesk_gpu::Device& device, bool as_texture,
                                                              std::string_view label) {
  // The limits are read before any resource is created, so a failure here leaves nothing behind.
  // In both branches they set the capacity, which is how far the palette may grow and not what it
  // holds now: a 2D limit of 8192 gives 8192 x 256 = 2,097,152 matrices, while the new texture has
  // room for 256.
  auto limits = device.limits();
  if (!limits) return std::unexpected(limits.error());
  if (as_texture) {
    auto rows = create_rgba32f_rows(device, label, 1);
    if (!rows) return std::unexpected(rows.error());
    // Four texels per matrix: 256 matrices per 1024-texel row, one row per texel of height.
    return JointPalette{std::move(*rows), std::uint64_t{limits->max_texture_dimension_2d} * 256};
  }
  auto buffer = device.create_buffer(
      {std::string(label), c::buffer_usage::Storage | c::buffer_usage::CopyDst, palette_buffer_bytes, false});
  if (!buffer) return std::unexpected(buffer.error());
  // The palette is bound whole, so it must fit the binding limit as well as the buffer limit. With
  // 134,217,728 bytes as the smaller of the two, the capacity is 2,097,152 matrices.
  const std::uint64_t bytes = std::min(limits->max_storage_buffer_binding_size, limits->max_buffer_size);
  return JointPalette{std::move(*buffer), bytes / matrix_bytes};
}

// The binding numbers must match the layouts entry for entry. A skinned, unmorphed kind gives lit
// {0, 1}, prepass {1, 2} and shadow {1}; a morphed kind, skinned or not, gives lit {0, 4, 6} and
// {4, 6} for the other two. A plain static kind leaves prepass and shadow empty. Only the prepass
// takes the previous palette, since it is the family that writes motion vectors.
SceneGroup1Entries scene_group1_entries(MeshKind kind, const vesk_gpu::BufferHandle& light2d,
                                        const JointPalette& palette, const JointPalette& previous_palette,
                                        const MorphResources& morph) {
  SceneGroup1Entries entries;
  entries.lit.push_back(whole(0, light2d));
  if (kind.skinned && !kind.morphed) {
    entries.lit.push_back({1, palette_resource(palette)});
    entries.prepass.push_back({1, palette_resource(palette)});
    entries.prepass.push_back({2, palette_resource(previous_palette)});
    entries.shadow.push_back({1, palette_resource(palette)});
  }
  if (kind.morphed) {
    for (auto* family : {&entries.lit, &entries.prepass, &entries.shadow}) {
      family->push_back({4, morph.deltas});
      family->push_back(whole(6, morph.mesh_block));
    }
  }
  return entries;
}

SceneGroup1 scene_group1_bind_groups(const vesk_gpu::Device& device, const SceneLayouts& layouts, MeshKind kind,
                                     const vesk_gpu::BufferHandle& light2d, const JointPalette& palette,
                                     const JointPalette& previous_palette, const MorphResources& morph) {
  // The index is 0 for static, 1 for skinned, 2 for morphed and 3 for both. Entries and layouts
  // are both chosen from the same kind, which keeps them in step; WebGPU refuses a group whose
  // entries differ from its layout.
  const std::uint32_t index = kind.layout_index();
  const SceneGroup1Entries entries = scene_group1_entries(kind, light2d, palette, previous_palette, morph);
  return {create_bind_group_from_entries(device, "scene-lit-group1", layouts.lit_group1[index].handle, entries.lit),
          create_bind_group_from_entries(device, "scene-prepass-group1", layouts.prepass_group1[index].handle,
                                         entries.prepass),
          create_bind_group_from_entries(device, "scene-shadow-group1", layouts.shadow_group1[index].handle,
                                         entries.shadow)};
}

std::vector<BindRequestEntry> scene_lights_entries_of(const SceneLightSources& lights, const SceneLightViews& views) {
  std::vector<BindRequestEntry> entries;
  // The uniform array takes binding 0 alone. The clustered form puts its view buffer there and
  // adds 1 and 2, so the layout has to be the one made for the same lighting path.
  if (const auto* uniform = std::get_if<vesk_gpu::BufferHandle>(&lights.lights)) {
    entries.push_back(whole_request(0, *uniform));
  } else {
    const auto& clustered = std::get<ClusteredLightBuffers>(lights.lights);
    entries.push_back(whole_request(0, clustered.view));
    entries.push_back(whole_request(1, clustered.light_rows));
    entries.push_back(whole_request(2, clustered.records));
  }
  entries.push_back({3, views.ambient_occlusion});
  entries.push_back({4, views.scene_color});
  entries.push_back({5, views.scene_sampler});
  entries.push_back({6, views.local_shadow_atlas});
  entries.push_back({7, views.local_shadow_table});
  entries.push_back({8, views.probe_maps});
  entries.push_back({12, views.volume});
  // The pair is bound together or not at all: if only one of the two views is given, neither 9 nor
  // 10 is added.
  if (views.screen_space_indirect && views.depth_pyramid) {
    entries.push_back({9, *views.screen_space_indirect});
    entries.push_back({10, *views.depth_pyramid});
  }
  return entries;
}

vesk_gpu::BindGroupHandle assemble_scene_lights_bind_group(BindCache& cache, const vesk_gpu::Device& device,
                                                           const BindLayout& layout, const SceneLightSources& lights,
                                                           const SceneLightViews& views) {
  const std::vector<BindRequestEntry> entries = scene_lights_entries_of(lights, views);
  return cache.get_or_create(device, "scene-lights", layout, entries);
}

vesk_gpu::BindGroupHandle scene_lights_bind_group(BindCache& cache, const vesk_gpu::Device& device,
                                                  const BindLayout& layout, const SceneLightSources& lights,
                                                  const SceneLightViews& views) {
  return assemble_scene_lights_bind_group(cache, device, layout, lights, views);
}

vesk_gpu::BindGroupHandle instance_ibl_bind_group(const vesk_gpu::Device& device,
                                                  const vesk_gpu::BindGroupLayoutHandle& layout,
                                                  const InstanceIblSources& sources) {
  // WebGPU matches entries by binding number, so their order in this list is free. The probe grid
  // is split between a buffer for its header and a texture view for its rows.
  const std::vector<vesk_gpu::BindEntry> entries{{0, sources.specular_cube},  {1, sources.sampler},
                                                 {2, sources.irradiance_cube}, {12, sources.brdf_lut},
                                                 whole(3, sources.probe_grid_header), {4, sources.probe_grid_rows}};
  return create_bind_group_from_entries(device, "instance-ibl-bg", layout, entries);
}

vesk_gpu::BindGroupHandle cluster_assign_bind_group(const vesk_gpu::Device& device,
                                                    const vesk_gpu::BindGroupLayoutHandle& layout,
                                                    const vesk_gpu::BufferHandle& cluster_view,
                                                    const vesk_gpu::BufferHandle& light_rows,
                                                    const vesk_gpu::BufferHandle& froxel_boxes,
                                                    const vesk_gpu::BufferHandle& records) {
  const std::vector<vesk_gpu::BindEntry> entries{whole(0, cluster_view), whole(1, light_rows),
                                                 whole(2, froxel_boxes), whole(3, records)};
  return create_bind_group_from_entries(device, "cluster-assign", layout, entries);
}

}  // namespace vesk_render
