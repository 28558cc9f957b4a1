#pragma once
// The per-instance records the scene shaders read, byte for byte: the 64-byte `GpuInstance` of
// the instance-rate vertex stream (80 bytes with a skinned draw's pose vector), and the frame's
// instance table, the deduplicated 32-byte entries the shaders look up by the row a
// `GpuInstance` carries (the WGSL side is `vesk::instance`). Rows follow the order in which
// distinct entries first appear in the frame, so equal looks share one row however many
// instances carry them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/math/vector.h"

namespace vesk_render {

// Little-endian, as the vertex stage reads it: the first three rows of the model matrix
// (row i holds element i of the four columns, translation last), the atlas rectangle as four
// binary16, the tint as unorm8 x 4 (rgb sRGB-encoded after division by the tint scale, alpha
// linear) and the instance table row.
struct GpuInstance {
  std::array<float, 12> affine{};
  std::array<std::uint16_t, 4> atlas{};
  std::uint32_t tint = 0;
  std::uint32_t table_row = 0;
  friend bool operator==(const GpuInstance&, const GpuInstance&) = default;
};
static_assert(sizeof(GpuInstance) == 64);
static_assert(offsetof(GpuInstance, atlas) == 48 && offsetof(GpuInstance, tint) == 56 &&
              offsetof(GpuInstance, table_row) == 60);

// The skinned pipelines' instance stream: the 64 bytes, then the pose vector at offset 64.
struct SkinnedInstanceRow {
  GpuInstance instance;
  std::array<std::uint32_t, 4> pose{};
  friend bool operator==(const SkinnedInstanceRow&, const SkinnedInstanceRow&) = default;
};
static_assert(sizeof(SkinnedInstanceRow) == 80);

// Eight words, two Rgba32Uint texels: material row, instance texture slot, uv scroll x and y
// (f32 bits); first morph weight, morph target count, (morph vertices << 2) | morph streams, tint
// scale (f32 bits).
struct InstanceTableEntry {
  std::array<std::uint32_t, 8> words{};
  friend bool operator==(const InstanceTableEntry&, const InstanceTableEntry&) = default;
};
static_assert(sizeof(InstanceTableEntry) == 32);

// The eight words hashed as eight u32 values (the shared FNV-1a over their bytes).
struct InstanceTableEntryHash {
  std::size_t operator()(const InstanceTableEntry& entry) const noexcept;
};

// One frame's table: the distinct entries in first-use order, the map from an entry to its row,
// and the frame's morph weight list (an instance that morphs appends its current weights, then its
// previous-frame weights). The draw preparation clears all three at the start of a frame.
struct InstanceTable {
  std::vector<InstanceTableEntry> entries;
  std::unordered_map<InstanceTableEntry, std::uint32_t, InstanceTableEntryHash> rows;
  std::vector<float> morph_weights;

  // The row of an equal entry already in the table, else the entry appended as the next row.
  std::uint32_t intern(const InstanceTableEntry& entry);
  void clear();
};

// The bytes of row lists as the GPU buffers take them.
std::span<const std::byte> row_bytes(std::span<const GpuInstance> rows);
std::span<const std::byte> row_bytes(std::span<const SkinnedInstanceRow> rows);
std::span<const std::byte> row_bytes(std::span<const vesk_math::Mat4> rows);

}  // namespace vesk_render
