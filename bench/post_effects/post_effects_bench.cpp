// The upscaler (640 × 360 to 1280 × 720: prepare, accumulate, sharpen), motion blur (its four
// passes), depth of field (half-resolution prefilter, gather, composite) and ambient occlusion
// with indirect diffuse (the march and its denoise), each at a 1280 × 720 output, beside its floor:
// one full-screen copy pass of the output size through the UI composite. Both halves of every
// iteration run in the same benchmark, alternating, so each ratio compares like with like.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/gpu_render/beside_copy.h"
#include "bench/gpu_render/bench_context.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/post_dof/dof_passes.h"
#include "framework/gpu_render/post_motion_blur/motion_blur_passes.h"
#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/post_upscale/upscale_passes.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/screen_space/visibility_passes.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// These have to stay constexpr: they stand in braced lists of floats below, where a non-constant
// integer would be a narrowing error. Both divide evenly by 16 and by 2, which gives motion blur
// 80 x 45 tiles and depth of field 640 x 360 targets without a remainder.
constexpr std::uint32_t effects_width = 1280;
constexpr std::uint32_t effects_height = 720;

// Repeats one byte over the whole texture, so what a texel holds depends on the format: 0x38 gives
// the half float 0x3838, about 0.527, in RGBA16Float, but 56/255, about 0.22, in RGBA8Unorm.
// `texel_bytes` must agree with `format` (8 and 4 for those two), because it sets both the size of
// the upload and its row pitch.
vesk_gpu::TextureViewHandle effects_texture(const GpuContext& context, std::uint32_t width, std::uint32_t height,
                                            c::WGPUTextureFormat format, std::uint32_t texel_bytes, std::byte fill) {
  const vesk_gpu::TextureHandle texture = context.device.create_texture(
      {.label = "bench-effects",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding | c::texture_usage::CopyDst |
                c::texture_usage::CopySrc,
       .width = width,
       .height = height,
       .format = format});
  const std::vector<std::byte> texels(std::size_t{width} * height * texel_bytes, fill);
  context.device.write_texture(texture, texels, width * texel_bytes, width, height);
  return vesk_gpu::create_view(texture);
}

struct EffectsRig {
  std::shared_ptr<GpuContext> gpu;
  std::unique_ptr<ScenePostStack> stack;
  UiComposite composite;
  vesk_gpu::TextureHandle copy_target;
  vesk_gpu::TextureViewHandle copy_target_view;
  vesk_gpu::TextureViewHandle layer;
};

// The graph of one effect: imported views and the effect's passes.
using EffectGraph = std::function<void(RenderGraph&, ScenePostStack&)>;

// Declares the resource and binds its view in one step, so a graph built here has no imported
// resource without a texture behind it. The handle stands for the contents before the passes of
// this graph write them; graph.write returns a new one for the contents after.
GraphHandle effects_import(RenderGraph& graph, const char* name, const vesk_gpu::TextureViewHandle& view) {
  const GraphHandle handle = graph.add_resource(name, ImportedResource{});
  graph.bind(handle.resource, view);
  return handle;
}

