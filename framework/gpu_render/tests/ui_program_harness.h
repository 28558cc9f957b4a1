#pragma once
// The UI program's test harness: instances written into a buffer, the "ui" bind group over
// handmade textures, depths assigned in draw order, one pipeline drawing them into an
// Rgba8Unorm target with a depth attachment, and the target read back. The target starts from
// the software canvas's clear colour, so the two painters compare pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/ui_pipelines.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_render_testing {

// What draw_op hands over, kept in order.
struct CollectingEmission final : vesk_render::UiEmission {
  std::uint32_t width = 16, height = 12;
  std::vector<vesk_render::UiInstance> instances;
  std::vector<vesk_vector::VectorItem> vector_items;
  std::size_t flushes = 0;
  void emit_instance(const vesk_render::UiInstance& instance, bool, std::uint32_t,
                     std::optional<vesk_paint::software::GlyphKey>) override {
    instances.push_back(instance);
  }
  void emit_in_regions(const vesk_render::UiInstance& instance, vesk_render::PixelRect,
                       vesk_render::UiBatchKind) override {
    instances.push_back(instance);
  }
  void queue_vector_item(vesk_vector::VectorItem item) override { vector_items.push_back(std::move(item)); }
  void flush_vector_batch() override { ++flushes; }
  std::uint32_t target_width() const override { return width; }
  std::uint32_t target_height() const override { return height; }
};

// The textures a draw binds; an absent one is a 1 × 1 transparent texel.
struct UiTextures {
  std::optional<vesk_gpu::TextureHandle> glyphs, image, page, ramps, fields, clip_table, colors;
};

// A width × height RGBA32Float texture of `values` (four floats a texel), for the clip table.
inline vesk_gpu::TextureHandle float_texture(const vesk_render::GpuContext& context, std::uint32_t width,
                                             std::uint32_t height, const std::vector<float>& values) {
  namespace c = vesk_gpu::c;
  const auto texture = context.device.create_texture({.label = "test-floats",
                                                      .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                      .width = width,
                                                      .height = height,
                                                      .format = c::WGPUTextureFormat::RGBA32Float});
  std::vector<std::byte> bytes(std::size_t{width} * height * 16);
  std::memcpy(bytes.data(), values.data(), std::min(bytes.size(), values.size() * sizeof(float)));
  context.device.write_texture(texture, bytes, width * 16, width, height);
  return texture;
}

// Ramp rows as an RGBA8 texture of 256 texels a row.
inline vesk_gpu::TextureHandle ramp_texture(const vesk_render::GpuContext& context, const vesk_render::UiRampRows& rows) {
  std::vector<Texel> texels;
  for (const auto& row : rows.rows) {
    for (const std::uint32_t packed : row) {
      texels.push_back({(packed & 0xffu) / 255.0f, ((packed >> 8) & 0xffu) / 255.0f, ((packed >> 16) & 0xffu) / 255.0f,
                        (packed >> 24) / 255.0f});
    }
  }
  const auto height = static_cast<std::uint32_t>(std::max<std::size_t>(rows.rows.size(), 1));
  return texture_of(context, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, 256, height, texels);
}

