#pragma once
// The post stack on lavapipe: one stack per test built without depth texel fetch (depth comes as a
// half-float texture the test fills), imported textures and one graph per run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/gpu_render/tests/post_stack_rig.h"

namespace vesk_render_testing {

inline const vesk_gpu::TextureFormat kEffectsHdr{vesk_gpu::FormatKind::rgba16_float};
inline constexpr auto kEffectsHalf = vesk_gpu::c::WGPUTextureFormat::RGBA16Float;

class PostEffectsGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    auto built = build_post_stack(post_inputs(gpu, kEffectsHdr, kEffectsHdr, stack_compute(*gpu), false));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    stack = std::move(*built);
  }
  // Whether the stack gets its compute passes (auto-exposure); the later effects need none.
  virtual bool stack_compute(const vesk_render::GpuContext&) const { return false; }
  void TearDown() override {
    if (gpu) {
      EXPECT_TRUE(vesk_render::take_gpu_faults(*gpu, true));
    }
  }

  vesk_render::GraphHandle import(vesk_render::RenderGraph& graph, const vesk_gpu::TextureHandle& texture,
                                  std::string name) {
    const vesk_render::GraphHandle handle = graph.add_resource(std::move(name), vesk_render::ImportedResource{});
    graph.bind(handle.resource, vesk_gpu::create_view(texture));
    return handle;
  }

  // One pass reading `inputs` and writing `outputs`, with `body`; returns the written versions, which
  // later passes read.
  static std::vector<vesk_render::GraphHandle> add_pass(vesk_render::RenderGraph& graph, std::string name,
                                                        std::initializer_list<vesk_render::GraphHandle> inputs,
                                                        std::initializer_list<vesk_render::GraphHandle> outputs,
                                                        vesk_render::PassBody body) {
    const std::uint32_t pass = graph.add_pass(std::move(name));
    for (const auto h : inputs) graph.read(pass, h);
    graph.set_body(pass, std::move(body));
    std::vector<vesk_render::GraphHandle> written;
    for (const auto h : outputs) written.push_back(graph.write(pass, h));
    return written;
  }

  void run(const std::function<void(vesk_render::RenderGraph&)>& make) {
    vesk_render::RenderGraph graph;
    make(graph);
    run_post_graph(*gpu, std::move(graph), pool);
  }

  vesk_gpu::TextureHandle image(std::uint32_t w, std::uint32_t h, const std::vector<Texel>& texels) {
    return texture_of(*gpu, kEffectsHalf, w, h, texels);
  }

  std::vector<Texel> read(const vesk_gpu::TextureHandle& texture, std::uint32_t w, std::uint32_t h) {
    return texels_of(*gpu, texture, kEffectsHalf, w, h);
  }

  void write_uniform(const vesk_gpu::BufferHandle& buffer, const std::vector<float>& values) {
    write_post_floats(*gpu, buffer, 0, values);
  }

  std::shared_ptr<vesk_render::GpuContext> gpu;
  std::unique_ptr<vesk_render::ScenePostStack> stack;
  vesk_render::TransientPool pool;
};

inline std::vector<Texel> effects_filled(std::size_t count, Texel value) { return std::vector<Texel>(count, value); }

// The texels as a half-float texture stores them.
inline std::vector<Texel> effects_halved(std::vector<Texel> texels) {
  for (Texel& t : texels) {
    for (float& v : t) v = binary16_value(vesk_math::f32_to_binary16(v));
  }
  return texels;
}

}  // namespace vesk_render_testing