// Builds the effect's pipelines and the copy pass, then hands both to the shared timing loop. A
// failed step marks the benchmark as skipped with its error and returns before `effect` is called.
// The benchmarks below rely on this: without a GPU context they pass an empty `effect`, which
// would throw if it were called.
void run_beside_copy(benchmark::State& state, const EffectGraph& effect) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  const vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  // block_on waits for the pipelines here, so building them stays out of the timed part. The scene
  // format is RGBA16Float because the textures from effects_inputs and effects_half_target have
  // that format.
  auto stack = vesk_gpu::block_on(post_stack_pipelines({.gpu = *made,
                                                        .shared = device_shared_state(context),
                                                        .scene_format = {vesk_gpu::FormatKind::rgba16_float},
                                                        .output_format = rgba8,
                                                        .compute = false,
                                                        .depth_texel_fetch = false}));
  if (!stack) {
    state.SkipWithError(to_string(stack.error()).c_str());
    return;
  }
  // The composite is built for the same rgba8 format that the copy target below is created with;
  // the two must change together, since a pipeline can only draw into an attachment of its own
  // format.
  auto composite =
      vesk_gpu::block_on(ui_composite_new(device_pipeline_cache(context), context.device, rgba8, false, false));
  if (!composite) {
    state.SkipWithError(to_string(composite.error()).c_str());
    return;
  }
  const vesk_gpu::TextureHandle target = context.device.create_texture(
      {.label = "bench-effects-copy",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
       .width = effects_width,
       .height = effects_height,
       .format = c::WGPUTextureFormat::RGBA8Unorm});
  const vesk_gpu::TextureViewHandle target_view = vesk_gpu::create_view(target);
  // The copy's source has the size of its target, so the floor reads and writes one texel per
  // output pixel.
  const vesk_gpu::TextureViewHandle layer =
      effects_texture(context, effects_width, effects_height, c::WGPUTextureFormat::RGBA8Unorm, 4, std::byte{0x38});

  // The lambda narrows the two-argument `effect` to a callback that takes only the graph. It holds
  // `effect` and `stack` by reference, which is valid because both live until this function
  // returns. The double star opens the result first and then the pointer inside it.
  vesk_render_bench::time_beside_copy(state, context, {*composite, target, target_view, layer}, "effect",
                                      [&](RenderGraph& graph) { effect(graph, **stack); });
}

// The half-float inputs the effects read; 0x38 bytes are half floats of about 0.5.
struct EffectInputs {
  vesk_gpu::TextureViewHandle scene;
  vesk_gpu::TextureViewHandle depth;
  vesk_gpu::TextureViewHandle motion;
};

// Dereferences the bench context without a check, so a caller must have found it usable first. The
// fills differ in order to give plausible magnitudes: depth bytes 0x37 make the half float 0x3737,
// about 0.451, and motion bytes 0x10 make 0x1010, about 0.0005. Each texture is uniform, so
// neighbouring pixels do not differ in depth or motion.
EffectInputs effects_inputs(std::uint32_t width, std::uint32_t height) {
  const GpuContext& context = **vesk_render_bench::bench_context();
  const auto half = c::WGPUTextureFormat::RGBA16Float;
  return {effects_texture(context, width, height, half, 8, std::byte{0x38}),
          effects_texture(context, width, height, half, 8, std::byte{0x37}),
          effects_texture(context, width, height, half, 8, std::byte{0x10})};
}

// "Half" means half-float texels, not half the size: width and height are taken as given, and
// depth of field halves them itself. The texels start at zero, so a target that serves as a
// previous frame reads as zero in all four channels.
vesk_gpu::TextureViewHandle effects_half_target(std::uint32_t width, std::uint32_t height) {
  return effects_texture(**vesk_render_bench::bench_context(), width, height, c::WGPUTextureFormat::RGBA16Float, 8,
                         std::byte{0});
}

// Writes the list from offset 0 as raw floats, 4 bytes each, so the order and number of values
// must follow the layout the effect's shader expects. Nothing here checks that; 48 values upload
// 192 bytes.
void write_effect_uniform(const vesk_gpu::BufferHandle& buffer, std::vector<float> values) {
  (**vesk_render_bench::bench_context()).device.write_buffer(buffer, 0, std::as_bytes(std::span(values)));
}

// Puts `matrices` 4 x 4 identities in front of `rest`. Of the indices 0 to 15, i % 5 == 0 picks 0,
// 5, 10 and 15, the diagonal, so the result is the same whether the shader reads rows or columns.
std::vector<float> identity_and(std::vector<float> rest, int matrices) {
  std::vector<float> u;
  for (int m = 0; m < matrices; ++m) {
    for (int i = 0; i < 16; ++i) u.push_back(i % 5 == 0 ? 1.0f : 0.0f);
  }
  u.insert(u.end(), rest.begin(), rest.end());
  return u;
}