class UiProgramHarness {
 public:
  explicit UiProgramHarness(const vesk_render::GpuContext& context, vesk_render::ShaderDefs defines = {})
      : context_(context) {
    auto built = vesk_gpu::block_on(vesk_render::UiPipelinesBuild(
        context, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}, std::move(defines)));
    EXPECT_TRUE(built) << (built ? "" : vesk_render::to_string(built.error()));
    if (built) pipelines_ = *std::move(built);
    blank_ = texture_of(context, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, 1, 1, {Texel{0, 0, 0, 0}});
  }
  bool ready() const { return pipelines_.has_value(); }
  const vesk_render::UiPipelines& pipelines() const { return *pipelines_; }

  // The target's RGBA8 bytes after the instances were drawn in order with `pipeline` over a
  // target cleared to `start` (straight RGBA8 bytes, as the canvas holds them). `frame` is the
  // size the frame uniform reports; by default the target's.
  std::vector<std::uint8_t> draw(std::span<const vesk_render::UiInstance> instances,
                                 const vesk_gpu::RenderPipelineHandle& pipeline, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t start, const UiTextures& textures = {},
                                 std::optional<std::array<float, 2>> frame = {}) {
    namespace c = vesk_gpu::c;
    const auto& device = context_.device;
    std::vector<vesk_render::UiInstance> placed(instances.begin(), instances.end());
    // Later instances lie nearer, so LessEqual keeps draw order.
    for (std::size_t i = 0; i < placed.size(); ++i) {
      placed[i].depth = 1.0f - static_cast<float>(i + 1) / static_cast<float>(placed.size() + 1);
    }
    auto instance_buffer = device.create_buffer({"ui-instances", c::buffer_usage::Vertex | c::buffer_usage::CopyDst,
                                                 std::max<std::uint64_t>(placed.size() * 116, 116)});
    EXPECT_TRUE(instance_buffer);
    if (!placed.empty()) device.write_buffer(*instance_buffer, 0, std::as_bytes(std::span(placed)));
    const std::array<float, 4> size{frame ? (*frame)[0] : static_cast<float>(width),
                                    frame ? (*frame)[1] : static_cast<float>(height), 0, 0};
    auto uniform = device.create_buffer({"ui-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
    device.write_buffer(*uniform, 0, std::as_bytes(std::span(size)));
    const auto view = [&](const std::optional<vesk_gpu::TextureHandle>& t) {
      return vesk_gpu::create_view(t ? *t : blank_);
    };
    const vesk_gpu::BindEntry entries[] = {
        {0, vesk_gpu::BufferRange{*uniform}}, {1, view(textures.glyphs)},     {2, view(textures.image)},
        {3, view(textures.page)},             {4, view(textures.ramps)},      {5, view(textures.fields)},
        {6, view(textures.clip_table)},       {7, view(textures.colors)},
    };
    const auto group =
        vesk_render::create_bind_group_from_entries(device, "ui", pipelines_->bind_group_layout, entries);
    const auto target = texture_of(context_, c::WGPUTextureFormat::RGBA8Unorm, width, height, {},
                                   c::texture_usage::RenderAttachment);
    const auto depth = device.create_texture({.label = "ui-depth",
                                              .usage = c::texture_usage::RenderAttachment,
                                              .width = width,
                                              .height = height,
                                              .format = c::WGPUTextureFormat::Depth24Plus});
    vesk_gpu::CommandEncoder encoder = device.create_command_encoder("ui-test");
    {
      const auto unit = [&](int shift) { return ((start >> shift) & 0xffu) / 255.0; };
      const vesk_gpu::ColorAttachment colour{vesk_gpu::create_view(target), {},
                                             vesk_gpu::ClearColor{unit(0), unit(8), unit(16), unit(24)}};
      vesk_gpu::RenderPass pass = encoder.begin_render_pass(
          "ui-test", std::span(&colour, 1), vesk_gpu::DepthAttachment{vesk_gpu::create_view(depth), 1.0f});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.set_vertex_buffer(0, *instance_buffer);
      if (!placed.empty()) pass.draw(6, static_cast<std::uint32_t>(placed.size()));
    }
    device.submit_one(encoder.finish("ui-test"));
    std::vector<std::uint8_t> bytes;
    for (const Texel& t : texels_of(context_, target, c::WGPUTextureFormat::RGBA8Unorm, width, height)) {
      for (const float v : t) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255.0f)));
    }
    return bytes;
  }

 private:
  const vesk_render::GpuContext& context_;
  std::optional<vesk_render::UiPipelines> pipelines_;
  vesk_gpu::TextureHandle blank_;
};

// The largest per-channel difference of two RGBA8 images of equal size.
inline int largest_byte_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

}  // namespace vesk_render_testing
