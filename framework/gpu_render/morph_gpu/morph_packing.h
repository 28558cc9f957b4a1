#pragma once
// The morph targets of one mesh packed into a row-packed Rgba32Float texture that the vertex
// stage reads: per target and vertex, N texels (position, then normal, then tangent delta), N the
// number of streams any target uses, so a position-only set costs one texel per target and
// vertex. Behind the deltas the draw preparation appends each frame's weights and joint palettes
// (morph_frame_data.h), which is why the record keeps its CPU copy of the deltas.
#include <array>
#include <cstdint>
#include <expected>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/render/error.h"
#include "framework/render/scene/morph_target_set.h"

namespace vesk_render {

using MorphTexel = std::array<float, 4>;

inline constexpr std::uint32_t morph_targets_max = 256;
inline constexpr std::uint64_t morph_row_bytes = std::uint64_t{data_texture_width} * sizeof(MorphTexel);

// The deltas of a validated set, rows x 2048 texels; the delta of stream s of target t at vertex
// v is texel (t x V + v) x N + s, and everything no delta fills is zero.
struct PackedMorphTargets {
  std::vector<MorphTexel> texels;
  std::uint32_t targets = 0;
  std::uint32_t vertices = 0;
  std::uint32_t streams = 0;
  std::uint32_t rows = 0;
};

// 3 when any target moves tangents, else 2 when any moves normals, else 1.
std::uint32_t morph_stream_count(const scene::MorphTargetSet& set);

// Checks the set against a mesh of `vertex_count` vertices and a texture at most `max_rows` rows
// tall, and packs it. Errors are backend errors of "pack_morph_targets".
std::expected<PackedMorphTargets, RenderError> pack_morph_texels(const scene::MorphTargetSet& set,
                                                                 std::uint32_t vertex_count, std::uint32_t max_rows);

struct MorphRecord {
  PackedMorphTargets packed;
  // This frame's weights and palettes behind the deltas; empty until the first frame.
  std::vector<MorphTexel> frame_tail;
  TextureWithView deformation;      // "morph-deltas" at packing, "morph-deformation" once grown
  vesk_gpu::BufferHandle mesh_block;  // "morph-base-vertex": base vertex, weight, palette, previous palette texels
  std::uint32_t base_vertex = 0;
  std::uint32_t texture_rows = 0;  // of `deformation`; the packed rows are `packed.rows`
  SceneGroup1 groups;
};

// Packs `set` for the mesh at `mesh_index` (its arena vertices start at `base_vertex`), uploads
// the deltas and the mesh block, builds the mesh's group-1 sets and replaces the index's record.
// On failure nothing is created and the index keeps what it had. `limits` gives the tallest 2D
// texture.
std::expected<void, RenderError> pack_morph_targets(MorphRecords& records, const vesk_gpu::Device& device,
                                                    const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                    bool skinned, std::uint32_t mesh_index,
                                                    const scene::MorphTargetSet& set, std::uint32_t base_vertex,
                                                    std::uint32_t vertex_count);

}  // namespace vesk_render
