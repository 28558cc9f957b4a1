/*
 * Hands out element ranges of growable GPU buffers and places meshes in them. An arena keeps its
 * free ranges on the CPU; allocation takes from that list, growing the buffer when nothing fits,
 * and release puts ranges back. upload_mesh derives normals and colours from the source mesh,
 * writes the vertex streams first, and then the indices, which may need the base vertex that the
 * first write returned. The arenas of a group stay in step only while they see the same sequence
 * of counts.
 */
#include "framework/gpu_render/mesh_store/mesh_arena.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "framework/base/fatal.h"

namespace vesk_render {
namespace {

constexpr vesk_gpu::c::WGPUFlags mesh_arena_copy_usage =
    vesk_gpu::c::buffer_usage::CopySrc | vesk_gpu::c::buffer_usage::CopyDst;

using MeshArenaPositionKey = std::array<std::uint32_t, 3>;
// Unsigned multiplication wraps, which is intended here. The last shift folds high bits into the
// low ones, so they also affect the bucket chosen.
struct MeshArenaPositionHash {
  std::size_t operator()(const MeshArenaPositionKey& key) const noexcept {
    std::uint64_t h = key[0];
    h = h * 0x9E3779B97F4A7C15ull ^ key[1];
    h = h * 0x9E3779B97F4A7C15ull ^ key[2];
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

std::array<float, 3> mesh_arena_normalised(const std::array<float, 3>& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated comparison so that a NaN length also gives the zero vector, which
  // outline_normals treats as having no direction.
  if (!(length > 1e-8f)) return {0.0f, 0.0f, 0.0f};
  return {v[0] / length, v[1] / length, v[2] / length};
}

template <class T>
std::span<const std::byte> mesh_arena_bytes(const std::vector<T>& values) {
  return std::as_bytes(std::span(values));
}

}  // namespace

std::expected<MeshArena, std::string> create_mesh_arena(const vesk_gpu::Device& device, std::string_view label,
                                                        vesk_gpu::c::WGPUFlags usage, std::uint64_t stride,
                                                        std::uint64_t capacity) {
  if (stride == 0) vesk::fatal("mesh arena: the stride of \"" + std::string(label) + "\" is 0");
  MeshArena arena;
  arena.label_ = std::string(label);
  arena.stride_ = stride;
  arena.capacity_ = capacity;
  // Both copy usages are needed by every arena: growing copies out of the old buffer into the new
  // one, and `write` uploads into it.
  arena.usage_ = usage | mesh_arena_copy_usage;
  auto buffer = device.create_buffer({arena.label_, arena.usage_, stride * capacity});
  if (!buffer) return std::unexpected(buffer.error());
  arena.buffer_ = std::move(*buffer);
  // A capacity of 0 leaves no free range, so the first allocation grows the arena.
  if (capacity > 0) arena.free_.push_back({0, capacity});
  return arena;
}

// Slots keep their numbers, since the old contents are copied to the same offsets, but `buffer()`
// refers to a different buffer afterwards. With capacity 100, a request for 30 grows to 200 and
// one for 150 grows to 250.
void MeshArena::grow(const vesk_gpu::Device& device, std::uint64_t count) {
  const std::uint64_t old_capacity = capacity_;
  const std::uint64_t new_capacity = std::max(2 * old_capacity, old_capacity + count);
  auto replacement = device.create_buffer({label_, usage_, stride_ * new_capacity});
  // Dawn hands back an error object rather than none for a buffer it cannot make, so this only
  // happens when the library itself is broken.
  if (!replacement) vesk::fatal("mesh arena: " + replacement.error());
  if (old_capacity > 0) {
    vesk_gpu::CommandEncoder encoder = device.create_command_encoder("mesh-arena-grow");
    encoder.copy_buffer_to_buffer(buffer_, 0, *replacement, 0, stride_ * old_capacity);
    // Submitted before the caller can write to the new range, so queue order puts the copy ahead
    // of the new data and behind earlier uploads.
    device.submit_one(encoder.finish("mesh-arena-grow"));
  }
  buffer_ = std::move(*replacement);
  capacity_ = new_capacity;
  // Adding the new tail through `release` joins it to a free range that ended at the old capacity.
  release(old_capacity, new_capacity - old_capacity);
}

std::uint64_t MeshArena::allocate(const vesk_gpu::Device& device, std::uint64_t count) {
  auto fit = std::find_if(free_.begin(), free_.end(), [count](const FreeRange& r) { return r.count >= count; });
  if (fit == free_.end()) {
    grow(device, count);
    // The last range now ends at the new capacity and holds at least `count` elements, because
    // growth adds at least that many.
    fit = std::prev(free_.end());
  }
  const std::uint64_t slot = fit->first;
  if (fit->count == count) {
    free_.erase(fit);
  } else {
    fit->first += count;
    fit->count -= count;
  }
  return slot;
}

std::uint64_t MeshArena::write(const vesk_gpu::Device& device, std::span<const std::byte> bytes) {
  // An empty upload still takes one element, which gives it a slot of its own; `release` raises a
  // count of 0 to 1 to match. The division expects whole elements.
  const std::uint64_t slot = allocate(device, std::max<std::uint64_t>(bytes.size() / stride_, 1));
  if (!bytes.empty()) device.write_buffer(buffer_, slot * stride_, bytes);
  return slot;
}

// The list stays sorted by inserting in place and merging both ways. With {0, 4} and {10, 6} free,
// releasing (4, 6) first absorbs the next range to make {4, 12}, then joins the previous one to
// make {0, 16}. The merged range is returned.
FreeRange MeshArena::release(std::uint64_t first, std::uint64_t count) {
  count = std::max<std::uint64_t>(count, 1);
  auto at = std::lower_bound(free_.begin(), free_.end(), first,
                             [](const FreeRange& r, std::uint64_t value) { return r.first < value; });
  at = free_.insert(at, {first, count});
  // The following range is merged first, so that its count is included if the result is then
  // folded into the preceding one. Erasing it leaves `at` valid.
  if (auto next = std::next(at); next != free_.end() && at->first + at->count == next->first) {
    at->count += next->count;
    free_.erase(next);
  }
  if (at != free_.begin()) {
    if (auto previous = std::prev(at); previous->first + previous->count == at->first) {
      previous->count += at->count;
      free_.erase(at);
      return *previous;
    }
  }
  return *at;
}

// All three arenas must get the same range; leaving one out would make later allocations return
// different slots for the same mesh.
void MeshArenaGroup::release(std::uint64_t first, std::uint64_t count) {
  vertices.release(first, count);
  outline_normals.release(first, count);
  colors.release(first, count);
}

std::expected<MeshArenaGroup, std::string> create_mesh_arena_group(const vesk_gpu::Device& device,
                                                                   std::string_view label, std::uint64_t stride,
                                                                   std::uint64_t capacity) {
  const vesk_gpu::c::WGPUFlags vertex = vesk_gpu::c::buffer_usage::Vertex;
  auto vertices = create_mesh_arena(device, label, vertex, stride, capacity);
  if (!vertices) return std::unexpected(vertices.error());
  // The shared capacity gives the three arenas identical free lists from the start, which equal
  // slots depend on.
  auto normals = create_mesh_arena(device, "mesh-outline-normals", vertex, 16, capacity);
  if (!normals) return std::unexpected(normals.error());
  auto colors = create_mesh_arena(device, "mesh-vertex-colors", vertex, 4, capacity);
  if (!colors) return std::unexpected(colors.error());
  return MeshArenaGroup{std::move(*vertices), std::move(*normals), std::move(*colors)};
}

std::uint64_t released_index_count(std::uint32_t index_count, bool index_u32) {
  const std::uint64_t count = std::max<std::uint64_t>(index_count, 1);
  // Three 16-bit indices take 4 elements and none take 2; in the 32-bit arena the same counts take
  // 3 and 1.
  return index_u32 ? count : (count + 1) / 2 * 2;
}

// The returned span views the mesh's own colours, so it must not outlive them.
std::optional<std::span<const std::uint32_t>> usable_vertex_colors(const mesh::MeshGpuData& mesh) {
  if (!mesh.colors || mesh.colors->size() != mesh.vertices.size()) return std::nullopt;
  const bool tiled = std::any_of(mesh.vertices.begin(), mesh.vertices.end(),
                                 [](const mesh::MeshVertex& v) { return v.tile_marker.present != 0; });
  if (tiled) return std::nullopt;
  return std::span<const std::uint32_t>(*mesh.colors);
}

std::vector<float> outline_normals(const mesh::MeshGpuData& mesh) {
  const auto key_of = [](const mesh::MeshVertex& v) {
    // Comparing bits rather than floats lets a NaN position match itself, but 0.0 and -0.0 become
    // different positions.
    return MeshArenaPositionKey{std::bit_cast<std::uint32_t>(v.position[0]), std::bit_cast<std::uint32_t>(v.position[1]),
                                std::bit_cast<std::uint32_t>(v.position[2])};
  };
  std::unordered_map<MeshArenaPositionKey, std::array<float, 3>, MeshArenaPositionHash> sums;
  sums.reserve(mesh.vertices.size());
  for (const mesh::MeshVertex& v : mesh.vertices) {
    // Normalising before adding gives each vertex equal say, whatever its normal's length. A cube
    // corner with normals along x, y and z sums to (1, 1, 1) and comes out as about 0.577 on each
    // axis.
    const std::array<float, 3> n = mesh_arena_normalised(v.normal);
    std::array<float, 3>& sum = sums.try_emplace(key_of(v), std::array<float, 3>{}).first->second;
    for (int i = 0; i < 3; ++i) sum[i] += n[i];
  }
  std::vector<float> out;
  out.reserve(mesh.vertices.size() * 4);
  for (const mesh::MeshVertex& v : mesh.vertices) {
    const auto found = sums.find(key_of(v));
    if (found == sums.end()) vesk::fatal("no entry found for key");
    std::array<float, 3> n = mesh_arena_normalised(found->second);
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) n = mesh_arena_normalised(v.normal);
    out.insert(out.end(), {n[0], n[1], n[2], 0.0f});
  }
  return out;
}

// `packed_vertices` must hold one element per source vertex, in the same order: the normals and
// colours are sized from `source`, and the indices refer to its order.
MeshLocation upload_mesh(MeshArenaGroup& group, MeshArena& indices_u16, MeshArena& indices_u32,
                         const vesk_gpu::Device& device, std::span<const std::byte> packed_vertices,
                         std::uint32_t packed_vertex_count, const mesh::MeshGpuData& source,
                         bool keep_local_indices) {
  std::vector<std::uint32_t> indices = source.indices;
  // A mesh without indices is drawn in vertex order, so 0, 1, 2 and so on are generated.
  if (indices.empty()) {
    indices.resize(source.vertices.size());
    std::iota(indices.begin(), indices.end(), 0u);
  }
  const std::vector<float> normals = outline_normals(source);
  const std::optional<std::span<const std::uint32_t>> colors = usable_vertex_colors(source);

  // Only this slot is kept. The next two writes are expected to land on the same one, having equal
  // counts and matching free lists.
  const auto base_vertex = static_cast<std::uint32_t>(group.vertices.write(device, packed_vertices));
  group.outline_normals.write(device, mesh_arena_bytes(normals));
  if (colors) {
    group.colors.write(device, std::as_bytes(*colors));
  } else {
    // Keeps the group's free lists in step; pipelines without vertex colours never read it.
    group.colors.allocate(device, std::max<std::uint64_t>(source.vertices.size(), 1));
  }

  bool index_u32 = false;
  if (keep_local_indices) {
    index_u32 = packed_vertex_count >= 65536;
  } else {
    for (std::uint32_t& index : indices) index += base_vertex;
    // Tests the vertex count, not the indices themselves: 1,000 vertices at base 65,000 reach
    // 66,000 and need 32 bits, though their local indices would fit in 16.
    index_u32 = packed_vertex_count + base_vertex >= 65536u;
  }
  std::uint64_t first_index = 0;
  if (index_u32) {
    first_index = indices_u32.write(device, mesh_arena_bytes(indices));
  } else {
    // The padding is zero-filled and left out of index_count, so draws do not reach it, while
    // release works it out again from the count.
    std::vector<std::uint16_t> narrow(released_index_count(static_cast<std::uint32_t>(indices.size()), false), 0);
    std::transform(indices.begin(), indices.end(), narrow.begin(),
                   [](std::uint32_t index) { return static_cast<std::uint16_t>(index); });
    first_index = indices_u16.write(device, mesh_arena_bytes(narrow));
  }
  return {
      .base_vertex = base_vertex,
      .vertex_count = packed_vertex_count,
      .first_index = static_cast<std::uint32_t>(first_index),
      .index_count = static_cast<std::uint32_t>(indices.size()),
      .index_u32 = index_u32,
      .indices_rebased = !keep_local_indices,
  };
}

}  // namespace vesk_render
