/*
 * Runs user-written fragment shaders as full-screen passes of the post chain, in two steps per
 * frame. prepare_custom_post_passes looks up the named shaders, compiles and builds what is not
 * cached yet, uploads the uniforms and appends one record per usable pass. add_custom_post_pass
 * then turns a record into a render graph pass whose body binds the frame's views and draws. The
 * two steps share the pipeline cache, the parameter buffers and the record list in the stack, and
 * a record's index also selects its parameter buffer, so preparation has to come first.
 */
#include "framework/gpu_render/custom_post/custom_post_passes.h"

#include <algorithm>
#include <expected>
#include <span>
#include <utility>
#include <variant>

#include "framework/gpu/request.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/math/transform.h"
#include "framework/render/camera/custom_post_source.h"

namespace vesk_render {
namespace custom_post_passes_file {

namespace c = vesk_gpu::c;

// HDR passes draw into the scene's format and other phases into the output format. Pipeline
// creation, the later lookup and the transient target all take the format from here, so they
// agree.
vesk_gpu::TextureFormat custom_post_target_format(const ScenePostStack& stack, std::uint8_t phase) {
  return phase == kCustomPostPhaseHdr ? stack.objects.inputs.scene_format : stack.objects.inputs.output_format;
}

// The C enum value serves as the format half of the pipeline key; a format without a C counterpart
// maps to Undefined.
c::WGPUTextureFormat custom_post_format_key(vesk_gpu::TextureFormat format) {
  return vesk_gpu::to_c(format).value_or(c::WGPUTextureFormat::Undefined);
}

// The pipeline of the entry's source for its phase's format, built on the first frame that needs
// it. A source can compile on its own and still not fit the pass's fixed layout (say, a filtering
// sample of the unfilterable depth); the device's refusal is then the source's Failed status, so the
// pass is left out from now on instead of an invalid pipeline spoiling every frame's commands.
std::expected<const vesk_gpu::RenderPipelineHandle*, CustomShaderFailed> custom_post_pipeline(
    ScenePostStack& stack, const vesk_gpu::Device& device, const CustomPostEntry& entry) {
  const vesk_gpu::TextureFormat format = custom_post_target_format(stack, entry.phase);
  auto& pipelines = stack.objects.custom.pipelines;
  // Source and format together form the key, because a pipeline is tied to its target's format:
  // one source used in both phases gets two pipelines when the two formats differ.
  const auto key = std::pair(entry.source_key, custom_post_format_key(format));
  if (const auto it = pipelines.find(key); it != pipelines.end()) return &it->second;
  // The scope covers both the module and the pipeline, so a validation error from either is caught
  // here. The pop below must stay paired with this push on every path, so no return may come
  // between them.
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const vesk_gpu::ShaderModuleHandle module =
      device.create_shader_module({"custom-post", camera::custom_post_source(*entry.source)});
  vesk_gpu::RenderPipelineHandle pipeline = device.create_render_pipeline(
      {.label = "custom-post",
       .module = module,
       .vertex_entry_point = "vs_fullscreen",
       .fragment_entry_point = "fs_main",
       .layout = stack.objects.custom.layout,
       .targets = {vesk_gpu::ColorTargetState{.format = format}}});
  // Blocking gives the verdict before the pipeline is cached or used. Three outcomes count as
  // failure: the pop itself fails, the scope caught an error, or the pipeline handle is empty.
  // None of them reaches the cache.
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (!popped) return std::unexpected(CustomShaderFailed{.message = std::move(popped.error())});
  if (popped->has_value()) return std::unexpected(CustomShaderFailed{.message = std::move((*popped)->message)});
  if (!pipeline) return std::unexpected(CustomShaderFailed{.message = "custom-post pipeline not created"});
  return &pipelines.emplace(key, std::move(pipeline)).first->second;
}

// The buffer of the pass at `index`, made on the first frame that has that many passes.
const vesk_gpu::BufferHandle* custom_post_params_buffer(CustomPostState& custom, const vesk_gpu::Device& device,
                                                        std::size_t index) {
  // Each pass needs its own buffer: queue writes land before the commands submitted after them, so
  // with a shared buffer every pass would see the last parameters written. The returned pointer
  // refers into a vector and holds only until the next buffer is added.
  if (index < custom.params_buffers.size()) return &custom.params_buffers[index];
  auto made = device.create_buffer({.label = "custom-post-params",
                                    .usage = c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                                    .size = kCustomPostParamsBytes});
  if (!made) return nullptr;
  custom.params_buffers.push_back(std::move(*made));
  return &custom.params_buffers.back();
}

// What the pass body needs when the graph runs it. The handles are held by value, so the body does
// not refer back to the stack, while color, depth and output are graph resource numbers that
// become views only at execution.
struct CustomPostBodyInputs {
  vesk_gpu::RenderPipelineHandle pipeline;
  vesk_gpu::BindGroupHandle globals;
  vesk_gpu::BindGroupLayoutHandle resources_layout;
  vesk_gpu::SamplerHandle sampler;
  vesk_gpu::TextureViewHandle placeholder;
  vesk_gpu::BufferHandle params;
  std::uint32_t color = 0;
  std::optional<std::uint32_t> depth;
  std::uint32_t output = 0;
};

PassBody custom_post_body(CustomPostBodyInputs inputs) {
  return [inputs = std::move(inputs)](PassContext& context) {
    const auto view_of = [&](std::uint32_t resource) { return graph_bound_resource(context.resources, resource).view; };
    // Made anew each frame: the colour and depth views are this frame's.
    const vesk_gpu::BindEntry entries[] = {{0, view_of(inputs.color)},
                                           {1, inputs.sampler},
                                           {2, inputs.depth ? view_of(*inputs.depth) : inputs.placeholder},
                                           {3, vesk_gpu::BufferRange{inputs.params}}};
    const vesk_gpu::BindGroupHandle group =
        create_bind_group_from_entries(context.device, "custom-post", inputs.resources_layout, entries);
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = view_of(inputs.output), .clear = vesk_gpu::ClearColor{0, 0, 0, 1}}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, "custom-post", colours, {});
    pass.set_pipeline(inputs.pipeline);
    pass.set_bind_group(0, inputs.globals);
    pass.set_bind_group(1, group);
    // Three vertices without a vertex buffer; the vertex stage makes the full-screen shape from
    // them.
    pass.draw(3);
  };
}

}  // namespace custom_post_passes_file

