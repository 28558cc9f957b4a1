#pragma once
// A large GPU buffer sub-allocated in fixed-size elements, grown by a GPU-side copy when it runs
// out, and the uploads of packed meshes into the arenas of the mesh store. Elements, not bytes,
// are the unit: a slot times the stride is the byte offset. Single-threaded (the frame thread).
//
// `release` trusts its caller: each allocation is released once with the count it was made with
// (the rule in `released_index_count`).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render {

struct FreeRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  bool operator==(const FreeRange&) const = default;
};

class MeshArena {
 public:
  // The element slot of `count` elements: first fit, else the arena grows to
  // max(2 x capacity, capacity + count) and the range comes from the end.
  std::uint64_t allocate(const vesk_gpu::Device& device, std::uint64_t count);
  // Allocates bytes.size() / stride elements (at least 1) and writes the bytes there.
  std::uint64_t write(const vesk_gpu::Device& device, std::span<const std::byte> bytes);
  // Frees max(count, 1) elements from `first`, merging with adjacent free ranges.
  FreeRange release(std::uint64_t first, std::uint64_t count);

  const std::string& label() const { return label_; }
  std::uint64_t stride() const { return stride_; }
  std::uint64_t capacity() const { return capacity_; }
  const vesk_gpu::BufferHandle& buffer() const { return buffer_; }
  // Sorted by first element, disjoint and never adjacent.
  const std::vector<FreeRange>& free_ranges() const { return free_; }

 private:
  friend std::expected<MeshArena, std::string> create_mesh_arena(const vesk_gpu::Device&, std::string_view,
                                                                 vesk_gpu::c::WGPUFlags, std::uint64_t, std::uint64_t);
  void grow(const vesk_gpu::Device& device, std::uint64_t count);

  std::string label_;
  std::uint64_t stride_ = 0;
  std::uint64_t capacity_ = 0;
  vesk_gpu::c::WGPUFlags usage_ = 0;
  vesk_gpu::BufferHandle buffer_;
  std::vector<FreeRange> free_;
};

// The buffer (stride x capacity bytes, `usage` plus copy source and destination) with one free
// range over all of it. A stride of 0 stops the program.
std::expected<MeshArena, std::string> create_mesh_arena(const vesk_gpu::Device& device, std::string_view label,
                                                        vesk_gpu::c::WGPUFlags usage, std::uint64_t stride,
                                                        std::uint64_t capacity);

// Three arenas allocated and released together with equal counts, so that one slot (a mesh's
// base vertex) addresses its vertices, outline normals and colours.
struct MeshArenaGroup {
  MeshArena vertices;
  MeshArena outline_normals;  // "mesh-outline-normals", 16 bytes: smoothed normal and 0
  MeshArena colors;           // "mesh-vertex-colors", 4 bytes: RGBA8
  void release(std::uint64_t first, std::uint64_t count);
};
std::expected<MeshArenaGroup, std::string> create_mesh_arena_group(const vesk_gpu::Device& device,
                                                                   std::string_view label, std::uint64_t stride,
                                                                   std::uint64_t capacity);

struct MeshLocation {
  std::uint32_t base_vertex = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;  // without the padding of the 16-bit arena
  bool index_u32 = false;
  // The indices were offset by base_vertex at upload: draws pass base vertex 0.
  bool indices_rebased = false;
  bool operator==(const MeshLocation&) const = default;
};

// The index elements an upload of `index_count` indices took: 16-bit data is padded to an even
// count so that every write is whole words.
std::uint64_t released_index_count(std::uint32_t index_count, bool index_u32);

// The mesh's colours when it has one per vertex and no vertex is tile-marked (the static
// prepass shares a location between the colour and the frame word).
std::optional<std::span<const std::uint32_t>> usable_vertex_colors(const mesh::MeshGpuData& mesh);

// Per vertex, the normalised sum of the normals of every vertex at its exact position (bit
// pattern); where they cancel, the vertex's own normal; each as (x, y, z, 0).
std::vector<float> outline_normals(const mesh::MeshGpuData& mesh);

// Writes the packed vertices, the outline normals and the colours (or a matching unwritten range)
// into the group, and the indices into the 16-bit or 32-bit arena: 32-bit once the vertex count
// (plus base vertex, when indices are rebased) reaches 65,536.
MeshLocation upload_mesh(MeshArenaGroup& group, MeshArena& indices_u16, MeshArena& indices_u32,
                         const vesk_gpu::Device& device, std::span<const std::byte> packed_vertices,
                         std::uint32_t packed_vertex_count, const mesh::MeshGpuData& source, bool keep_local_indices);

}  // namespace vesk_render