void BM_UpscalerFrom360pTo720pBesideACopyPass(benchmark::State& state) {
  // This check has to come before effects_inputs, which dereferences the context. The call to
  // run_beside_copy is made only to report the context's error.
  if (!vesk_render_bench::bench_context()) return run_beside_copy(state, {});
  const EffectInputs in = effects_inputs(640, 360);
  // The prepare step works at the 640 x 360 input size, while the history and the result have the
  // output size. No pass below declares a write to the two previous textures, so each graph reads
  // the same zeros instead of a history that builds up.
  const auto prepared_previous = effects_half_target(640, 360), prepared = effects_half_target(640, 360);
  const auto history_previous = effects_half_target(effects_width, effects_height);
  const auto history = effects_half_target(effects_width, effects_height);
  const auto upscaled = effects_half_target(effects_width, effects_height);
  run_beside_copy(state, [&](RenderGraph& graph, ScenePostStack& stack) {
    // Two identities take 32 floats and the list adds 16, 48 in all. The first four of the list
    // are the input size followed by the output size, and must match the textures made above.
    write_effect_uniform(stack.objects.upscaler->buffer,
                         identity_and({640, 360, effects_width, effects_height, 0.25f, -0.25f, 1, 0, 0.1f, 100, 0,
                                       1.7f, 0.5f, 0, 0, 0},
                                      2));
    const GraphHandle depth = effects_import(graph, "depth", in.depth);
    const GraphHandle motion = effects_import(graph, "motion", in.motion);
    const GraphHandle scene = effects_import(graph, "scene", in.scene);
    const GraphHandle pp = effects_import(graph, "upscale-prepared-previous", prepared_previous);
    const GraphHandle hp = effects_import(graph, "upscale-history-previous", history_previous);
    const GraphHandle p = effects_import(graph, "upscale-prepared", prepared);
    const GraphHandle h = effects_import(graph, "upscale-history", history);
    const GraphHandle out = effects_import(graph, "upscaled", upscaled);
    std::uint32_t pass = graph.add_pass("upscale-prepare");
    for (const GraphHandle r : {depth, motion, pp}) graph.read(pass, r);
    graph.set_body(pass, upscale_prepare_body(stack, {depth.resource, motion.resource, pp.resource, p.resource}));
    const GraphHandle p1 = graph.write(pass, p);
    pass = graph.add_pass("upscale");
    // Reading p1, the handle returned by the write, rather than p makes this pass depend on the
    // prepare pass. The bodies take plain resource ids, which carry no such order, so the
    // dependencies must be declared here.
    for (const GraphHandle r : {scene, hp, p1}) graph.read(pass, r);
    graph.set_body(pass, upscale_accumulate_body(stack, {scene.resource, hp.resource, p.resource, h.resource}));
    const GraphHandle h1 = graph.write(pass, h);
    pass = graph.add_pass("upscale-sharpen");
    graph.read(pass, h1);
    graph.set_body(pass, upscale_sharpen_body(stack, h.resource, out.resource));
    graph.write(pass, out);
  });
}
BENCHMARK(BM_UpscalerFrom360pTo720pBesideACopyPass)->Unit(benchmark::kMillisecond);