using namespace custom_post_passes_file;

std::array<float, 20> custom_post_globals(std::uint32_t width, std::uint32_t height, double time,
                                          const camera::FrameCamera& camera) {
  // Zero-filled, so element 3 stays 0 as padding. The matrix starts at element 4, which is byte
  // 16, the alignment a 4 × 4 float matrix needs in a uniform buffer, and its 16 values end the
  // array.
  std::array<float, 20> globals{};
  globals[0] = static_cast<float>(width);
  globals[1] = static_cast<float>(height);
  globals[2] = static_cast<float>(time);
  const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(camera::camera_projection(camera));
  std::copy(inverse.m.begin(), inverse.m.end(), globals.begin() + 4);
  return globals;
}

void prepare_custom_post_passes(ScenePostStack& stack, const vesk_gpu::Device& device,
                                const camera::PostSettings& settings, const camera::FrameCamera& camera,
                                std::uint32_t width, std::uint32_t height) {
  const auto named = [](const camera::CustomPassRef& slot) { return slot.tag == 1; };
  // A view without named slots returns before the globals are computed or written.
  if (std::ranges::none_of(settings.custom_passes, named)) return;
  CustomPostState& custom = stack.state.custom;
  custom.globals = custom_post_globals(width, height, stack.state.time, camera);
  if (stack.objects.custom.globals) {
    device.write_buffer(stack.objects.custom.globals, 0, std::as_bytes(std::span(custom.globals)));
  }
  for (const camera::CustomPassRef& slot : settings.custom_passes) {
    if (!named(slot) || !custom.registry) continue;
    // The lock is held for the lookup only; the source stays alive through the shared reference
    // while it compiles.
    const std::optional<CustomPostEntry> entry = custom.registry->find(slot.id);
    // Checked before the compile cache is consulted, so a shader that is switched off costs no
    // compile.
    if (!entry || !entry->source || entry->phase >= kCustomPostPhaseOff) continue;
    // Failures are cached as well as successes, so a broken source is compiled once and then
    // skipped. Shaders with the same text share the status through their source key.
    auto status = custom.compiled.find(entry->source_key);
    if (status == custom.compiled.end()) {
      ++custom.compiles;
      status = custom.compiled.emplace(entry->source_key, compile_custom_post_source(device, *entry->source)).first;
    }
    const auto* ready = std::get_if<CustomShaderReady>(&status->second);
    if (ready == nullptr) continue;
    const CustomShaderReady counts = *ready;
    if (auto pipeline = custom_post_pipeline(stack, device, *entry); !pipeline) {
      // The status belongs to the source, not to one format, so a refusal in one phase also keeps
      // the source out of the other phase from the next lookup on.
      status->second = std::move(pipeline.error());
      continue;
    }
    // Counts accepted passes, not slots. If the second of three named slots fails, the third gets
    // index 1 and parameter buffer 1, which is where add_custom_post_pass looks for it.
    const std::size_t index = stack.state.custom_passes.size();
    const vesk_gpu::BufferHandle* params = custom_post_params_buffer(custom, device, index);
    if (params == nullptr) continue;
    device.write_buffer(*params, 0, std::as_bytes(std::span(entry->params)));
    stack.state.custom_passes.push_back({.source_key = entry->source_key,
                                         .arithmetic_count = counts.arithmetic_count,
                                         .texture_access_count = counts.texture_access_count,
                                         .phase = entry->phase});
  }
}

