/*
 * These tests pin down the bind group layouts of the scene passes: which bindings a configuration
 * yields, in what order, of what kind and with what minimum size. Most of them build entry lists
 * from a SceneShaderConfig and compare plain data, so they need no device. The last two create
 * real layouts on a Null device and catch validation errors in an error scope, pushed before the
 * calls under test and popped after them. Mesh kinds are array indices throughout: 0 is plain, 1
 * skinned, 2 and 3 morphed.
 */
#include "framework/gpu_render/scene_pass/scene_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::BindingKind;

// Keeps the entries' own order, so a comparison against its result checks the sequence as well as
// the set.
std::vector<std::uint32_t> bindings_of(const LayoutEntries& entries) {
  std::vector<std::uint32_t> bindings;
  for (const auto& entry : entries) bindings.push_back(entry.binding);
  return bindings;
}

bool has_binding(const LayoutEntries& entries, std::uint32_t binding) {
  return std::ranges::any_of(entries, [binding](const auto& e) { return e.binding == binding; });
}

TEST(SceneLayouts, GroupZeroGainsTheBlockArrayWithBlockTextures) {
  const LayoutEntries plain = scene_group0_entries({});
  // Binding 5 is skipped, so position and binding number agree only up to 4: plain[5] is binding
  // 6.
  EXPECT_EQ(bindings_of(plain), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 6, 7, 8}));
  EXPECT_TRUE(plain[0].has_dynamic_offset);
  EXPECT_EQ(plain[0].min_binding_size, 1680u);
  EXPECT_EQ(plain[4].kind, BindingKind::comparison_sampler);
  EXPECT_EQ(plain[3].view_dimension, vesk_gpu::ViewDimension::d2_array);
  const LayoutEntries blocks = scene_group0_entries({.block_textures = true});
  EXPECT_EQ(blocks.size(), 9u);
  EXPECT_EQ(blocks.back().binding, 9u);
}

TEST(SceneLayouts, LightsLayoutFollowsTheLightingPathAndScreenSpace) {
  const LayoutEntries uniform = scene_lights_entries({.screen_space = false, .clustered = false});
  EXPECT_EQ(uniform.front().binding, 0u);
  EXPECT_EQ(uniform.front().kind, BindingKind::uniform_buffer);
  // 4112 is 64 light rows of 64 bytes plus four 32-bit counts.
  EXPECT_EQ(uniform.front().min_binding_size, 4112u);
  // With both flags on, as below, all four of these bindings are present; with both off none may
  // be.
  for (std::uint32_t absent : {1u, 2u, 9u, 10u}) EXPECT_FALSE(has_binding(uniform, absent)) << absent;
  EXPECT_EQ(scene_lights_label({}), "scene-uniform-lights");

  const LayoutEntries clustered = scene_lights_entries({.screen_space = true, .clustered = true});
  // The list is not sorted: position 9 holds binding 12, so an entry past position 8 can't be
  // found by using its binding as the index.
  EXPECT_EQ(bindings_of(clustered), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10}));
  // Binding 0 shrinks from 4112 to 112 bytes on the clustered path, where binding 1 is a storage
  // buffer.
  EXPECT_EQ(clustered[0].min_binding_size, 112u);
  EXPECT_EQ(clustered[1].kind, BindingKind::read_only_storage_buffer);
}

