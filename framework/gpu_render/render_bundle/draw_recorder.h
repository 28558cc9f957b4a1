#pragma once
// A draw sink that keeps the operations as a command list, to be replayed into a render bundle
// encoder. Every command holds a reference to the objects it names, so they live as long as the
// recorder (and dropping the recorder releases them).
#include <cstdint>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render::draw_command {

struct SetPipeline {
  vesk_gpu::RenderPipelineHandle pipeline;
};
struct SetBindGroup {
  std::uint32_t index = 0;
  vesk_gpu::BindGroupHandle group;
  std::vector<std::uint32_t> dynamic_offsets;
};
struct SetVertexBuffer {
  std::uint32_t slot = 0;
  vesk_gpu::BufferHandle buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
struct SetIndexBuffer {
  vesk_gpu::BufferHandle buffer;
  vesk_gpu::c::WGPUIndexFormat format = vesk_gpu::c::WGPUIndexFormat::Uint16;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
struct DrawIndexed {
  IndexRange indices;
  std::int32_t base_vertex = 0;
  IndexRange instances;
};
struct DrawIndexedIndirect {
  vesk_gpu::BufferHandle arguments;
  std::uint64_t offset = 0;
};

using Command = std::variant<SetPipeline, SetBindGroup, SetVertexBuffer, SetIndexBuffer, DrawIndexed,
                             DrawIndexedIndirect>;

}  // namespace vesk_render::draw_command

namespace vesk_render {

class DrawRecorder final : public DrawSink {
 public:
  void set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) override;
  void set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets) override;
  void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                         std::uint64_t size) override;
  void set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                        std::uint64_t offset, std::uint64_t size) override;
  void draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) override;
  void draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) override;
  // Kept as `count` indirect draws at offset + 20 × i: bundles have no multi-draw, and the
  // expansion draws the same.
  void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                   std::uint32_t count) override;

  const std::vector<draw_command::Command>& commands() const { return commands_; }
  // Every command, in order.
  void replay(vesk_gpu::RenderBundleEncoder& encoder) const;

 private:
  std::vector<draw_command::Command> commands_;
};

}  // namespace vesk_render
