/*
 * Describes the bindings of all scene programs as entry lists, then turns those lists into bind
 * group layouts and pipeline layouts. The config decides which optional bindings appear and
 * whether joint palettes are textures or storage buffers. Group 1 exists once per mesh kind, while
 * the other groups are shared by all kinds. The same lists feed the sampled-texture count, so the
 * limit check and the created layouts can't disagree. Entries are built first, bind group layouts
 * from them next, and pipeline layouts last, from the finished handles.
 */
#include "framework/gpu_render/scene_pass/scene_layouts.h"

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace {

namespace stage = vesk_gpu::c::shader_stage;
using vesk_gpu::BindGroupLayoutEntry;
using vesk_gpu::BindingKind;
using vesk_gpu::ViewDimension;

constexpr vesk_gpu::c::WGPUFlags scene_layouts_vf = stage::Vertex | stage::Fragment;

// With `dynamic` set, an offset has to be passed each time the group is set. A nonzero minimum
// size lets WebGPU reject a buffer range that is too small when the bind group is made.
BindGroupLayoutEntry scene_layouts_uniform(std::uint32_t binding, vesk_gpu::c::WGPUFlags visibility,
                                           std::uint64_t min_size, bool dynamic = false) {
  return {.binding = binding,
          .visibility = visibility,
          .kind = BindingKind::uniform_buffer,
          .has_dynamic_offset = dynamic,
          .min_binding_size = min_size};
}

BindGroupLayoutEntry scene_layouts_texture(std::uint32_t binding, vesk_gpu::c::WGPUFlags visibility, BindingKind kind,
                                           ViewDimension dimension = ViewDimension::d2) {
  return {.binding = binding, .visibility = visibility, .kind = kind, .view_dimension = dimension};
}

// Samplers are visible to the fragment stage only, so vertex code has to read its textures
// (material table, joint palettes, morph data) with textureLoad.
BindGroupLayoutEntry scene_layouts_sampler(std::uint32_t binding, BindingKind kind) {
  return {.binding = binding, .visibility = stage::Fragment, .kind = kind};
}

// A minimum size of 0 leaves the size check to draw time, which suits buffers whose length isn't
// fixed by the layout.
BindGroupLayoutEntry scene_layouts_storage(std::uint32_t binding, vesk_gpu::c::WGPUFlags visibility,
                                           std::uint64_t min_size = 0) {
  return {.binding = binding,
          .visibility = visibility,
          .kind = BindingKind::read_only_storage_buffer,
          .min_binding_size = min_size};
}

// Picks out the kinds that use up sampled-texture slots. Buffers and samplers fall to the default
// and cost nothing here; a new texture kind has to be added to the cases, or the limit check would
// undercount.
bool scene_layouts_is_sampled_texture(BindingKind kind) {
  switch (kind) {
    case BindingKind::float_texture:
    case BindingKind::unfilterable_float_texture:
    case BindingKind::uint_texture:
    case BindingKind::sint_texture:
    case BindingKind::depth_texture: return true;
    default: return false;
  }
}

}  // namespace

// Holds four sampled textures (bindings 1, 3, 6 and 8), or five with block textures. Number 5 is
// left unused, and `scene_group0_bind_group` must fill the same numbers.
LayoutEntries scene_group0_entries(const SceneShaderConfig& config) {
  LayoutEntries entries{
      scene_layouts_uniform(0, scene_layouts_vf, scene_uniforms_size, true),
      scene_layouts_texture(1, stage::Fragment, BindingKind::float_texture, ViewDimension::d2_array),
      scene_layouts_sampler(2, BindingKind::filtering_sampler),
      scene_layouts_texture(3, stage::Fragment, BindingKind::depth_texture, ViewDimension::d2_array),
      scene_layouts_sampler(4, BindingKind::comparison_sampler),
      scene_layouts_texture(6, stage::Fragment, BindingKind::float_texture, ViewDimension::d2_array),
      scene_layouts_sampler(7, BindingKind::filtering_sampler),
      scene_layouts_texture(8, scene_layouts_vf, BindingKind::uint_texture),
  };
  if (config.block_textures) {
    entries.push_back(scene_layouts_texture(9, stage::Fragment, BindingKind::float_texture, ViewDimension::d2_array));
  }
  return entries;
}

// The index is a bit set: bit 0 means skinned, bit 1 morphed. Index 0 gets the base alone, 1 the
// base and skin entries, and both 2 and 3 the base and morph entries, so a mesh that is skinned
// and morphed has no joint palette binding. With an empty base, index 0 yields an empty layout,
// which still holds group 1's place in front of the later groups.
PerMeshKind scene_group1_layout_entries(const LayoutEntries& base, const LayoutEntries& skin,
                                        const LayoutEntries& morph) {
  PerMeshKind kinds;
  for (std::size_t index = 0; index < mesh_kind_count; ++index) {
    const bool skinned = (index & 1) != 0;
    const bool morphed = (index & 2) != 0;
    LayoutEntries& entries = kinds[index];
    entries = base;
    if (skinned && !morphed) entries.insert(entries.end(), skin.begin(), skin.end());
    if (morphed) entries.insert(entries.end(), morph.begin(), morph.end());
  }
  return kinds;
}

