/*
 * Checks how a side layer gets its pipelines, from the request list through sorting to a finished
 * layer on the null backend. The requests are built in a fixed order: four blend modes, then erase
 * for post-bypass only, then replace. Sorting knows the pipelines by their place in that order, so
 * the two have to change together. The last tests count device calls to show what a successful
 * build creates and how early a failed one stops.
 */
#include "framework/gpu_render/side_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/ui_pipelines.h"

namespace {

using namespace vesk_render;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
namespace c = vesk_gpu::c;
using B = c::WGPUBlendFactor;

using vesk_render_testing::rgba16f;
using vesk_render_testing::rgba8;

TEST(SideLayerRequests, VariantsDefinesAndBlendingFollowTheBuildOrder) {
  const vesk_gpu::PipelineLayoutHandle no_layout;
  const vesk_gpu::BlendComponent source_over{B::One, B::OneMinusSrcAlpha};
  // Erase adds no source and scales what is there by one minus the source alpha, in colour and
  // alpha alike. An opaque shape clears the layer to 0, and one with alpha 0.25 leaves three
  // quarters.
  const vesk_gpu::BlendComponent erase{B::Zero, B::OneMinusSrcAlpha};
  struct Expected {
    std::uint32_t variant;
    bool replace;
    std::optional<vesk_gpu::BlendState> blend;
  };
  // Only the colour part differs between modes: source-over, add, multiply (dst * src + dst * (1 -
  // alpha)) and screen (src + dst * (1 - src)). Alpha stays source-over in all four, so coverage
  // builds up the same way.
  const std::vector<Expected> blends{{0, false, vesk_gpu::BlendState{source_over, source_over}},
                                     {1, false, vesk_gpu::BlendState{{B::One, B::One}, source_over}},
                                     {2, false, vesk_gpu::BlendState{{B::Dst, B::OneMinusSrcAlpha}, source_over}},
                                     {3, false, vesk_gpu::BlendState{{B::One, B::OneMinusSrc}, source_over}}};
  for (const bool post_bypass : {false, true}) {
    SCOPED_TRACE(post_bypass ? "post-bypass" : "emissive");
    const TextureFormat format = post_bypass ? rgba8 : rgba16f;
    std::vector<Expected> expected = blends;
    if (post_bypass) expected.push_back({4, false, vesk_gpu::BlendState{erase, erase}});
    // Erase takes variant 4 in a post-bypass layer, which moves replace to 5; an emissive layer
    // has no erase and replace stays at 4. Replace has no blend state, so it overwrites the
    // target.
    expected.push_back({post_bypass ? 5u : 4u, true, std::nullopt});

    const std::vector<RenderPipelineRequest> requests = side_layer_requests(no_layout, format, post_bypass);
    // Guards the indexing below, which would read past the shorter list.
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const PipelineKey& key = requests[i].key;
      EXPECT_EQ(key.label, "ui");
      EXPECT_EQ(key.variant, expected[i].variant) << i;
      EXPECT_EQ(key.defines.contains("EMISSIVE"), !post_bypass) << i;
      EXPECT_EQ(key.defines.contains("REPLACE"), expected[i].replace) << i;
      EXPECT_EQ(key.color_formats, std::vector<TextureFormat>{format});
      EXPECT_EQ(key.depth_format, TextureFormat{FormatKind::depth24_plus});
      EXPECT_EQ(key.sample_count, 1u);
      ASSERT_EQ(requests[i].targets.size(), 1u);
      EXPECT_EQ(requests[i].targets[0]->blend, expected[i].blend) << i;
    }
  }
}

