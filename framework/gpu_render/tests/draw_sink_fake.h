/*
 * Stands in for a real draw sink in tests of code that issues draw operations. Each override
 * appends one SinkCall to a shared list in the order of arrival and sends nothing to the GPU. A
 * test then compares that list, or just its kinds, with the sequence it expects, and the stream
 * operator makes a mismatch readable in the test output.
 */
#pragma once
// A draw sink that writes down every operation it is given, objects by their address, so tests
// can compare a recorder's call sequence with the one it should issue.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render_testing {

// One struct serves all kinds of call. Fields that a kind does not use keep their defaults, so an
// expected call names only the fields that matter, and a value stored in the wrong field still
// shows up as a difference.
struct SinkCall {
  // The order matters: the stream operator uses these values as indices into its table of names,
  // so a new kind needs its name at the same position there.
  enum Kind { set_pipeline, set_bind_group, set_vertex_buffer, set_index_buffer, draw_indexed, draw_indexed_indirect,
              multi_draw_indexed_indirect };
  Kind kind = set_pipeline;
  // An untyped address that serves only for identity. It does not keep the object alive, so the
  // test must hold the handles for as long as it compares calls.
  const void* object = nullptr;  // the pipeline, group or buffer
  std::uint32_t index = 0;       // group index or vertex slot
  std::vector<std::uint32_t> offsets = {};
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  vesk_gpu::c::WGPUIndexFormat format = vesk_gpu::c::WGPUIndexFormat::Undefined;
  vesk_render::IndexRange indices = {};
  std::int32_t base_vertex = 0;
  vesk_render::IndexRange instances = {};
  std::uint32_t count = 0;
  // Compares every field, including those the kind does not use; a new field is covered without
  // further work.
  bool operator==(const SinkCall&) const = default;
};

// Found by GoogleTest through the namespace of SinkCall when it prints a failed comparison. Every
// field is written whatever the kind, so defaults appear too.
inline std::ostream& operator<<(std::ostream& out, const SinkCall& call) {
  static constexpr const char* names[] = {"set_pipeline",  "set_bind_group", "set_vertex_buffer",
                                          "set_index_buffer", "draw_indexed", "draw_indexed_indirect",
                                          "multi_draw_indexed_indirect"};
  out << names[call.kind] << "(" << call.object << " index " << call.index << " offsets [";
  for (const std::uint32_t o : call.offsets) out << o << " ";
  return out << "] offset " << call.offset << " size " << call.size << " format " << static_cast<int>(call.format)
             << " indices " << call.indices.start << ".." << call.indices.end << " base " << call.base_vertex
             << " instances " << call.instances.start << ".." << call.instances.end << " count " << call.count << ")";
}

class RecordingSink final : public vesk_render::DrawSink {
 public:
  void set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) override {
    calls.push_back({.kind = SinkCall::set_pipeline, .object = pipeline.get()});
  }
  void set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets) override {
    // The offsets are copied because a span does not own its elements, and the caller's array may
    // be gone by the time the test looks at the list.
    calls.push_back({.kind = SinkCall::set_bind_group,
                     .object = group.get(),
                     .index = index,
                     .offsets = std::vector<std::uint32_t>(dynamic_offsets.begin(), dynamic_offsets.end())});
  }
  void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                         std::uint64_t size) override {
    // The slot goes into the index field, which set_bind_group uses for its group index; the kind
    // tells the two apart.
    calls.push_back(
        {.kind = SinkCall::set_vertex_buffer, .object = buffer.get(), .index = slot, .offset = offset, .size = size});
  }
  void set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                        std::uint64_t offset, std::uint64_t size) override {
    calls.push_back({.kind = SinkCall::set_index_buffer,
                     .object = buffer.get(),
                     .offset = offset,
                     .size = size,
                     .format = format});
  }
  void draw_indexed(vesk_render::IndexRange indices, std::int32_t base_vertex,
                    vesk_render::IndexRange instances) override {
    calls.push_back(
        {.kind = SinkCall::draw_indexed, .indices = indices, .base_vertex = base_vertex, .instances = instances});
  }
  void draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) override {
    calls.push_back({.kind = SinkCall::draw_indexed_indirect, .object = arguments.get(), .offset = offset});
  }
  void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                   std::uint32_t count) override {
    calls.push_back(
        {.kind = SinkCall::multi_draw_indexed_indirect, .object = arguments.get(), .offset = offset, .count = count});
  }

  // The kinds only, for checks of order.
  std::vector<SinkCall::Kind> kinds() const {
    std::vector<SinkCall::Kind> out;
    for (const SinkCall& call : calls) out.push_back(call.kind);
    return out;
  }

  // Public so that tests can compare it whole or clear it between phases; nothing in the class
  // empties it.
  std::vector<SinkCall> calls;
};

}  // namespace vesk_render_testing
