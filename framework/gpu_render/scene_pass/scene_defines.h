#pragma once
// The define sets of the scene mesh programs. Three independent sources select a permutation:
// the device and lighting path, the mesh kind of the draw and the material's feature bits. Each
// builder returns the given set with its defines added.
#include <cstdint>

#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/render/light2d/light2d.h"

namespace vesk_render {

// The first texture id that names a block-compressed layer, and the layers per mip level of the
// block array.
inline constexpr std::uint32_t block_handle_base = 1040;
inline constexpr std::uint32_t block_layers_max = 256;
inline constexpr std::uint32_t light2d_max = vesk_render::light2d::kLight2dMax;
// One count word and at most 63 light or decal indices per froxel record.
inline constexpr std::uint32_t cluster_record_words = 64;
inline constexpr std::uint32_t cluster_uniform_lights = 64;

// A draw's mesh kind as one 24-bit word: byte 0 skinned, byte 1 morphed, byte 2 has a vertex
// colour stream.
struct MeshKind {
  bool skinned = false;
  bool morphed = false;
  bool vertex_colors = false;
  static constexpr MeshKind from_bits(std::uint32_t bits) {
    return {(bits & 0xffu) != 0, ((bits >> 8) & 0xffu) != 0, ((bits >> 16) & 0xffu) != 0};
  }
  constexpr std::uint32_t bits() const {
    return (skinned ? 1u : 0u) | (morphed ? 1u << 8 : 0u) | (vertex_colors ? 1u << 16 : 0u);
  }
  // The pipeline layout of the kind; the colour stream does not change it.
  constexpr std::uint32_t layout_index() const { return (skinned ? 1u : 0u) + (morphed ? 2u : 0u); }
  bool operator==(const MeshKind&) const = default;
};

namespace material_feature {
inline constexpr std::uint32_t unlit = 0x1;
inline constexpr std::uint32_t alpha_mask = 0x2;
inline constexpr std::uint32_t alpha_blend = 0x4;
inline constexpr std::uint32_t double_sided = 0x8;
inline constexpr std::uint32_t clearcoat = 0x10;
inline constexpr std::uint32_t sheen = 0x20;
inline constexpr std::uint32_t transmission = 0x40;
inline constexpr std::uint32_t volume = 0x80;
inline constexpr std::uint32_t toon = 0x100;
inline constexpr std::uint32_t outline = 0x200;  // selects the outline pipelines, no define
inline constexpr std::uint32_t procedural = 0x400;
inline constexpr std::uint32_t linear_colour = 0x80000000;
// What the depth-only programs (shadow, prepass) see of a material.
inline constexpr std::uint32_t depth_only_mask = alpha_mask | double_sided;
}  // namespace material_feature

// SKIN_PALETTE_TEXTURE and BLOCK_TEXTURES by the flags; always BLOCK_HANDLE_BASE and
// BLOCK_LAYERS_MAX.
ShaderDefs scene_device_defines(ShaderDefs defines, bool skin_palette_texture, bool block_textures);
// The device defines of `config`, then CLUSTERED, PCSS, SCREEN_SPACE by their flags,
// LIGHT2D_MAX, ENCODED_LUTS without float targets, CLUSTER_RECORD_WORDS, CLUSTER_UNIFORM_LIGHTS.
ShaderDefs scene_lighting_defines(const SceneShaderConfig& config);
// SKINNED, MORPH and HAS_VERTEX_COLOR for the kind's three bytes.
ShaderDefs mesh_kind_defines(ShaderDefs defines, MeshKind kind);
// The define of every feature row whose bits are all set in `bits`.
ShaderDefs material_feature_defines(ShaderDefs defines, std::uint32_t bits);

// The define sets of the pipeline families. The depth-only families see the material through
// the depth-only mask, and keep the colour stream only for alpha-masked materials: opaque
// casters never bind it.
ShaderDefs lit_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits);
ShaderDefs outline_family_defines(const SceneShaderConfig& config, MeshKind kind);
ShaderDefs shadow_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits);
ShaderDefs prepass_family_defines(const SceneShaderConfig& config, MeshKind kind, std::uint32_t bits,
                                  bool motion_vectors, bool layer_id);

}  // namespace vesk_render
