/*
 * Creates the GPU resources of a vector layer, fills them from a frame built on the CPU and
 * records the passes that draw the layer and lay it over a target. VectorLayer carries the state
 * between the steps: vector_layer_resources makes it once, prepare_vector_layer replaces its
 * contents and vector_paint_pass only reads it. A layer has to be prepared before it is painted,
 * because the records index into the buffers uploaded with them. vector_composite_pass runs the
 * paint pass itself, so a caller needs just one of the two.
 */
#include "framework/gpu_render/vector_layer.h"

#include <algorithm>
#include <array>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// Rows are uploaded with write_texture, hence CopyDst. `rows` has to be at least 1, since WebGPU
// rejects a texture with a zero dimension.
vesk_gpu::TextureHandle ramp_texture(const vesk_gpu::Device& device, std::uint32_t rows) {
  return device.create_texture({"vector-ramps", c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                kRampWidth, rows, c::WGPUTextureFormat::RGBA8Unorm, 1, 1});
}

}  // namespace

vesk_gpu::TextureViewHandle create_render_target_view(const vesk_gpu::Device& device, std::string_view label,
                                                      std::uint32_t width, std::uint32_t height,
                                                      c::WGPUTextureFormat format, std::uint32_t sample_count) {
  const auto texture = device.create_texture(
      {std::string(label), c::texture_usage::RenderAttachment, width, height, format, sample_count, 1});
  return vesk_gpu::create_view(texture);
}

vesk_gpu::TextureViewHandle create_render_texture_view(const vesk_gpu::Device& device, std::string_view label,
                                                       std::uint32_t width, std::uint32_t height,
                                                       c::WGPUTextureFormat format) {
  const auto texture = device.create_texture({std::string(label),
                                              c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
                                              width, height, format, 1, 1});
  return vesk_gpu::create_view(texture);
}