// The choice affects the texture budget: a palette texture counts toward the sampled-texture
// limit, a storage buffer doesn't.
vesk_gpu::BindGroupLayoutEntry joint_palette_entry(std::uint32_t binding, bool skin_palette_texture) {
  if (skin_palette_texture) return scene_layouts_texture(binding, stage::Vertex, BindingKind::unfilterable_float_texture);
  return scene_layouts_storage(binding, stage::Vertex, 64);
}

LayoutEntries morph_entries() {
  return {scene_layouts_texture(4, stage::Vertex, BindingKind::unfilterable_float_texture),
          scene_layouts_uniform(6, stage::Vertex, 16)};
}

PerMeshKind scene_lit_group1_entries(const SceneShaderConfig& config) {
  return scene_group1_layout_entries({scene_layouts_uniform(0, stage::Fragment, light2d_array_size)},
                                     {joint_palette_entry(1, config.skin_palette_texture)}, morph_entries());
}

// Skinned meshes bind two palettes here, at 1 and 2, so with palette textures this kind costs two
// sampled textures instead of one.
PerMeshKind scene_prepass_group1_entries(const SceneShaderConfig& config) {
  return scene_group1_layout_entries(
      {}, {joint_palette_entry(1, config.skin_palette_texture), joint_palette_entry(2, config.skin_palette_texture)},
      morph_entries());
}

PerMeshKind scene_shadow_group1_entries(const SceneShaderConfig& config) {
  return scene_group1_layout_entries({}, {joint_palette_entry(1, config.skin_palette_texture)}, morph_entries());
}

// Bindings from 3 up keep their numbers in both light variants; the uniform variant simply leaves
// 1 and 2 empty. Entries are matched by number, so 12 standing before 9 does no harm. The list
// holds six sampled textures, or eight with `screen_space`.
LayoutEntries scene_lights_entries(const SceneShaderConfig& config) {
  LayoutEntries entries;
  if (config.clustered) {
    entries.push_back(scene_layouts_uniform(0, stage::Fragment, cluster_view_size));
    entries.push_back(scene_layouts_storage(1, stage::Fragment));
    entries.push_back(scene_layouts_storage(2, stage::Fragment));
  } else {
    entries.push_back(scene_layouts_uniform(0, stage::Fragment, uniform_lights_size));
  }
  entries.push_back(scene_layouts_texture(3, stage::Fragment, BindingKind::float_texture));
  entries.push_back(scene_layouts_texture(4, stage::Fragment, BindingKind::float_texture));
  entries.push_back(scene_layouts_sampler(5, BindingKind::filtering_sampler));
  entries.push_back(scene_layouts_texture(6, stage::Fragment, BindingKind::depth_texture));
  entries.push_back(scene_layouts_texture(7, stage::Fragment, BindingKind::unfilterable_float_texture));
  entries.push_back(scene_layouts_texture(8, stage::Fragment, BindingKind::float_texture, ViewDimension::d2_array));
  entries.push_back(scene_layouts_texture(12, stage::Fragment, BindingKind::float_texture, ViewDimension::d2_array));
  if (config.screen_space) {
    entries.push_back(scene_layouts_texture(9, stage::Fragment, BindingKind::float_texture));
    entries.push_back(scene_layouts_texture(10, stage::Fragment, BindingKind::unfilterable_float_texture));
  }
  return entries;
}

std::string_view scene_lights_label(const SceneShaderConfig& config) {
  return config.clustered ? "scene-clustered-lights" : "scene-uniform-lights";
}

// The dynamic offset lets one bind group serve many shadow views stored in the same buffer.
LayoutEntries shadow_block_entries() { return {scene_layouts_uniform(0, stage::Vertex, shadow_view_size, true)}; }

// Contributes four sampled textures (0, 2, 4 and 12) to the lit programs only.
LayoutEntries instance_ibl_layout_entries() {
  return {
      scene_layouts_texture(0, stage::Fragment, BindingKind::float_texture, ViewDimension::cube),
      scene_layouts_texture(2, stage::Fragment, BindingKind::float_texture, ViewDimension::cube),
      scene_layouts_texture(12, stage::Fragment, BindingKind::float_texture),
      scene_layouts_sampler(1, BindingKind::filtering_sampler),
      scene_layouts_uniform(3, stage::Fragment, probe_grid_header_size),
      scene_layouts_texture(4, stage::Fragment, BindingKind::unfilterable_float_texture),
  };
}

std::uint32_t sampled_texture_count(const LayoutEntries& entries) {
  std::uint32_t count = 0;
  for (const BindGroupLayoutEntry& entry : entries) count += scene_layouts_is_sampled_texture(entry.kind) ? 1 : 0;
  return count;
}

