#pragma once
// A draw sink that hashes what it is given: zero-keyed SipHash-1-3 over a one-byte kind tag per
// operation and its arguments, objects by identity. Two streams with the same signature draw the
// same, so a bundle recorded from one may replay the other.
//
// An object's identity is its address. A stored bundle holds every object it names, so none of
// them can be freed and another made at its address while the bundle is kept; a stream whose
// signature matches a stored bundle's therefore names the very objects the bundle does.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/base/hash.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render {

// The attachments of the pass a stream draws into: what a bundle must be recorded for.
struct PassAttachments {
  std::vector<std::optional<vesk_gpu::TextureFormat>> colors;  // a missing target: empty
  std::optional<vesk_gpu::TextureFormat> depth;
  std::uint32_t sample_count = 1;
};

// The tags each operation starts with.
namespace draw_signature_tag {
inline constexpr std::uint8_t set_pipeline = 0, set_bind_group = 1, set_vertex_buffer = 2, set_index_buffer = 3,
                              draw_indexed = 4, draw_indexed_indirect = 5;
}

class DrawSignature final : public DrawSink {
 public:
  DrawSignature() : hasher_(0, 0) {}

  // The pass's description, written before the stream: the colour target count, each target's
  // presence and format, the depth format (or none) and the sample count.
  void write_attachments(const PassAttachments& attachments);

  void set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) override;
  void set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets) override;
  void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                         std::uint64_t size) override;
  void set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                        std::uint64_t offset, std::uint64_t size) override;
  void draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) override;
  void draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) override;
  // Hashed as its expansion into `count` indirect draws, exactly as DrawRecorder keeps it.
  void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                   std::uint32_t count) override;

  std::uint64_t finish() const { return hasher_.finish(); }

 private:
  void write_tag(std::uint8_t tag);
  void write_format(const std::optional<vesk_gpu::TextureFormat>& format);

  vesk::SipHash13 hasher_;
};

}  // namespace vesk_render
