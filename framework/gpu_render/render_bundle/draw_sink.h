#pragma once
// The seven operations the scene's draw recorders issue, and the sink that sends them straight
// into a render pass. Recorders are written against `DrawSink` only, so the same code draws into
// a pass, into a render bundle (through DrawRecorder) or into the signature that decides whether
// a stored bundle is still valid (DrawSignature).
#include <cstdint>
#include <span>

#include "framework/gpu/gpu.h"

namespace vesk_render {

// A half-open range [start, end) of indices or instances.
struct IndexRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t count() const { return end - start; }
  bool operator==(const IndexRange&) const = default;
};

class DrawSink {
 public:
  virtual ~DrawSink() = default;
  virtual void set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) = 0;
  // An empty group handle sets no group at `index` (it unbinds the slot).
  virtual void set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                              std::span<const std::uint32_t> dynamic_offsets) = 0;
  // `size` WGPU_WHOLE_SIZE: to the end of the buffer.
  virtual void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                 std::uint64_t size) = 0;
  virtual void set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                                std::uint64_t offset, std::uint64_t size) = 0;
  virtual void draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) = 0;
  virtual void draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) = 0;
  // `count` consecutive indirect records (vesk_gpu::indexed_indirect_record_bytes apart).
  virtual void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                           std::uint32_t count) = 0;
};

// Forwards every operation to the pass. A multi-draw on a device without the multi-draw feature
// becomes `count` single indirect draws over the same records, which draw the same.
class RenderPassSink final : public DrawSink {
 public:
  explicit RenderPassSink(vesk_gpu::RenderPass& pass) : pass_(pass) {}
  void set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) override { pass_.set_pipeline(pipeline); }
  void set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets) override {
    pass_.set_bind_group(index, group, dynamic_offsets);
  }
  void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                         std::uint64_t size) override {
    pass_.set_vertex_buffer(slot, buffer, offset, size);
  }
  void set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                        std::uint64_t offset, std::uint64_t size) override {
    pass_.set_index_buffer(buffer, format, offset, size);
  }
  void draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) override {
    pass_.draw_indexed(indices.count(), instances.count(), indices.start, base_vertex, instances.start);
  }
  void draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) override {
    pass_.draw_indexed_indirect(arguments, offset);
  }
  void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                   std::uint32_t count) override;
  vesk_gpu::RenderPass& pass() { return pass_; }

 private:
  vesk_gpu::RenderPass& pass_;
};

}  // namespace vesk_render