GraphHandle add_custom_post_pass(ScenePostStack& stack, RenderGraph& graph, std::size_t index, GraphHandle color,
                                 std::optional<GraphHandle> depth, const vesk_gpu::TextureViewHandle& placeholder,
                                 const vesk_gpu::SamplerHandle& sampler, std::optional<GraphHandle> target,
                                 std::uint32_t width, std::uint32_t height) {
  const std::vector<CustomPostPass>& passes = stack.state.custom_passes;
  // Handing back the input colour lets the caller chain on as if the pass were absent.
  if (index >= passes.size()) return color;
  const CustomPostPass& record = passes[index];
  const vesk_gpu::TextureFormat format = custom_post_target_format(stack, record.phase);
  const auto pipeline = stack.objects.custom.pipelines.find(std::pair(record.source_key, custom_post_format_key(format)));
  const std::vector<vesk_gpu::BufferHandle>& buffers = stack.state.custom.params_buffers;
  if (pipeline == stack.objects.custom.pipelines.end() || index >= buffers.size()) return color;
  // A given target must have the phase's format, since the pipeline was built for it. For a new
  // texture the sides are raised to at least 1, as a zero-sized texture is invalid.
  const GraphHandle output =
      target ? *target
             : graph.add_resource("custom-post",
                                  TransientResource{GraphTextureDesc{
                                      .width = std::max(width, 1u),
                                      .height = std::max(height, 1u),
                                      .format = format,
                                      .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding}});
  const std::uint32_t pass = graph.add_pass("custom-post");
  // The body's views are resolved by resource number, so the reads and the write declared here are
  // what tells the graph about those uses.
  graph.read(pass, color);
  if (depth) graph.read(pass, *depth);
  graph.set_body(pass, custom_post_body({.pipeline = pipeline->second,
                                         .globals = stack.objects.custom.globals_group,
                                         .resources_layout = stack.objects.custom.resources_layout.handle,
                                         .sampler = sampler,
                                         .placeholder = placeholder,
                                         .params = buffers[index],
                                         .color = color.resource,
                                         .depth = depth ? std::optional(depth->resource) : std::nullopt,
                                         .output = output.resource}));
  // The next pass has to read the handle returned here, not the old colour, to see this pass's
  // result.
  return graph.write(pass, output);
}

}  // namespace vesk_render
