/*
 * Builds real pipelines for the shader variants of the scene pass, so that a variant which fails
 * to compile or does not fit its layout is found here. Both tests nest the same loops: config,
 * then mesh kind, then material word. Layouts are made once per config, each combination becomes a
 * ScenePipelineDesc, and the desc is turned into a request and built through the device's pipeline
 * cache. The first test covers shadow and prepass, the second lit and outline.
 */
#include "framework/gpu_render/scene_pass/scene_depth_shaders.h"
#include "framework/gpu_render/scene_pass/scene_lit_shader.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;

// Every depth-only variant the pipeline maps can key compiles and links against its layout.
TEST(SceneDepthShaders, EveryShadowAndPrepassVariantBuilds) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const auto cache = device_pipeline_cache(gpu);
  // Both optional targets need a format here, because the prepass variants below include one that
  // writes motion and layer together.
  const SceneTargetFormats formats{.motion = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
                                   .layer_id = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r32_uint}};
  const SceneProgramSources sources{"", std::string(scene_prepass_wgsl), std::string(scene_shadow_wgsl)};
  for (const SceneShaderConfig& config :
       {SceneShaderConfig{}, SceneShaderConfig{.skin_palette_texture = true, .block_textures = true}}) {
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    const ScenePipelineLayouts pipeline_layouts = create_scene_pipeline_layouts(gpu.device, layouts);
    // A plain three-bit counter, not the packed form that kind.bits() prints. A value of 5 means
    // skinned with vertex colours, which a failure message shows as 0x010001, or 65537.
    for (std::uint32_t kind_bits = 0; kind_bits < 8; ++kind_bits) {
      const MeshKind kind{(kind_bits & 1) != 0, (kind_bits & 2) != 0, (kind_bits & 4) != 0};
      // No feature, masked, double-sided, and both together (0x2 | 0x8 = 0xa).
      for (std::uint32_t bits : {0x0u, 0x2u, 0x8u, 0xau}) {
        // The desc gets the reduced kind while the failure message prints the original one, so a
        // reported kind has to be put through this call to find the variant that was built.
        const MeshKind depth_kind = depth_kind_of(kind, bits);
        // One shadow variant plus three prepass variants per word, so the test makes 2 * 8 * 4 * 4
        // = 256 builds.
        std::vector<ScenePipelineDesc> variants = {
            {SceneFamily::shadow, depth_kind, bits, LitMode::opaque, 1, PrepassOutputs::depth_only}};
        for (PrepassOutputs outputs :
             {PrepassOutputs::depth_only, PrepassOutputs::motion, PrepassOutputs::motion_and_layer}) {
          variants.push_back({SceneFamily::prepass, depth_kind, bits, LitMode::opaque, 1, outputs});
        }
        for (const ScenePipelineDesc& desc : variants) {
          const RenderPipelineRequest request =
              scene_pipeline_request(desc, config, formats, pipeline_layouts, sources);
          const ScenePipelineResult built = build_scene_pipeline(cache, gpu.device, request);
          // Non-fatal, so one run lists every broken variant. The error is read only when the
          // build failed.
          EXPECT_TRUE(built) << "family " << static_cast<int>(desc.family) << " kind " << kind.bits() << " bits "
                             << bits << " outputs " << static_cast<int>(desc.prepass) << " palette texture "
                             << config.skin_palette_texture << ": " << (built ? "" : to_string(built.error()));
        }
      }
    }
  }
}

// The lit and outline variants of every kind, each material feature alone and in the
// combinations the renderer meets, on both lighting paths.
TEST(SceneLitShader, EveryLitAndOutlineVariantBuilds) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const auto cache = device_pipeline_cache(gpu);
  const SceneProgramSources sources{scene_lit_wgsl(), "", ""};
  // Mostly single bits. 0x80 appears only together with 0x40, as 0xc0; 0x3a combines 0x2, 0x8,
  // 0x10 and 0x20, and 0x6 combines 0x2 and 0x4.
  const std::vector<std::uint32_t> feature_words = {0x0,   0x1,   0x2,   0x4,   0x8,         0x10,  0x20,
                                                    0x40,  0xc0,  0x100, 0x400, 0x80000000u, 0x3a,  0x6};
  for (const SceneShaderConfig& config :
       {SceneShaderConfig{}, SceneShaderConfig{.pcss = true, .skin_palette_texture = true, .clustered = true,
                                               .float_targets = false, .block_textures = true},
        SceneShaderConfig{.screen_space = true}}) {
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    const ScenePipelineLayouts pipeline_layouts = create_scene_pipeline_layouts(gpu.device, layouts);
    for (std::uint32_t kind_bits = 0; kind_bits < 8; ++kind_bits) {
      const MeshKind kind{(kind_bits & 1) != 0, (kind_bits & 2) != 0, (kind_bits & 4) != 0};
      // Screen-space inputs push a morphed kind past 16 sampled textures, the Null adapter's limit.
      if (config.screen_space && kind.morphed) continue;
      std::vector<ScenePipelineDesc> variants = {
          {SceneFamily::outline, kind, 0, LitMode::opaque, 4, PrepassOutputs::depth_only}};
      for (std::uint32_t bits : feature_words) {
        // One material word can be drawn in more than one mode, and each mode is a separate
        // pipeline.
        for (LitMode mode : lit_modes_of(bits)) {
          variants.push_back({SceneFamily::lit, kind, bits, mode, 1, PrepassOutputs::depth_only});
        }
      }
      for (const ScenePipelineDesc& desc : variants) {
        // Default target formats are enough, since no variant in this list asks for motion or
        // layer output.
        const RenderPipelineRequest request = scene_pipeline_request(desc, config, {}, pipeline_layouts, sources);
        const ScenePipelineResult built = build_scene_pipeline(cache, gpu.device, request);
        // Fatal, unlike the depth test: the first broken variant ends the run.
        ASSERT_TRUE(built) << "family " << static_cast<int>(desc.family) << " kind " << kind.bits() << " bits "
                           << desc.bits << " mode " << static_cast<int>(desc.lit_mode) << " clustered "
                           << config.clustered << ": " << (built ? "" : to_string(built.error()));
      }
    }
  }
}

}  // namespace
