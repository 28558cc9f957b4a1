/*
 * Reduces a stream of draw operations to one 64-bit number by feeding each call into the running
 * state of hasher_. Every operation that writes anything starts with its tag and then adds its
 * arguments in a fixed order, so both the sequence of calls and the order of writes inside them
 * affect the result. The attachment description carries no tag, so callers must place it at the
 * same point, ahead of the operations, for signatures to be comparable.
 */
#include "framework/gpu_render/render_bundle/draw_signature.h"

#include <cstddef>

namespace vesk_render {
namespace {

// Uses the pointer value and not the object's contents: two objects created separately with equal
// settings give different signatures, and the number has no meaning in another run of the program.
template <class Handle>
std::uint64_t draw_signature_identity(const Handle& handle) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle.get()));
}

// The index format as the signature writes it: 0 for 16-bit, 1 for 32-bit.
std::uint64_t draw_signature_index_format(vesk_gpu::c::WGPUIndexFormat format) {
  return format == vesk_gpu::c::WGPUIndexFormat::Uint32 ? 1 : 0;
}

}  // namespace

// The tag is copied into a local because the hasher takes a span, which needs an address to point
// at.
void DrawSignature::write_tag(std::uint8_t tag) {
  const std::byte byte{tag};
  hasher_.write(std::span(&byte, 1));
}

// A format is its kind plus one (0 says none), and for ASTC its block and channel after it; the
// numbers only need to hold within a run.
void DrawSignature::write_format(const std::optional<vesk_gpu::TextureFormat>& format) {
  if (!format) {
    hasher_.write_u64(0);
    return;
  }
  hasher_.write_u64(static_cast<std::uint64_t>(format->kind) + 1);
  if (format->kind == vesk_gpu::FormatKind::astc) {
    hasher_.write_u64(static_cast<std::uint64_t>(format->block));
    hasher_.write_u64(static_cast<std::uint64_t>(format->channel));
  }
}

// The count comes first so that colour lists of different lengths cannot run together. One missing
// colour, no depth and one sample write 1, 0, 0, 1: the missing colour adds only its 0 flag and no
// format.
void DrawSignature::write_attachments(const PassAttachments& attachments) {
  hasher_.write_u64(attachments.colors.size());
  for (const auto& color : attachments.colors) {
    hasher_.write_u64(color ? 1 : 0);
    if (color) write_format(color);
  }
  write_format(attachments.depth);
  hasher_.write_u32(attachments.sample_count);
}

void DrawSignature::set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) {
  write_tag(draw_signature_tag::set_pipeline);
  hasher_.write_u64(draw_signature_identity(pipeline));
}

void DrawSignature::set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                                   std::span<const std::uint32_t> dynamic_offsets) {
  write_tag(draw_signature_tag::set_bind_group);
  hasher_.write_u32(index);
  hasher_.write_u64(draw_signature_identity(group));
  // Writing the length first keeps the offsets from blending into the bytes of the operation that
  // follows.
  hasher_.write_u64(dynamic_offsets.size());
  for (const std::uint32_t offset : dynamic_offsets) hasher_.write_u32(offset);
}

void DrawSignature::set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                      std::uint64_t size) {
  write_tag(draw_signature_tag::set_vertex_buffer);
  hasher_.write_u32(slot);
  hasher_.write_u64(draw_signature_identity(buffer));
  hasher_.write_u64(offset);
  hasher_.write_u64(size);
}

void DrawSignature::set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                                     std::uint64_t offset, std::uint64_t size) {
  write_tag(draw_signature_tag::set_index_buffer);
  hasher_.write_u64(draw_signature_identity(buffer));
  hasher_.write_u64(offset);
  hasher_.write_u64(size);
  hasher_.write_u64(draw_signature_index_format(format));
}

void DrawSignature::draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) {
  write_tag(draw_signature_tag::draw_indexed);
  hasher_.write_u32(indices.start);
  hasher_.write_u32(indices.end);
  // The cast keeps every value distinct: -1 becomes 4294967295.
  hasher_.write_u32(static_cast<std::uint32_t>(base_vertex));
  hasher_.write_u32(instances.start);
  hasher_.write_u32(instances.end);
}

void DrawSignature::draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) {
  write_tag(draw_signature_tag::draw_indexed_indirect);
  hasher_.write_u64(draw_signature_identity(arguments));
  hasher_.write_u64(offset);
}

// Writes no tag of its own, so the result equals that of the same single draws issued one by one,
// and a count of 0 leaves the signature unchanged.
void DrawSignature::multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                                std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    draw_indexed_indirect(arguments, offset + vesk_gpu::indexed_indirect_record_bytes * i);
  }
}

}  // namespace vesk_render
