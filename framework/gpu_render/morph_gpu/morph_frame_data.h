#pragma once
// Each frame's deformation data of a morphing mesh, written behind its packed deltas in the same
// texture: one texel (w, 0, 0, 0) per morph weight, then for a skinned mesh the palette (baked
// matrices, then the frame's joints) and the previous palette, four texels (columns) a matrix.
// The mesh block tells the shader where each part starts. The texture grows by powers of two in
// rows, so a slowly growing weight list does not recreate it every frame.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"

namespace vesk_render {

// The palettes a skinned morphing mesh copies into its tail.
struct MorphTailPalettes {
  std::span<const vesk_math::Mat4> baked;
  std::span<const vesk_math::Mat4> joints;
  std::span<const vesk_math::Mat4> previous;
};

// The tail's texels, unpadded.
std::vector<MorphTexel> morph_frame_tail(std::span<const float> weights, const std::optional<MorphTailPalettes>& palettes);

// `vesk_morph_mesh`: x the first arena vertex, y the first weight texel (the delta rows x 2048),
// z the first palette texel (y + weights), w the first previous-palette texel (z + 4 x matrices).
using MorphMeshBlock = std::array<std::uint32_t, 4>;
MorphMeshBlock morph_mesh_block(std::uint32_t base_vertex, std::uint32_t delta_rows, std::uint32_t weight_count,
                                std::uint32_t palette_matrices);

// The delta rows plus the whole rows the tail takes; an error of "write_frame" above `max_rows`.
std::expected<std::uint32_t, RenderError> morph_rows_needed(std::uint32_t delta_rows, std::uint64_t tail_texels,
                                                            std::uint32_t max_rows);

// Builds the record's tail, grows its texture when the rows do not suffice ("morph-deformation",
// the deltas written again), writes the tail behind the deltas and the mesh block. True when the
// texture was replaced, so that the mesh's group-1 sets must be rebuilt.
std::expected<bool, RenderError> write_morph_frame(MorphRecord& record, const vesk_gpu::Device& device,
                                                   const vesk_gpu::Limits& limits, std::span<const float> weights,
                                                   const std::optional<MorphTailPalettes>& palettes);

// The frame data of every morphing mesh: the frame's weights for all, the palettes only for the
// meshes in `skinned_meshes` (the mesh store's skinned map). True when any texture was replaced;
// the first error ends the frame.
std::expected<bool, RenderError> write_morph_frames(MorphRecords& records, const vesk_gpu::Device& device,
                                                    const vesk_gpu::Limits& limits,
                                                    const std::unordered_map<std::uint32_t, SkinnedMeshEntry>& skinned_meshes,
                                                    std::span<const float> weights, const MorphTailPalettes& palettes);

}  // namespace vesk_render