// The initializers are positional, and several members share a type, so two swapped calls would
// still compile; keep this order equal to the member order of `SceneLayoutEntries`.
SceneLayoutEntries scene_layout_entries(const SceneShaderConfig& config) {
  return {scene_group0_entries(config),         scene_lit_group1_entries(config), scene_prepass_group1_entries(config),
          scene_shadow_group1_entries(config),  scene_lights_entries(config),     shadow_block_entries(),
          instance_ibl_layout_entries()};
}

// Adds up the textures of each program's groups and accepts a mesh kind only if lit, prepass and
// shadow all stay within the limit. Visibility is ignored, so vertex-only textures count beside
// fragment ones. For example, with `screen_space` on and block textures off, the lit sum for kind
// 0 is 4 + 0 + 8 + 4 = 16, and a morphed kind reaches 17; under a limit of 16 the first fits and
// the second doesn't.
std::array<bool, mesh_kind_count> mesh_kind_fits(const SceneShaderConfig& config, const SceneLayoutEntries& entries) {
  std::array<bool, mesh_kind_count> fits{};
  for (std::size_t kind = 0; kind < mesh_kind_count; ++kind) {
    if (!config.check_texture_limit) {
      fits[kind] = true;
      continue;
    }
    const std::uint32_t group0 = sampled_texture_count(entries.group0);
    const std::uint32_t lit = group0 + sampled_texture_count(entries.lit_group1[kind]) +
                              sampled_texture_count(entries.lights) + sampled_texture_count(entries.instance_ibl);
    const std::uint32_t prepass = group0 + sampled_texture_count(entries.prepass_group1[kind]);
    const std::uint32_t shadow = group0 + sampled_texture_count(entries.shadow_group1[kind]) +
                                 sampled_texture_count(entries.shadow_block);
    const std::uint32_t limit = config.max_sampled_textures;
    fits[kind] = lit <= limit && prepass <= limit && shadow <= limit;
  }
  return fits;
}

std::array<BindLayout, mesh_kind_count> scene_group1_layouts(const vesk_gpu::Device& device, std::string_view label,
                                                            const PerMeshKind& entries) {
  std::array<BindLayout, mesh_kind_count> layouts;
  for (std::size_t kind = 0; kind < mesh_kind_count; ++kind) {
    layouts[kind] = create_bind_layout(device, {std::string(label), entries[kind]});
  }
  return layouts;
}

SceneLayouts create_scene_layouts(const vesk_gpu::Device& device, const SceneShaderConfig& config) {
  SceneLayouts layouts;
  layouts.entries = scene_layout_entries(config);
  // Refers to the copy kept in the result, so the entries must be filled in before any layout is
  // made from them.
  const SceneLayoutEntries& entries = layouts.entries;
  layouts.group0 = create_bind_layout(device, {"scene-group0", entries.group0});
  layouts.lit_group1 = scene_group1_layouts(device, "scene-lit-group1", entries.lit_group1);
  layouts.prepass_group1 = scene_group1_layouts(device, "scene-prepass-group1", entries.prepass_group1);
  layouts.shadow_group1 = scene_group1_layouts(device, "scene-shadow-group1", entries.shadow_group1);
  layouts.lights = create_bind_layout(device, {std::string(scene_lights_label(config)), entries.lights});
  layouts.shadow_block = create_bind_layout(device, {"scene-shadow-block", entries.shadow_block});
  layouts.instance_ibl = create_bind_layout(device, {"instance-ibl-bgl", entries.instance_ibl});
  layouts.fits = mesh_kind_fits(config, entries);
  return layouts;
}

// A layout's position in each array is its group number in the shaders: group 2 is the lights for
// lit programs but the shadow block for shadow ones. All three share the same group 0 layout, so
// one group 0 bind group is compatible with each of them, while group 1 has to match the mesh kind
// and the program.
ScenePipelineLayouts create_scene_pipeline_layouts(const vesk_gpu::Device& device, const SceneLayouts& layouts) {
  ScenePipelineLayouts made;
  for (std::size_t kind = 0; kind < mesh_kind_count; ++kind) {
    const vesk_gpu::BindGroupLayoutHandle lit[] = {layouts.group0.handle, layouts.lit_group1[kind].handle,
                                                   layouts.lights.handle, layouts.instance_ibl.handle};
    const vesk_gpu::BindGroupLayoutHandle prepass[] = {layouts.group0.handle, layouts.prepass_group1[kind].handle};
    const vesk_gpu::BindGroupLayoutHandle shadow[] = {layouts.group0.handle, layouts.shadow_group1[kind].handle,
                                                      layouts.shadow_block.handle};
    made.lit[kind] = create_pipeline_layout_for(device, "scene-lit", lit);
    made.prepass[kind] = create_pipeline_layout_for(device, "scene-prepass", prepass);
    made.shadow[kind] = create_pipeline_layout_for(device, "scene-shadow", shadow);
  }
  return made;
}

}  // namespace vesk_render
