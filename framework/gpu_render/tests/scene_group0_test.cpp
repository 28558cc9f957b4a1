// Group 0 of the scene programs: nothing before the albedo arrays arrive, then both groups valid
// against the scene layout, with and without the block array.
#include "framework/gpu_render/scene_pass/scene_group0.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/shadows/shadow_maps.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace scene_group0_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// `array` must match what the layout expects at that binding, because a 2D view and a 2D array
// view of the same texture are not interchangeable in a bind group.
vesk_gpu::TextureViewHandle group0_test_view(const GpuContext& gpu, c::WGPUTextureFormat format, bool array) {
  const auto texture = gpu.device.create_texture(
      {.label = "test", .usage = c::texture_usage::TextureBinding, .format = format});
  return vesk_gpu::create_view(texture,
                               {.dimension = array ? vesk_gpu::ViewDimension::d2_array : vesk_gpu::ViewDimension::d2});
}

TEST(SceneGroup0, NoGroupBeforeTheAlbedoArraysThenBothGroupsBind) {
  // The null backend is enough here: the test creates objects and checks validation but reads no
  // pixels.
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks);
    // The same flag shapes the layout and decides below whether a block array is supplied. The two
    // have to agree, since a bind group must fill exactly the entries of its layout.
    const SceneShaderConfig config{.block_textures = blocks};
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    auto uniforms = gpu.device.create_buffer({"scene-uniforms", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 8 * 1792});
    ASSERT_TRUE(uniforms);
    SceneGroup0Sources sources{.layout = layouts.group0.handle,
                               .frame_uniforms = *uniforms,
                               .shadow_compare = create_shadow_compare_sampler(gpu.device),
                               .material_table = group0_test_view(gpu, c::WGPUTextureFormat::RGBA32Uint, false)};
    if (blocks) sources.block_array = group0_test_view(gpu, c::WGPUTextureFormat::RGBA8UnormSrgb, true);
    const auto fallback = create_shadow_fallback(gpu.device, c::WGPUTextureFormat::Depth32Float, true);
    // Everything but the albedo arrays is set by now, so their absence alone must hold back both
    // groups.
    const auto none = scene_group0_bind_groups(gpu.device, sources, std::nullopt, fallback);
    EXPECT_FALSE(none.shadowed);
    EXPECT_FALSE(none.unshadowed);
    sources.albedo = AlbedoResources{group0_test_view(gpu, c::WGPUTextureFormat::RGBA8UnormSrgb, true),
                                     gpu.device.create_sampler({.label = "off-albedo-samp"}),
                                     group0_test_view(gpu, c::WGPUTextureFormat::RGBA8UnormSrgb, true),
                                     gpu.device.create_sampler({.label = "off-albedo-linear-samp"})};
    const ShadowCascades cascades = create_shadow_cascades(gpu.device, 4, c::WGPUTextureFormat::Depth32Float);
    // Opened after the layouts, textures and cascades exist, so the scope catches only errors from
    // making the bind groups.
    gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    const auto groups = scene_group0_bind_groups(gpu.device, sources, cascades.array_view, fallback);
    auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
    ASSERT_TRUE(popped);
    // Two levels: `popped` says whether the scope could be read, the optional inside it holds a
    // validation error if there was one. This check is needed besides the two below, because
    // WebGPU can hand out a handle for an invalid group.
    EXPECT_FALSE(popped->has_value()) << (*popped)->message;
    EXPECT_TRUE(groups.shadowed);
    EXPECT_TRUE(groups.unshadowed);
  }
}

}  // namespace scene_group0_test
