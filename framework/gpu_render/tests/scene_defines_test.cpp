/*
 * Checks which shader defines come out of a config, a mesh kind and a material feature word. Each
 * shader family filters the same inputs in its own way, so the first test compares families side
 * by side, and the others pin down the feature rows, the lighting values and the packing of
 * MeshKind. Everything runs on plain values, without a device.
 */
#include "framework/gpu_render/scene_pass/scene_defines.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using namespace vesk_render;

// Names in present must be defined and names in absent must not be. A define in neither list is
// not checked.
struct FamilyCase {
  const char* what;
  ShaderDefs defines;
  std::vector<std::string_view> present;
  std::vector<std::string_view> absent;
};

TEST(SceneDefines, FamiliesSeeTheirShareOfTheMaterialAndTheMesh) {
  const SceneShaderConfig config{};
  const MeshKind coloured{.vertex_colors = true};
  // The word 0x2 | 0x8 | 0x10 is 0x1a: the lit family turns all three bits into defines, while
  // shadow drops 0x10. Vertex colours reach the lit family regardless, but the shadow family only
  // when the mask bit 0x2 is set.
  const std::vector<FamilyCase> cases = {
      {"shadow, mask | double-sided | clearcoat", shadow_family_defines(config, {}, 0x2 | 0x8 | 0x10),
       {"ALPHA_MASK", "DOUBLE_SIDED"}, {"CLEARCOAT"}},
      {"lit, mask | double-sided | clearcoat", lit_family_defines(config, {}, 0x2 | 0x8 | 0x10),
       {"ALPHA_MASK", "DOUBLE_SIDED", "CLEARCOAT", "LIGHT2D_MAX"}, {}},
      {"shadow, colours, opaque", shadow_family_defines(config, coloured, 0), {}, {"HAS_VERTEX_COLOR"}},
      {"prepass, colours, opaque", prepass_family_defines(config, coloured, 0x10, true, false), {"MOTION_VECTORS"},
       {"HAS_VERTEX_COLOR", "CLEARCOAT", "LAYER_ID"}},
      {"shadow, colours, masked", shadow_family_defines(config, coloured, 0x2), {"HAS_VERTEX_COLOR", "ALPHA_MASK"}, {}},
      {"lit, colours, opaque", lit_family_defines(config, coloured, 0), {"HAS_VERTEX_COLOR"}, {}},
      {"float targets", scene_lighting_defines({.float_targets = true}), {}, {"ENCODED_LUTS"}},
      {"no float targets", scene_lighting_defines({.float_targets = false}), {"ENCODED_LUTS"}, {}},
      {"skinned and morphed", mesh_kind_defines({}, MeshKind::from_bits(0x101)), {"SKINNED", "MORPH"},
       {"HAS_VERTEX_COLOR"}},
  };
  for (const FamilyCase& c : cases) {
    for (std::string_view name : c.present) EXPECT_TRUE(c.defines.contains(name)) << c.what << ": " << name;
    for (std::string_view name : c.absent) EXPECT_FALSE(c.defines.contains(name)) << c.what << ": " << name;
  }
}

TEST(SceneDefines, OnlyRowsWhoseBitsAreAllSetAddADefine) {
  // Bit 0x200 on its own completes no row, so it must add nothing.
  EXPECT_TRUE(material_feature_defines({}, 0x200).empty());
  const ShaderDefs all = material_feature_defines({}, 0xffffffffu);
  // With every bit set all rows match, so this count has to change whenever a row with a define of
  // its own is added or removed.
  EXPECT_EQ(all.entries().size(), 11u);
  EXPECT_TRUE(all.contains("LINEAR_COLOUR"));
  EXPECT_TRUE(all.contains("PROCEDURAL"));
}

TEST(SceneDefines, LightingDefinesCarryTheirValuesAndFlags) {
  const ShaderDefs defines = scene_lighting_defines(
      {.pcss = true, .screen_space = true, .skin_palette_texture = true, .clustered = true, .block_textures = true});
  EXPECT_EQ(defines.value("BLOCK_HANDLE_BASE"), 1040u);
  EXPECT_EQ(defines.value("BLOCK_LAYERS_MAX"), 256u);
  EXPECT_EQ(defines.value("LIGHT2D_MAX"), 16u);
  EXPECT_EQ(defines.value("CLUSTER_RECORD_WORDS"), 64u);
  EXPECT_EQ(defines.value("CLUSTER_UNIFORM_LIGHTS"), 64u);
  for (std::string_view flag : {"CLUSTERED", "PCSS", "SCREEN_SPACE", "SKIN_PALETTE_TEXTURE", "BLOCK_TEXTURES"}) {
    EXPECT_EQ(defines.value(flag), 1u) << flag;
  }
  // Switched-off flags must be absent, not present with the value 0.
  const ShaderDefs plain = scene_lighting_defines({});
  for (std::string_view flag : {"CLUSTERED", "PCSS", "SCREEN_SPACE", "SKIN_PALETTE_TEXTURE", "BLOCK_TEXTURES"}) {
    EXPECT_FALSE(plain.contains(flag)) << flag;
  }
}

// Each flag has a byte of its own, skinned lowest. 0x010100 therefore reads as not skinned,
// morphed and coloured. The layout index counts skinned as 1 and morphed as 2 and ignores colours,
// giving 2 here and 1 + 2 = 3 for 0x000101.
TEST(SceneDefines, MeshKindBytesAndLayoutIndex) {
  const MeshKind kind = MeshKind::from_bits(0x010100);
  EXPECT_EQ(kind, (MeshKind{.skinned = false, .morphed = true, .vertex_colors = true}));
  EXPECT_EQ(kind.bits(), 0x010100u);
  EXPECT_EQ(kind.layout_index(), 2u);
  EXPECT_EQ(MeshKind::from_bits(0x000101).layout_index(), 3u);
}

}  // namespace