std::expected<VectorLayer, RenderError> vector_layer_resources(const GpuContext& context,
                                                               const VectorPipelines& pipelines, std::uint32_t width,
                                                               std::uint32_t height) {
  const auto& device = context.device;
  VectorLayer layer;
  // Zero-sized textures are invalid in WebGPU, and the path shader divides by this size.
  layer.width = std::max<std::uint32_t>(1, width);
  layer.height = std::max<std::uint32_t>(1, height);
  // 16 bytes are the one vec4<f32> of the shader's Frame struct.
  auto uniform = device.create_buffer({"vector-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
  if (!uniform) return std::unexpected(Backend{"vector_layer_resources", uniform.error()});
  layer.frame_uniform = std::move(*uniform);
  // The paint group needs a ramp texture even when no gradient is drawn, so a layer starts with
  // one row; frames of solid colours keep using it.
  layer.ramps = ramp_texture(device, 1);
  layer.ramp_rows = 1;
  layer.paint_group = vector_paint_bind_group(device, pipelines, layer.frame_uniform, layer.ramps);
  // With a sample count of 1 the view stays empty, which is how vector_paint_pass knows to draw
  // straight into the layer.
  if (pipelines.sample_count > 1) {
    layer.msaa_view = create_render_target_view(device, "vector-msaa", layer.width, layer.height,
                                                c::WGPUTextureFormat::RGBA8Unorm, pipelines.sample_count);
  }
  // The stencil takes the pipelines' sample count because the attachments of one pass and the
  // pipelines used in it must agree on it.
  layer.stencil_view = create_render_target_view(device, "vector-stencil", layer.width, layer.height,
                                                 c::WGPUTextureFormat::Depth24PlusStencil8, pipelines.sample_count);
  layer.layer = device.create_texture(
      {"vector-layer",
       c::texture_usage::CopySrc | c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
       layer.width, layer.height, c::WGPUTextureFormat::RGBA8Unorm, 1, 1});
  layer.layer_view = vesk_gpu::create_view(layer.layer);
  const vesk_gpu::BindEntry composite_entry{0, layer.layer_view};
  layer.composite_group = create_bind_group_from_entries(device, "vector-composite", pipelines.composite_layout,
                                                         std::span(&composite_entry, 1));
  // 4,096 bytes are room for 56 whole vertices of 72 bytes, or for 1,024 indices.
  layer.vertices.reserve(device, context.limits.device, kVectorBufferStartBytes);
  layer.indices.reserve(device, context.limits.device, kVectorBufferStartBytes);
  return layer;
}

std::expected<VectorPrepareStats, RenderError> prepare_vector_layer(VectorLayer& layer, const GpuContext& context,
                                                                    const VectorPipelines& pipelines,
                                                                    std::span<const vesk_vector::VectorItem> items) {
  // The staging arrays are handed over even if the build fails; then only their spare capacity is
  // lost, as nothing is drawn from them.
  auto frame = build_vector_frame(items, layer.cache, context.limits.device.max_texture_dimension_2d,
                                  std::move(layer.staging));
  if (!frame) return std::unexpected(frame.error());
  const auto& device = context.device;
  const auto& limits = context.limits.device;
  bool rebind = false;
  if (!frame->vertices.empty()) {
    rebind |= layer.vertices.write(device, limits, 0, std::as_bytes(std::span(frame->vertices)));
  }
  if (!frame->indices.empty()) {
    rebind |= layer.indices.write(device, limits, 0, std::as_bytes(std::span(frame->indices)));
  }
  const std::uint32_t rows = frame->stats.ramp_rows;
  // The texture only grows. After a frame with 8 gradients, one with 3 overwrites rows 0 to 2 and
  // leaves the rest; the shader divides by the texture's real height, so row 2 is still found at
  // 2.5 / 8.
  if (rows > layer.ramp_rows) {
    layer.ramps = ramp_texture(device, rows);
    layer.ramp_rows = rows;
    rebind = true;
  }
  // The old group still refers to the replaced ramp texture, so it is rebuilt before the next
  // paint pass.
  if (rebind) layer.paint_group = vector_paint_bind_group(device, pipelines, layer.frame_uniform, layer.ramps);
  if (rows > 0) {
    device.write_texture(layer.ramps, std::as_bytes(std::span(frame->ramps)), kRampWidth * 4, kRampWidth, rows);
  }
  // The vertex shader turns device pixels into clip space with the first two values; the zeros
  // fill up the vec4.
  const std::array<float, 4> size{static_cast<float>(layer.width), static_cast<float>(layer.height), 0.0f, 0.0f};
  device.write_buffer(layer.frame_uniform, 0, std::as_bytes(std::span(size)));
  // Copied rather than moved, because the whole frame goes back into staging to lend its capacity
  // to the next build.
  layer.records = frame->records;
  layer.stats = frame->stats;
  layer.staging = std::move(*frame);
  return layer.stats;
}

void vector_paint_pass(const VectorLayer& layer, const VectorPipelines& pipelines, vesk_gpu::CommandEncoder& encoder) {
  vesk_gpu::ColorAttachment colour;
  if (layer.msaa_view) {
    colour.view = layer.msaa_view;
    colour.resolve_target = layer.layer_view;
  } else {
    colour.view = layer.layer_view;
  }
  colour.clear = vesk_gpu::ClearColor{0, 0, 0, 0};
  // Stencil 0 means outside every clip, so draws at depth 0 pass the equality test from the start.
  const vesk_gpu::DepthAttachment stencil{layer.stencil_view, 1.0f, true, true, 0u};
  auto pass = encoder.begin_render_pass("vector-layer", std::span(&colour, 1), stencil);
  // Returning only after the pass has begun still clears the layer; otherwise an emptied frame
  // would keep showing the previous picture.
  if (layer.records.empty()) return;
  pass.set_bind_group(0, layer.paint_group);
  pass.set_vertex_buffer(0, layer.vertices.buffer());
  pass.set_index_buffer(layer.indices.buffer(), c::WGPUIndexFormat::Uint32);
  for (const VectorDrawRecord& record : layer.records) {
    const VectorRecordDraw draw = record_draw(record);
    // This also keeps the unsigned count below from wrapping. A clip whose mesh is empty never
    // raises the stencil, so draws recorded at the deeper level match no pixel and stay hidden.
    if (draw.first >= draw.end) continue;
    pass.set_stencil_reference(draw.reference);
    pass.set_pipeline(pipelines.paths[draw.variant]);
    pass.draw_indexed(draw.end - draw.first, 1, draw.first);
  }
}

void vector_composite_pass(const VectorLayer& layer, const VectorPipelines& pipelines,
                           vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target) {
  // The layer has to be painted and resolved before the composite reads it. The paint pass object
  // is gone when this call returns, so the encoder is free to begin another pass.
  vector_paint_pass(layer, pipelines, encoder);
  vesk_gpu::ColorAttachment colour{target, {}, std::nullopt};
  auto pass = encoder.begin_render_pass("vector-composite", std::span(&colour, 1), std::nullopt);
  pass.set_pipeline(pipelines.composite);
  pass.set_bind_group(0, layer.composite_group);
  // Three vertices without a vertex buffer: vs_fullscreen makes the covering triangle from the
  // vertex index.
  pass.draw(3);
}

}  // namespace vesk_render