void BM_MotionBlur720pBesideACopyPass(benchmark::State& state) {
  if (!vesk_render_bench::bench_context()) return run_beside_copy(state, {});
  const EffectInputs in = effects_inputs(effects_width, effects_height);
  // One tile covers 16 x 16 pixels: 1280 / 16 = 80 columns and 720 / 16 = 45 rows.
  const std::uint32_t columns = effects_width / 16, rows = effects_height / 16;
  // One target per step, in step order. The first shrinks the width only, to 80 x 720, the second
  // shrinks the height too, to 80 x 45, the third keeps that size, and the last returns to 1280 x
  // 720.
  const vesk_gpu::TextureViewHandle targets[] = {
      effects_half_target(columns, effects_height), effects_half_target(columns, rows),
      effects_half_target(columns, rows), effects_half_target(effects_width, effects_height)};
  run_beside_copy(state, [&](RenderGraph& graph, ScenePostStack& stack) {
    write_effect_uniform(stack.objects.motion_blur->buffer,
                         identity_and({effects_width, effects_height, 0.5f, 16, 0, 0, 0, 0}, 2));
    const GraphHandle depth = effects_import(graph, "depth", in.depth);
    const GraphHandle motion = effects_import(graph, "motion", in.motion);
    const GraphHandle scene = effects_import(graph, "scene", in.scene);
    const char* names[] = {"motion-row-max", "motion-tile-max", "motion-neighbor-max", "motion-reconstruct"};
    GraphHandle previous = scene;
    // The index ties together the name, the target and the MotionBlurStep value, so the arrays and
    // that enum must keep the same order. Each of the first three outputs feeds the step after it
    // through `previous`.
    for (std::uint32_t step = 0; step < 4; ++step) {
      const GraphHandle output = effects_import(graph, names[step], targets[step]);
      // Steps 0 and 3 take the scene as input; steps 1 and 2 take the output of the step before.
      // Step 3 needs that output as well, the 80 x 45 result of step 2, and gets it as
      // `neighbors`, hence the extra read below.
      const GraphHandle a = step == 0 || step == 3 ? scene : previous;
      const std::uint32_t pass = graph.add_pass(names[step]);
      for (const GraphHandle r : {a, motion, depth}) graph.read(pass, r);
      if (step == 3) graph.read(pass, previous);
      graph.set_body(pass, motion_blur_step_body(stack, MotionBlurStep(step),
                                                 {.input = a.resource,
                                                  .motion = motion.resource,
                                                  .depth = depth.resource,
                                                  .neighbors = step == 3 ? std::optional(previous.resource)
                                                                         : std::nullopt,
                                                  .output = output.resource}));
      // Updated last, because the reads and the body above still need the handle of the step
      // before.
      previous = graph.write(pass, output);
    }
  });
}
BENCHMARK(BM_MotionBlur720pBesideACopyPass)->Unit(benchmark::kMillisecond);

void BM_DepthOfField720pBesideACopyPass(benchmark::State& state) {
  if (!vesk_render_bench::bench_context()) return run_beside_copy(state, {});
  // With the distance scale given below, the uniform depth of about 0.451 lies at about 4.5,
  // beyond the focus distance of 3.
  const EffectInputs in = effects_inputs(effects_width, effects_height);
  // Prefilter and gather work on 640 x 360 targets, a quarter of the output's pixels; only the
  // composite writes at full size. The uniform's last four values repeat both sizes and must
  // follow these.
  const auto prefiltered = effects_half_target(effects_width / 2, effects_height / 2);
  const auto far_field = effects_half_target(effects_width / 2, effects_height / 2);
  const auto near_field = effects_half_target(effects_width / 2, effects_height / 2);
  const auto output = effects_half_target(effects_width, effects_height);
  run_beside_copy(state, [&](RenderGraph& graph, ScenePostStack& stack) {
    // Distance 10 · depth, focus 3, blur up to 5 % of the height over 3 rings: most pixels blur.
    write_effect_uniform(stack.objects.depth_of_field->buffer,
                         {-10, 0, 0, 1, 0.05f, 3, 0.05f, 3, effects_width, effects_height, effects_width / 2,
                          effects_height / 2});
    const GraphHandle scene = effects_import(graph, "scene", in.scene);
    const GraphHandle depth = effects_import(graph, "depth", in.depth);
    const GraphHandle p = effects_import(graph, "dof-prefiltered", prefiltered);
    const GraphHandle f = effects_import(graph, "dof-far", far_field);
    const GraphHandle n = effects_import(graph, "dof-near", near_field);
    const GraphHandle o = effects_import(graph, "dof-scene-color", output);
    // All three bodies share this one set of resources, each being given more than it reads. Which
    // pass depends on which comes from the read and write calls alone. The fields are filled by
    // position, so far must stay before near.
    const DofPassInputs inputs{scene.resource, depth.resource, p.resource, f.resource, n.resource, o.resource};
    std::uint32_t pass = graph.add_pass("dof-prefilter");
    for (const GraphHandle r : {scene, depth}) graph.read(pass, r);
    graph.set_body(pass, dof_prefilter_body(stack, true, inputs));
    const GraphHandle p1 = graph.write(pass, p);
    pass = graph.add_pass("dof-gather");
    for (const GraphHandle r : {scene, depth, p1}) graph.read(pass, r);
    graph.set_body(pass, dof_gather_body(stack, inputs));
    // The gather has two outputs, so it declares two writes, and the composite must read both
    // returned handles to follow it.
    const GraphHandle f1 = graph.write(pass, f);
    const GraphHandle n1 = graph.write(pass, n);
    pass = graph.add_pass("dof-composite");
    for (const GraphHandle r : {scene, depth, f1, n1}) graph.read(pass, r);
    graph.set_body(pass, dof_composite_body(stack, inputs));
    graph.write(pass, o);
  });
}
BENCHMARK(BM_DepthOfField720pBesideACopyPass)->Unit(benchmark::kMillisecond);

