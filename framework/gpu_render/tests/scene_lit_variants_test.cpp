// The Null backend compiles every lit variant the pipeline maps can key: each feature word a
// material can produce (with and without linear-colour maps), on every mesh kind the device's
// texture slots admit, in each of its lit modes at sample counts 1 and S, with the kind's outline.
// One test per lighting configuration and kind, so that ctest spreads the compiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_lit_shader.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/material/feature_bits.h"

namespace {

using namespace vesk_render;

constexpr std::uint32_t kLitVariantsSamples = 4;

// Every word `material_feature_bits` gives over the grid of the options that set its bits, with
// the outline bit cleared (the maps key without it) and with the linear-colour bit on and off.
std::vector<std::uint32_t> lit_variants_keyable_words() {
  std::set<std::uint32_t> words;
  for (std::uint32_t options = 0; options < 256; ++options) {
    for (int alpha = 0; alpha < 3; ++alpha) {
      material::Material m;
      m.unlit = (options & 1) != 0;
      if ((options & 2) != 0) m.toon.emplace();
      m.double_sided = (options & 4) != 0;
      if ((options & 8) != 0) m.clearcoat.emplace();
      if ((options & 16) != 0) m.sheen.emplace();
      if ((options & 32) != 0) m.transmission.emplace();
      if ((options & 64) != 0) m.volume.emplace().thickness = 1.0f;
      if ((options & 128) != 0) m.procedural.emplace();
      if (alpha == 1) m.alpha_mode = material::alpha_mode::Mask{0.5f};
      if (alpha == 2) m.alpha_mode = material::alpha_mode::Blend{};
      const std::uint32_t bits = material::material_feature_bits(m) & ~material::feature_bit::kOutline;
      words.insert(bits);
      words.insert(bits | 0x80000000u);
    }
  }
  return {words.begin(), words.end()};
}

SceneShaderConfig lit_variants_config(int index) {
  switch (index) {
    case 0:
      return {};
    case 1:
      return {.pcss = true, .skin_palette_texture = true, .clustered = true, .float_targets = false,
              .block_textures = true};
    default:
      return {.screen_space = true, .clustered = true};
  }
}

class SceneLitVariants : public testing::TestWithParam<std::tuple<int, std::uint32_t>> {};

TEST(SceneLitVariantWords, CoverEveryFeatureTheMaterialsSet) {
  const std::vector<std::uint32_t> words = lit_variants_keyable_words();
  // Three alpha modes, double-sided, procedural and linear colour, times unlit, toon and the twelve
  // physically based lobe sets (clearcoat, sheen, none / transmission / transmission with volume).
  EXPECT_EQ(words.size(), 3u * 2 * 2 * 2 * (1 + 1 + 2 * 2 * 3));
  std::uint32_t seen = 0;
  for (std::uint32_t word : words) seen |= word;
  EXPECT_EQ(seen, 0x800005ffu);
}

TEST_P(SceneLitVariants, EveryKeyableVariantBuilds) {
  const auto [config_index, kind_bits] = GetParam();
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const SceneShaderConfig config = lit_variants_config(config_index);
  const MeshKind kind{(kind_bits & 1) != 0, (kind_bits & 2) != 0, (kind_bits & 4) != 0};
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  const auto fits =
      mesh_kinds_within_device(config, scene_layout_entries(config), limits->max_sampled_textures_per_shader_stage);
  if (!fits[kind.layout_index()]) {
    // Only the screen-space inputs push a kind (a morphed one) past the device's texture slots;
    // such a kind is unavailable and never keyed.
    EXPECT_TRUE(config.screen_space && kind.morphed) << "kind " << kind.bits() << " config " << config_index;
    return;
  }
  const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
  const ScenePipelineLayouts pipeline_layouts = create_scene_pipeline_layouts(gpu.device, layouts);
  const SceneProgramSources sources{scene_lit_wgsl(), "", ""};
  std::vector<ScenePipelineDesc> variants = {
      {SceneFamily::outline, kind, 0, LitMode::opaque, kLitVariantsSamples, PrepassOutputs::depth_only}};
  for (std::uint32_t bits : lit_variants_keyable_words()) {
    for (LitMode mode : lit_modes_of(bits)) {
      for (std::uint32_t samples : {1u, kLitVariantsSamples}) {
        variants.push_back({SceneFamily::lit, kind, bits, mode, samples, PrepassOutputs::depth_only});
      }
    }
  }
  // A cache per feature word, shared by the word's modes and sample counts only: the device's
  // cache would keep every module and pipeline of the sweep alive, gigabytes under the sanitizers
  // once eight of these run side by side.
  std::shared_ptr<PipelineCache> cache;
  std::optional<std::uint32_t> cached_bits;
  for (const ScenePipelineDesc& desc : variants) {
    if (cached_bits != desc.bits) {
      cache = std::make_shared<PipelineCache>();
      cached_bits = desc.bits;
    }
    const ScenePipelineResult built =
        build_scene_pipeline(cache, gpu.device, scene_pipeline_request(desc, config, {}, pipeline_layouts, sources));
    ASSERT_TRUE(built) << "family " << static_cast<int>(desc.family) << " bits 0x" << std::hex << desc.bits
                       << std::dec << " mode " << static_cast<int>(desc.lit_mode) << " samples " << desc.sample_count
                       << ": " << (built ? "" : to_string(built.error()));
  }
}

INSTANTIATE_TEST_SUITE_P(ConfigAndKind, SceneLitVariants,
                         testing::Combine(testing::Values(0, 1, 2), testing::Range(0u, 8u)),
                         [](const testing::TestParamInfo<std::tuple<int, std::uint32_t>>& info) {
                           return "config" + std::to_string(std::get<0>(info.param)) + "_kind" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
