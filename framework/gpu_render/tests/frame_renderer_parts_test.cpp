// What the frame renderer takes from the 2D layer code, checked against its construction rules:
// light shafts only without float colour, the vector sample count, SRGB_TARGET in the vector
// composite and the output layer composite's sRGB encoding.
#include <gtest/gtest.h>

#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"
#include "framework/gpu_render/vector_pipelines.h"

namespace frame_renderer_parts_test {

using namespace vesk_render;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;

TEST(FrameRendererParts, LightShaftsOnlyWithoutFloatColour) {
  EXPECT_FALSE(light_shafts_wanted(TextureFormat{FormatKind::rgba16_float}));
  EXPECT_TRUE(light_shafts_wanted(TextureFormat{FormatKind::rgba8_unorm}));
}

TEST(FrameRendererParts, VectorSampleCountNeedsFourSamplesOfBothFormats) {
  const vesk_gpu::FormatCapabilities four{0, {1, 4}, true, true};
  const vesk_gpu::FormatCapabilities one{0, {1}, true, true};
  EXPECT_EQ(vector_sample_count(four, one), 1u);
  EXPECT_EQ(vector_sample_count(one, four), 1u);
  EXPECT_EQ(vector_sample_count(four, four), 4u);
}

TEST(FrameRendererParts, AnSrgbOutputDecodesInTheVectorCompositeAndIsNotEncodedAgain) {
  const TextureFormat srgb{FormatKind::rgba8_unorm_srgb};
  const TextureFormat plain{FormatKind::rgba8_unorm};
  EXPECT_TRUE(vector_pipeline_requests({}, {}, srgb, 1)[4].key.defines.contains("SRGB_TARGET"));
  EXPECT_FALSE(vector_pipeline_requests({}, {}, plain, 1)[4].key.defines.contains("SRGB_TARGET"));
  // The output layer composite encodes sRGB only for a target that does not store it.
  EXPECT_FALSE(layer_composite_request(srgb, !vesk_gpu::is_srgb(srgb), {}).key.defines.contains("ENCODE_SRGB"));
  EXPECT_TRUE(layer_composite_request(plain, !vesk_gpu::is_srgb(plain), {}).key.defines.contains("ENCODE_SRGB"));
}

}  // namespace frame_renderer_parts_test
