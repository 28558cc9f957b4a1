/*
 * Assembles the preprocessor defines that pick a shader permutation. One ShaderDefs value is
 * handed from builder to builder, each adding its own part: device, lighting, mesh kind, material
 * features. The lit family runs the whole chain, the outline family leaves out the material, and
 * the shadow and prepass families leave out lighting and narrow both the kind and the feature
 * bits. Nothing is kept between calls, so equal arguments go through the same steps again.
 */
#include "framework/gpu_render/scene_pass/scene_defines.h"

#include <array>
#include <string_view>
#include <utility>

namespace vesk_render {
namespace {

struct FeatureDefine {
  std::uint32_t bits;
  std::string_view name;
};
// Walked in row order; 0x200 has no row.
constexpr std::array<FeatureDefine, 11> scene_defines_feature_rows{{
    {material_feature::unlit, "UNLIT"},
    {material_feature::alpha_mask, "ALPHA_MASK"},
    {material_feature::alpha_blend, "ALPHA_BLEND"},
    {material_feature::double_sided, "DOUBLE_SIDED"},
    {material_feature::clearcoat, "CLEARCOAT"},
    {material_feature::sheen, "SHEEN"},
    {material_feature::transmission, "TRANSMISSION"},
    {material_feature::volume, "VOLUME"},
    {material_feature::toon, "TOON"},
    {material_feature::procedural, "PROCEDURAL"},
    {material_feature::linear_colour, "LINEAR_COLOUR"},
}};

// With bits 0x2 a coloured mesh keeps its stream; with 0x8 it loses it and shares the permutation
// of an uncoloured one. Skinning and morphing stay, because they move vertices and so change
// depth.
MeshKind scene_defines_depth_only_kind(MeshKind kind, std::uint32_t bits) {
  kind.vertex_colors = kind.vertex_colors && (bits & material_feature::alpha_mask) != 0;
  return kind;
}

}  // namespace

ShaderDefs scene_device_defines(ShaderDefs defines, bool skin_palette_texture, bool block_textures) {
  if (skin_palette_texture) defines = std::move(defines).with("SKIN_PALETTE_TEXTURE");
  if (block_textures) defines = std::move(defines).with("BLOCK_TEXTURES");
  return std::move(defines)
      .with_value("BLOCK_HANDLE_BASE", block_handle_base)
      .with_value("BLOCK_LAYERS_MAX", block_layers_max);
}

ShaderDefs scene_lighting_defines(const SceneShaderConfig& config) {
  // Starts from an empty set, so this has to be the first link of a chain; the kind and material
  // builders add to what it returns.
  ShaderDefs defines = scene_device_defines({}, config.skin_palette_texture, config.block_textures);
  if (config.clustered) defines = std::move(defines).with("CLUSTERED");
  if (config.pcss) defines = std::move(defines).with("PCSS");
  if (config.screen_space) defines = std::move(defines).with("SCREEN_SPACE");
  defines = std::move(defines).with_value("LIGHT2D_MAX", light2d_max);
  if (!config.float_targets) defines = std::move(defines).with("ENCODED_LUTS");
  return std::move(defines)
      .with_value("CLUSTER_RECORD_WORDS", cluster_record_words)
      .with_value("CLUSTER_UNIFORM_LIGHTS", cluster_uniform_lights);
}

ShaderDefs mesh_kind_defines(ShaderDefs defines, MeshKind kind) {
  if (kind.skinned) defines = std::move(defines).with("SKINNED");
  if (kind.morphed) defines = std::move(defines).with("MORPH");
  if (kind.vertex_colors) defines = std::move(defines).with("HAS_VERTEX_COLOR");
  return defines;
}

// Bits without a row are passed over silently: 0x12 adds ALPHA_MASK and CLEARCOAT, and 0x212 adds
// just the same two.
ShaderDefs material_feature_defines(ShaderDefs defines, std::uint32_t bits) {
  for (const FeatureDefine& row : scene_defines_feature_rows) {
    if ((bits & row.bits) == row.bits) defines = std::move(defines).with(row.name);
  }
  return defines;
}

ShaderDefs lit_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits) {
  return material_feature_defines(mesh_kind_defines(scene_lighting_defines(config), kind), bits);
}

// Takes no feature bits, so every material on a given mesh kind gets the same outline defines.
ShaderDefs outline_family_defines(const SceneShaderConfig& config, MeshKind kind) {
  return mesh_kind_defines(scene_lighting_defines(config), kind).with("OUTLINE");
}

ShaderDefs shadow_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits) {
  ShaderDefs defines = scene_device_defines({}, config.skin_palette_texture, config.block_textures);
  defines = mesh_kind_defines(std::move(defines), scene_defines_depth_only_kind(kind, bits));
  // Bits 0x1A (mask, double-sided, clearcoat) become 0xA here, so materials that differ only in
  // shading features end up with equal depth defines.
  return material_feature_defines(std::move(defines), bits & material_feature::depth_only_mask);
}

ShaderDefs prepass_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits,
                                  bool motion_vectors, bool layer_id) {
  // The two output flags are independent at this level: either, both or neither may be set.
  ShaderDefs defines = scene_device_defines({}, config.skin_palette_texture, config.block_textures);
  if (motion_vectors) defines = std::move(defines).with("MOTION_VECTORS");
  if (layer_id) defines = std::move(defines).with("LAYER_ID");
  defines = mesh_kind_defines(std::move(defines), scene_defines_depth_only_kind(kind, bits));
  return material_feature_defines(std::move(defines), bits & material_feature::depth_only_mask);
}

}  // namespace vesk_render
