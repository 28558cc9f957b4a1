#include "framework/gpu_render/shader_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/gpu_render/shader_defs.h"
#include "framework/random/noise/wgsl.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;

TEST(ShaderLibrary, ConcurrentFirstLookupsBuildOneText) {
  constexpr int threads = 8;
  std::latch start(threads);
  std::vector<const char*> seen(threads, nullptr);
  {
    std::vector<std::jthread> lookups;
    for (int i = 0; i < threads; ++i) {
      lookups.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[i] = shader_library("vesk::noise")->data();
      });
    }
  }
  for (const char* text : seen) EXPECT_EQ(text, seen[0]);
  EXPECT_EQ(shader_library_builds("vesk::noise"), 1u);
  EXPECT_NE(std::string_view(seen[0]).find("vesk_noise_perlin_2d"), std::string_view::npos);
}

TEST(ShaderLibrary, TheKindModuleIsGeneratedOnceFromTheKindTable) {
  const std::optional<std::string_view> first = shader_library("vesk::ui_instance_kind");
  const std::optional<std::string_view> again = shader_library("vesk::ui_instance_kind");
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->data(), again->data());
  EXPECT_EQ(*first, ui_instance_kind_module());
  EXPECT_EQ(std::count(first->begin(), first->end(), '\n'), 16);
  EXPECT_TRUE(first->starts_with("const K_RECT: u32 = 0u;\nconst K_STROKE: u32 = 1u;\n"));
  EXPECT_TRUE(first->ends_with("const K_EFFECT: u32 = 14u;\nconst K_COLOR: u32 = 15u;\n"));
  EXPECT_EQ(shader_library_builds("vesk::ui_instance_kind"), 1u);
  EXPECT_EQ(shader_library_builds("vesk::color"), 0u);
}

TEST(ShaderLibrary, LookupIsExact) {
  EXPECT_EQ(shader_library_names().size(), 7u);
  for (const std::string_view name : shader_library_names()) EXPECT_TRUE(shader_library(name)) << name;
  for (const char* name : {"vesk::Color", "VESK::color", "vesk::color ", " vesk::color", "vesk::colo", "vesk::",
                           "", "vesk::brdf\n"}) {
    EXPECT_FALSE(shader_library(name)) << '"' << name << '"';
  }
  EXPECT_EQ(shader_library("vesk::noise"), vesk_random::noise_wgsl_source());
}

// Every program text of the renderer, with each define set it is built with: it must expand and
// compile. Later passes add their programs here.
struct Program {
  const char* label;
  std::string wgsl;
  std::vector<ShaderDefs> variants = {ShaderDefs()};
};

std::vector<Program> programs() {
  std::vector<Program> list;
  for (const std::string_view name : shader_library_names()) {
    list.push_back({name.data(), "#import " + std::string(name) + "\n"});
  }
  // All seven together: none declares a name another also declares.
  std::string all;
  for (const std::string_view name : shader_library_names()) all += "#import " + std::string(name) + "\n";
  list.push_back({"every module", all});
  // The functions used, so their signatures are checked against real calls.
  list.push_back({"callers", R"wgsl(#import vesk::fullscreen
#import vesk::color
#import vesk::brdf
#import vesk::ui_instance_kind
@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  let f = vesk_fresnel(vec3<f32>(0.04), vec3<f32>(1.0), 0.5);
  let spec = vesk_d_ggx(0.9, 0.5) * vesk_v_smith(0.8, 0.7, 0.5) * f;
  let sheen = vesk_d_charlie(0.9, 0.5) * vesk_v_neubelt(0.8, 0.7);
  let ms = vesk_multiscatter(vec3<f32>(0.04), vec3<f32>(1.0), 0.9, 0.8, 0.85);
  let c = vesk_srgb_encode(vesk_srgb_decode(spec + ms + vec3<f32>(sheen)));
  let k = f32(K_COLOR - K_RECT) / 15.0;
  return vec4<f32>(c * vesk_luminance(c), vesk_max3(c) * k + in.uv.x);
}
)wgsl"});
  return list;
}

TEST(ShaderPrograms, EveryProgramExpandsAndCompilesInEachVariant) {
  const auto& made = vesk_render_testing::shared_context(Backend::null);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  for (const Program& program : programs()) {
    for (const ShaderDefs& defs : program.variants) {
      SCOPED_TRACE(program.label);
      auto expanded = preprocess_shader(program.wgsl, defs);
      ASSERT_TRUE(expanded) << to_string(expanded.error());
      context.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
      context.device.create_shader_module({program.label, *expanded});
      const std::optional<ScopeError> error = vesk_gpu::block_on(pop_error_scope_boxed(context.device));
      EXPECT_FALSE(error) << error->message;
    }
  }
}

}  // namespace