void BM_AmbientOcclusion720pBesideACopyPass(benchmark::State& state) {
  if (!vesk_render_bench::bench_context()) return run_beside_copy(state, {});
  const EffectInputs in = effects_inputs(effects_width, effects_height);
  // Both the march's raw result and the denoised one have the full output size, so the march is
  // measured at 1280 x 720 without a half-resolution shortcut.
  const auto raw = effects_half_target(effects_width, effects_height);
  const auto output = effects_half_target(effects_width, effects_height);
  // The first two groups of 16 floats are diagonal matrices that invert each other: 640, 360, -10,
  // 1 against 1/640, 1/360, -0.1, 1. A change to one needs the reciprocal in the other. The
  // remaining 16 floats bring the upload to 48.
  run_beside_copy(state, [&](RenderGraph& graph, ScenePostStack& stack) {
    // Orthographic, 1 pixel per view unit; 4 slices of 8 steps per side within 16 view units.
    write_effect_uniform(stack.objects.visibility->buffer,
                         {640, 0, 0, 0, 0, 360, 0, 0, 0, 0, -10, 0, 0, 0, 0, 1,
                          1.0f / 640, 0, 0, 0, 0, 1.0f / 360, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1,
                          16, 1, 1, 1, 16, 1, 0.5f, 1, effects_width, effects_height, 0, 8, 4, 1, 0, 0});
    const GraphHandle depth = effects_import(graph, "depth", in.depth);
    // The scene input stands in for the previous frame's colour here, and the motion texture from
    // effects_inputs is not imported.
    const GraphHandle history = effects_import(graph, "scene-history", in.scene);
    const GraphHandle r = effects_import(graph, "visibility", raw);
    const GraphHandle o = effects_import(graph, "visibility-denoised", output);
    std::uint32_t pass = graph.add_pass("visibility");
    for (const GraphHandle h : {depth, history}) graph.read(pass, h);
    graph.set_body(pass, visibility_body(stack, depth.resource, history.resource, r.resource));
    const GraphHandle r1 = graph.write(pass, r);
    pass = graph.add_pass("visibility-denoise");
    // r1 places the denoise after the march; its body still names the texture through r.resource,
    // as both handles refer to the same one.
    for (const GraphHandle h : {depth, r1}) graph.read(pass, h);
    graph.set_body(pass, visibility_denoise_body(stack, depth.resource, r.resource, o.resource));
    graph.write(pass, o);
  });
}
BENCHMARK(BM_AmbientOcclusion720pBesideACopyPass)->Unit(benchmark::kMillisecond);

}  // namespace
