/*
 * Writes each frame's weights and matrix palettes into the texture rows behind a mesh's morph
 * deltas. The entry for all meshes decides per mesh whether palettes go along, then the one for a
 * single mesh builds the tail, sizes the texture, uploads and finally writes the block of offsets.
 * The tail order and the offsets in the block describe the same layout, so a change to one needs
 * the same change to the other.
 */
#include "framework/gpu_render/morph_gpu/morph_frame_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace vesk_render {

namespace morph_frame_data_detail {

namespace c = vesk_gpu::c;

// Four texels a matrix, one per column, which is the factor 4 in both the reserve below and the
// offset of the previous palette.
void append_matrix_columns(std::vector<MorphTexel>& tail, std::span<const vesk_math::Mat4> matrices) {
  for (const vesk_math::Mat4& matrix : matrices) {
    for (std::size_t column = 0; column < 4; ++column) {
      tail.push_back({matrix.at(column, 0), matrix.at(column, 1), matrix.at(column, 2), matrix.at(column, 3)});
    }
  }
}

}  // namespace morph_frame_data_detail

using namespace morph_frame_data_detail;

std::vector<MorphTexel> morph_frame_tail(std::span<const float> weights,
                                         const std::optional<MorphTailPalettes>& palettes) {
  std::vector<MorphTexel> tail;
  tail.reserve(weights.size() +
               (palettes ? 4 * (palettes->baked.size() + palettes->joints.size() + palettes->previous.size()) : 0));
  for (const float weight : weights) tail.push_back({weight, 0.0f, 0.0f, 0.0f});
  if (palettes) {
    append_matrix_columns(tail, palettes->baked);
    append_matrix_columns(tail, palettes->joints);
    append_matrix_columns(tail, palettes->previous);
  }
  return tail;
}

MorphMeshBlock morph_mesh_block(std::uint32_t base_vertex, std::uint32_t delta_rows, std::uint32_t weight_count,
                                std::uint32_t palette_matrices) {
  // Deltas fill whole rows, so the weights start at a row boundary. With 3 delta rows of 2048
  // texels, 5 weights and 10 matrices the block holds 6144, 6149 and 6189 after the base vertex.
  const std::uint32_t weights_at = delta_rows * data_texture_width;
  const std::uint32_t palette_at = weights_at + weight_count;
  return {base_vertex, weights_at, palette_at, palette_at + 4 * palette_matrices};
}

std::expected<std::uint32_t, RenderError> morph_rows_needed(std::uint32_t delta_rows, std::uint64_t tail_texels,
                                                            std::uint32_t max_rows) {
  // Rounds the tail up to whole rows: 3 delta rows and 2049 tail texels need 3 + 2 = 5, and an
  // empty tail adds none. The sum stays in 64 bits until it has passed the limit, so the narrowing
  // at the end loses nothing.
  const std::uint64_t rows = delta_rows + (tail_texels + data_texture_width - 1) / data_texture_width;
  if (rows > max_rows) {
    return std::unexpected(RenderError{Backend{
        "write_frame", fmt::format("morph deltas and frame deformation data need {} texture rows; this device allows "
                                   "{}: use fewer targets or split the mesh",
                                   rows, max_rows)}});
  }
  return static_cast<std::uint32_t>(rows);
}

std::expected<bool, RenderError> write_morph_frame(MorphRecord& record, const vesk_gpu::Device& device,
                                                   const vesk_gpu::Limits& limits, std::span<const float> weights,
                                                   const std::optional<MorphTailPalettes>& palettes) {
  // Rebuilt from scratch each frame, which also drops the padding the previous frame added; the
  // row count below relies on the unpadded size.
  record.frame_tail = morph_frame_tail(weights, palettes);
  const std::uint32_t delta_rows = record.packed.rows;
  auto needed = morph_rows_needed(delta_rows, record.frame_tail.size(), limits.max_texture_dimension_2d);
  if (!needed) return std::unexpected(needed.error());
  const auto row_bytes = static_cast<std::uint32_t>(morph_row_bytes);
  bool recreated = false;
  // The texture only grows, and 5 needed rows become 8. Capping at the device limit cannot go
  // below the need, since the row check above has already refused anything taller.
  if (record.texture_rows < *needed) {
    const auto rows = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::bit_ceil(std::uint64_t{*needed}), limits.max_texture_dimension_2d));
    record.deformation = create_data_texture(device, "morph-deformation", c::WGPUTextureFormat::RGBA32Float, rows);
    record.texture_rows = rows;
    // The new texture has none of the old contents, so the deltas come again from the record's CPU
    // copy. In frames without growth they stay in place and only the tail is sent.
    device.write_texture_at(record.deformation.texture, 0, 0, 0, 0, std::as_bytes(std::span(record.packed.texels)),
                            row_bytes, delta_rows, data_texture_width, delta_rows);
    recreated = true;
  }
  // Without weights and palettes there are no tail rows to write. Otherwise the tail is padded
  // with zero texels to full rows, because the upload covers the whole texture width.
  if (!record.frame_tail.empty()) {
    const std::uint32_t tail_rows = *needed - delta_rows;
    record.frame_tail.resize(std::size_t{tail_rows} * data_texture_width, MorphTexel{});
    device.write_texture_at(record.deformation.texture, 0, 0, delta_rows, 0,
                            std::as_bytes(std::span(record.frame_tail)), row_bytes, tail_rows, data_texture_width,
                            tail_rows);
  }
  // The previous palette lies behind the baked and joint matrices, so only these two count towards
  // its offset. Without palettes the count is 0 and both palette offsets coincide.
  std::uint32_t palette_matrices = 0;
  if (palettes) palette_matrices = static_cast<std::uint32_t>(palettes->baked.size() + palettes->joints.size());
  const MorphMeshBlock block =
      morph_mesh_block(record.base_vertex, delta_rows, static_cast<std::uint32_t>(weights.size()), palette_matrices);
  device.write_buffer(record.mesh_block, 0, std::as_bytes(std::span(block)));
  return recreated;
}

std::expected<bool, RenderError> write_morph_frames(MorphRecords& records, const vesk_gpu::Device& device,
                                                    const vesk_gpu::Limits& limits,
                                                    const std::unordered_map<std::uint32_t, SkinnedMeshEntry>& skinned_meshes,
                                                    std::span<const float> weights, const MorphTailPalettes& palettes) {
  bool recreated = false;
  for (auto& [mesh_index, record] : records) {
    // Stays empty for a mesh outside the skinned map, whose tail then holds the weights alone.
    std::optional<MorphTailPalettes> own;
    if (skinned_meshes.contains(mesh_index)) own = palettes;
    auto written = write_morph_frame(record, device, limits, weights, own);
    if (!written) return std::unexpected(written.error());
    recreated = recreated || *written;
  }
  return recreated;
}

}  // namespace vesk_render