TEST(SideLayerPipelines, StructuralChecksNameWhatIsMissing) {
  // The handles are empty, so the sorting can only be judged by how many there are, not by what
  // they refer to.
  const auto handles = [](std::size_t n) { return std::vector<vesk_gpu::RenderPipelineHandle>(n); };
  struct Case {
    std::size_t built;
    bool post_bypass;
    const char* error;  // empty: sorted
    bool erase;
  };
  // One pipeline goes to replace and, for post-bypass, a fifth remaining one to erase; exactly
  // four must then be left. Seven for post-bypass leave 7 - 1 - 1 = 5 and are refused, as are six
  // for emissive, with 6 - 1 = 5.
  const Case cases[] = {
      {0, false, "render backend: a side layer replacement pipeline", false},
      {0, true, "render backend: a side layer replacement pipeline", false},
      {4, false, "render backend: one side layer pipeline per blend mode", false},
      {6, false, "render backend: one side layer pipeline per blend mode", false},
      {7, true, "render backend: one side layer pipeline per blend mode", false},
      {5, false, "", false},
      {6, true, "", true},
      // A post-bypass set without the erase pipeline still has its four blend modes and replace.
      {5, true, "", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.built << (test.post_bypass ? " post-bypass" : " emissive"));
    auto sorted = sort_side_layer_pipelines(handles(test.built), test.post_bypass);
    if (*test.error != '\0') {
      ASSERT_FALSE(sorted);
      EXPECT_EQ(to_string(sorted.error()), test.error);
      ASSERT_TRUE(std::holds_alternative<vesk_render::Backend>(sorted.error()));
      EXPECT_EQ(std::get<vesk_render::Backend>(sorted.error()).operation, "new");
    } else {
      ASSERT_TRUE(sorted);
      EXPECT_EQ(sorted->erase.has_value(), test.erase);
    }
  }
}

class SideLayerBuilt : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable&) override {}
  // Waits for the asynchronous build to end, so the call counts are final when it returns.
  std::expected<SideLayer, RenderError> build(TextureFormat format, bool post_bypass) {
    const auto bind_group_layout = create_ui_bind_group_layout(context->device);
    const auto layout = create_pipeline_layout_for(context->device, "ui", std::span(&bind_group_layout, 1));
    return vesk_gpu::block_on(side_layer_new(*context, layout, format, post_bypass));
  }
  std::size_t pipelines_created() const { return script->count("wgpuDeviceCreateRenderPipeline"); }
};

TEST_F(SideLayerBuilt, EmissiveHasFivePipelinesAndPostBypassSix) {
  if (!set_up()) return;
  auto emissive = build(rgba16f, false);
  ASSERT_TRUE(emissive) << to_string(emissive.error());
  EXPECT_EQ(pipelines_created(), 5u);
  EXPECT_FALSE(emissive->erase_pipeline);
  EXPECT_EQ(emissive->format, rgba16f);
  EXPECT_FALSE(emissive->post_bypass);
  EXPECT_FALSE(emissive->active || emissive->has_content || emissive->drawn);
  EXPECT_EQ(emissive->instances.instances.size(), kSideLayerInstanceBytes);
  EXPECT_TRUE(emissive->replace_pipeline);
  for (const auto& pipeline : emissive->blend_pipelines) EXPECT_TRUE(pipeline);

  auto post_bypass = build(rgba8, true);
  ASSERT_TRUE(post_bypass) << to_string(post_bypass.error());
  // The count runs on from the first build: 5 + 6 = 11. The two layers share no pipeline, since
  // their formats and defines give different keys.
  EXPECT_EQ(pipelines_created(), 11u);
  ASSERT_TRUE(post_bypass->erase_pipeline);
  // Two separate conditions: the optional holds a value, and the handle in it is not null.
  EXPECT_TRUE(*post_bypass->erase_pipeline);
  EXPECT_TRUE(post_bypass->post_bypass);
  EXPECT_EQ(post_bypass->instances.instances.size(), kSideLayerInstanceBytes);
  EXPECT_NE(post_bypass->replace_pipeline.get(), emissive->replace_pipeline.get());
}

TEST_F(SideLayerBuilt, AFailedBuildStopsAtTheFirstPipelineAndKeepsNothing) {
  if (!set_up()) return;
  // Rgba32Float cannot be blended without an optional feature: the first blend pipeline fails.
  const std::size_t stored = device_pipeline_cache(*context)->render_pipeline_count();
  auto failed = build(TextureFormat{FormatKind::rgba32_float}, true);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(std::holds_alternative<GpuFault>(failed.error())) << to_string(failed.error());
  // Only one of the six pipelines was attempted, so the requests run one after another and the
  // first error ends the build.
  EXPECT_EQ(pipelines_created(), 1u);
  // A pipeline that failed must not enter the shared cache, where a later request with the same
  // key could find it.
  EXPECT_EQ(device_pipeline_cache(*context)->render_pipeline_count(), stored);
  EXPECT_EQ(script->count("wgpuDeviceCreateBuffer"), 0u);  // no instance buffer either
}

}  // namespace