TEST(SceneLayouts, MorphedKindsBindMorphDataAndNoPalette) {
  const SceneShaderConfig config{};
  const PerMeshKind lit = scene_lit_group1_entries(config);
  const PerMeshKind prepass = scene_prepass_group1_entries(config);
  const PerMeshKind shadow = scene_shadow_group1_entries(config);
  EXPECT_EQ(bindings_of(lit[0]), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(bindings_of(lit[1]), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(bindings_of(prepass[1]), (std::vector<std::uint32_t>{1, 2}));
  // A plain mesh needs nothing from group 1 in the shadow pass, so its list is empty rather than
  // missing.
  EXPECT_TRUE(shadow[0].empty());
  for (const PerMeshKind* family : {&lit, &prepass, &shadow}) {
    for (std::size_t kind : {2u, 3u}) {
      const LayoutEntries& entries = (*family)[kind];
      EXPECT_TRUE(has_binding(entries, 4) && has_binding(entries, 6)) << kind;
      EXPECT_FALSE(has_binding(entries, 1) || has_binding(entries, 2)) << kind;
    }
  }
  // The first index is the mesh kind, the second a position in its list. Binding 1 changes from a
  // storage buffer to a texture when the palette is configured as one.
  EXPECT_EQ(lit[1][1].kind, BindingKind::read_only_storage_buffer);
  EXPECT_EQ(scene_lit_group1_entries({.skin_palette_texture = true})[1][1].kind,
            BindingKind::unfilterable_float_texture);
}

TEST(SceneLayouts, TextureFitIsCheckedOnlyWhenAskedAgainstTheConfiguredMaximum) {
  // A GL device with screen-space effects and palette textures: the plain kind counts
  // 4 + 0 + 8 + 4 = 16 lit textures, the skinned kind one more.
  const SceneShaderConfig gl{.check_texture_limit = true,
                             .max_sampled_textures = 16,
                             .screen_space = true,
                             .skin_palette_texture = true};
  // The limit is inclusive: the plain kind's 16 textures fit in 16, while the skinned kind's 17 do
  // not.
  EXPECT_EQ(mesh_kind_fits(gl, scene_layout_entries(gl)), (std::array<bool, 4>{true, false, false, false}));
  SceneShaderConfig tight = gl;
  tight.max_sampled_textures = 15;
  // The empty initialiser is four times false: at 15 even the plain kind's 16 are one too many.
  EXPECT_EQ(mesh_kind_fits(tight, scene_layout_entries(tight)), (std::array<bool, 4>{}));
  SceneShaderConfig unchecked = tight;
  // The maximum stays at 15, so four fitting kinds show that it is not consulted once the check is
  // off.
  unchecked.check_texture_limit = false;
  EXPECT_EQ(mesh_kind_fits(unchecked, scene_layout_entries(unchecked)),
            (std::array<bool, 4>{true, true, true, true}));
}

TEST(SceneLayouts, EveryLayoutAndPipelineLayoutIsValidOnTheDevice) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  // Both within 16 sampled textures per stage for every kind, the Null adapter's limit: with
  // screen-space inputs a morphed kind's lit layout needs 17.
  for (const SceneShaderConfig& config :
       {SceneShaderConfig{}, SceneShaderConfig{.skin_palette_texture = true, .clustered = true,
                                               .block_textures = true}}) {
    gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    const ScenePipelineLayouts pipelines = create_scene_pipeline_layouts(gpu.device, layouts);
    auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
    ASSERT_TRUE(popped) << popped.error();
    // The outer result says whether the pop worked, the inner optional holds a validation error if
    // there was one. The message is read only when the expectation fails, which is exactly when
    // the optional has a value.
    EXPECT_FALSE(popped->has_value()) << (*popped)->message;
    EXPECT_TRUE(pipelines.lit[3] && pipelines.shadow[3] && pipelines.prepass[3]);
    EXPECT_NE(layouts.lit_group1[0].id, layouts.lit_group1[1].id);
  }
}

// The shadow block's one binding takes its offset when the group is set: a pass that gives it
// none fails validation, one that gives an aligned offset does not.
TEST(SceneLayouts, TheShadowBlockIsBoundWithItsViewOffset) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  namespace c = vesk_gpu::c;
  const BindLayout layout = create_bind_layout(gpu.device, {"scene-shadow-block", shadow_block_entries()});
  auto views = gpu.device.create_buffer({"scene-shadow-views", c::buffer_usage::Uniform, 1024});
  ASSERT_TRUE(views);
  // The group covers a 64-byte window at offset 0, and the dynamic offset slides it: 256 selects
  // bytes 256 to 319 of the 1024.
  const vesk_gpu::BindEntry entry{0, vesk_gpu::BufferRange{*views, 0, 64}};
  const vesk_gpu::BindGroupHandle group = create_bind_group_from_entries(gpu.device, "scene-shadow-view", layout.handle,
                                                                         std::span(&entry, 1));
  struct Case {
    std::vector<std::uint32_t> offsets;
    bool valid;
  };
  // One dynamic binding takes exactly one offset. 512 is aligned and in range too, so the last
  // case fails on the count alone. Inside the loop c is the case, not the namespace alias.
  for (const Case& c : {Case{{256}, true}, Case{{}, false}, Case{{256, 512}, false}}) {
    gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    auto encoder = gpu.device.create_command_encoder("offsets");
    {
      // The inner block destroys the pass before finish is called, as an encoder can't be finished
      // with a pass still open.
      vesk_gpu::ComputePass pass = encoder.begin_compute_pass("offsets");
      pass.set_bind_group(0, group, c.offsets);
    }
    (void)encoder.finish("offsets");
    auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
    ASSERT_TRUE(popped) << popped.error();
    EXPECT_EQ(!popped->has_value(), c.valid) << c.offsets.size();
  }
}

}  // namespace
