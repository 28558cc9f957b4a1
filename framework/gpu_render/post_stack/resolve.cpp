#include "framework/gpu_render/post_stack/resolve.h"

#include <algorithm>
#include <string>

#include "framework/gpu_render/post_stack/bodies.h"

namespace vesk_render {
namespace post_resolve_file {

namespace c = vesk_gpu::c;

constexpr c::WGPUFlags kTransientUsage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;

GraphHandle transient(RenderGraph& graph, std::string name, vesk_gpu::TextureFormat format, std::uint32_t width,
                      std::uint32_t height, std::uint32_t mips = 1) {
  return graph.add_resource(std::move(name), TransientResource{GraphTextureDesc{.width = std::max(width, 1u),
                                                                                .height = std::max(height, 1u),
                                                                                .mip_level_count = mips,
                                                                                .format = format,
                                                                                .usage = kTransientUsage}});
}

GraphHandle imported(RenderGraph& graph, std::string name, const vesk_gpu::TextureViewHandle& view) {
  const GraphHandle handle = graph.add_resource(std::move(name), ImportedResource{});
  graph.bind(handle.resource, view);
  return handle;
}

}  // namespace post_resolve_file

using namespace post_resolve_file;

std::vector<CustomPostPass> custom_passes_of_phase(const ScenePostStack& stack, std::uint32_t phase) {
  std::vector<CustomPostPass> passes;
  for (const CustomPostPass& pass : stack.state.custom_passes) {
    if (pass.phase == phase) passes.push_back(pass);
  }
  return passes;
}

GraphHandle post_stack_resolve(ScenePostStack& stack, RenderGraph& graph, GraphHandle scene_color,
                               std::optional<GraphHandle> depth, std::optional<GraphHandle> motion,
                               std::optional<GraphHandle> layer_ids, std::optional<GraphHandle> bloom_source,
                               std::uint32_t target, std::uint32_t render_width, std::uint32_t render_height) {
  const PostStackObjects& o = stack.objects;
  PostStackState& st = stack.state;
  const PostFrame& frame = st.frame;
  const vesk_gpu::TextureFormat scene_format = o.inputs.scene_format;
  const vesk_gpu::TextureFormat display_format = o.inputs.output_format;
  GraphHandle current = scene_color;
  const std::uint32_t width = std::max(render_width, 1u);
  const std::uint32_t height = std::max(render_height, 1u);
  const GraphHandle target_handle{target, 0};

  // 1. TAA.
  if (st.taa.textures && st.taa.runs && depth && motion && o.taa.pipeline) {
    const auto& pair = *st.taa.textures;
    const TextureWithView& read = st.taa.read_index == 0 ? pair.first : pair.second;
    const TextureWithView& write = st.taa.write_index == 0 ? pair.first : pair.second;
    const GraphHandle previous = imported(graph, "taa-history-previous", read.view);
    const GraphHandle history = imported(graph, "taa-history", write.view);
    const bool layers = frame.taa_layers != 0 && o.taa.layers_pipeline && layer_ids;
    std::optional<GraphHandle> image;
    if (layers) image = transient(graph, "taa-image", scene_format, width, height);
    const std::uint32_t pass = graph.add_pass("taa");
    graph.read(pass, current);
    graph.read(pass, previous);
    graph.read(pass, *motion);
    graph.read(pass, *depth);
    if (layers) graph.read(pass, *layer_ids);
    TaaBodyInputs inputs{.current = current.resource,
                         .history_previous = previous.resource,
                         .history = history.resource,
                         .motion = motion->resource,
                         .depth = depth->resource};
    if (layers) {
      inputs.layer_ids = layer_ids->resource;
      inputs.image = image->resource;
    }
    graph.set_body(pass, taa_body(stack, inputs));
    const GraphHandle written_history = graph.write(pass, history);
    current = layers ? graph.write(pass, *image) : written_history;
  }

  // 2–4. The upscaler, motion blur, depth of field and tilt-shift join here with their effects;
  // until then the stack has none of their pipelines and their prepared flags stay off.

  // 5. Custom passes of phase 0 come with the custom pass registry (none yet).

  // 6. Automatic exposure.
  std::optional<GraphHandle> exposure_state;
  if (o.exposure && frame.auto_exposure) {
    exposure_state = graph.add_resource("exposure-state", ImportedResource{});
    const std::uint32_t pass = graph.add_pass("exposure");
    graph.read(pass, current);
    graph.set_body(pass, exposure_body(stack, current.resource, width, height));
    exposure_state = graph.write(pass, *exposure_state);
  }

  // 7. Bloom.
  std::optional<GraphHandle> bloom;
  if (frame.bloom_mips > 0) {
    const GraphHandle made =
        transient(graph, "bloom", scene_format, std::max(width / 2, 1u), std::max(height / 2, 1u), frame.bloom_mips);
    const GraphHandle source = bloom_source.value_or(current);
    const std::uint32_t pass = graph.add_pass("bloom");
    graph.read(pass, source);
    graph.set_body(pass, bloom_body(stack, source.resource, made.resource, frame.bloom_mips));
    bloom = graph.write(pass, made);
  }

  // 8. Tone map.
  const bool phase1 = !custom_passes_of_phase(stack, 1).empty();
  const bool fxaa = frame.fxaa != 0;
  const GraphHandle tonemap_output =
      fxaa || phase1 ? transient(graph, "display", display_format, width, height) : target_handle;
  {
    const std::uint32_t pass = graph.add_pass("tonemap");
    graph.read(pass, current);
    if (bloom) graph.read(pass, *bloom);
    if (exposure_state) graph.read(pass, *exposure_state);
    TonemapBodyInputs inputs{.scene = current.resource,
                             .bloom = bloom ? std::optional(bloom->resource) : std::nullopt,
                             .exposure = exposure_state.has_value(),
                             .output = tonemap_output.resource,
                             .curve = frame.tonemap};
    graph.set_body(pass, tonemap_body(stack, inputs));
    current = graph.write(pass, tonemap_output);
  }

  // 9. FXAA.
  if (fxaa) {
    const GraphHandle output = phase1 ? transient(graph, "display-aa", display_format, width, height) : target_handle;
    const std::uint32_t pass = graph.add_pass("fxaa");
    graph.read(pass, current);
    graph.set_body(pass, fxaa_body(stack, current.resource, output.resource));
    current = graph.write(pass, output);
  }

  // 10. Custom passes of phase 1 come with the custom pass registry (none yet).
  return current;
}

}  // namespace vesk_render
