/*
 * Copies a span of matrices into a palette at a matrix offset and reports whether the GPU object
 * was replaced. The capacity check comes first for both forms. The storage form then leaves growth
 * to its GrowableBuffer, while the texture form grows here and splits the span into rectangular
 * writes, because a run of matrices can start and end in the middle of a row.
 */
#include "framework/gpu_render/joint_palette/palette_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <variant>

namespace vesk_render {

namespace palette_writer_detail {

namespace c = vesk_gpu::c;

constexpr std::uint32_t kTexelsPerMatrix = 4;
constexpr std::uint32_t kTexelBytes = 16;

std::span<const std::byte> palette_bytes_of(std::span<const vesk_math::Mat4> matrices, std::uint32_t first,
                                            std::uint32_t count) {
  return std::as_bytes(matrices.subspan(first, count));
}

}  // namespace palette_writer_detail

using namespace palette_writer_detail;

// The row count starts at 1, so a texture palette handed in is taken to be one row tall until the
// first growth.
PaletteStore palette_store(JointPalette palette, std::string_view label) {
  return PaletteStore{std::move(palette), GrowableBuffer(label, c::buffer_usage::Storage | c::buffer_usage::CopyDst),
                      1};
}

ByteRange palette_buffer_range(std::uint32_t first, std::uint32_t count) {
  return {std::uint64_t{first} * palette_matrix_bytes, std::uint64_t{count} * palette_matrix_bytes};
}

// With 256 matrices a row, first 250 and count 600 give three writes: 6 matrices at x 1000, y 0;
// 512 matrices as two whole rows at y 1; and 82 matrices, 328 texels wide, at x 0, y 3.
std::vector<PaletteTextureWrite> palette_texture_writes(std::uint32_t first, std::uint32_t count) {
  std::vector<PaletteTextureWrite> writes;
  std::uint32_t done = 0;
  // A row part of `matrices` starting at palette matrix first + done.
  const auto partial_row = [&](std::uint32_t matrices) {
    const std::uint32_t matrix = first + done;
    const std::uint32_t width = matrices * kTexelsPerMatrix;
    writes.push_back({(matrix % palette_matrices_per_row) * kTexelsPerMatrix, matrix / palette_matrices_per_row, width,
                      1, width * kTexelBytes, done, matrices});
    done += matrices;
  };
  const std::uint32_t into_first_row = first % palette_matrices_per_row;
  // A start on a row boundary needs no partial write here; the min keeps a short run that ends
  // inside this row from spilling over, and keeps count - done below from wrapping.
  if (count > 0 && into_first_row != 0) partial_row(std::min(count, palette_matrices_per_row - into_first_row));
  const std::uint32_t whole_rows = (count - done) / palette_matrices_per_row;
  if (whole_rows > 0) {
    const std::uint32_t matrices = whole_rows * palette_matrices_per_row;
    writes.push_back({0, (first + done) / palette_matrices_per_row, palette_texture_width, whole_rows,
                      palette_texture_width * kTexelBytes, done, matrices});
    done += matrices;
  }
  if (done < count) partial_row(count - done);
  return writes;
}

// Rounds up: 256 matrices need one row, 257 need two, and 0 need none.
std::uint32_t palette_rows_needed(std::uint64_t end) {
  return static_cast<std::uint32_t>((end + palette_matrices_per_row - 1) / palette_matrices_per_row);
}

std::uint32_t palette_grown_rows(std::uint32_t needed, std::uint32_t device_limit) {
  // Widened to 64 bits because the next power of two can exceed 32 bits. With a limit of 6, 5 rows
  // grow to 6 rather than 8.
  const std::uint64_t grown = needed <= 1 ? 1 : std::bit_ceil(std::uint64_t{needed});
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, device_limit));
}

std::expected<bool, RenderError> write_joint_palette(PaletteStore& store, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits, std::uint32_t first,
                                                     std::span<const vesk_math::Mat4> matrices) {
  const auto count = static_cast<std::uint32_t>(matrices.size());
  const std::uint64_t end = std::uint64_t{first} + count;
  if (end > store.palette.capacity) {
    return std::unexpected(RenderError{Unavailable{
        fmt::format("{} skinning matrices in one frame (baked sets and joints) exceed the {} this device's palette "
                    "holds",
                    end, store.palette.capacity)}});
  }
  if (std::holds_alternative<vesk_gpu::BufferHandle>(store.palette.storage)) {
    const ByteRange range = palette_buffer_range(first, count);
    const bool recreated = store.buffer.write(device, limits, range.offset, std::as_bytes(matrices));
    // The group-1 sets bind palette.storage, so it must follow the buffer to its new handle.
    if (recreated) store.palette.storage = store.buffer.buffer();
    return recreated;
  }
  bool recreated = false;
  const std::uint32_t needed = palette_rows_needed(end);
  if (store.rows < needed) {
    // Checked before growing because palette_grown_rows caps at the limit and would otherwise
    // return fewer rows than needed.
    if (limits.max_texture_dimension_2d < needed) {
      return std::unexpected(RenderError{Unavailable{
          fmt::format("{} skinning joints in one frame need a palette texture {} rows tall, and this device allows {}",
                      count, needed, limits.max_texture_dimension_2d)}});
    }
    const std::uint32_t rows = palette_grown_rows(needed, limits.max_texture_dimension_2d);
    auto texture = create_palette_texture(device, store.buffer.label(), rows);
    // Returning before storage and rows are assigned keeps the old texture and its height
    // together.
    if (!texture) return std::unexpected(RenderError{Unavailable{texture.error()}});
    store.palette.storage = std::move(*texture);
    store.rows = rows;
    recreated = true;
  }
  const vesk_gpu::TextureHandle& texture = std::get<PaletteTexture>(store.palette.storage).texture;
  for (const PaletteTextureWrite& write : palette_texture_writes(first, count)) {
    // x and y are places in the palette, but first_matrix counts from the start of the span, so
    // the bytes are cut from the span without adding `first`.
    device.write_texture_at(texture, 0, write.x, write.y, 0, palette_bytes_of(matrices, write.first_matrix, write.matrices),
                            write.bytes_per_row, write.height, write.width, write.height);
  }
  return recreated;
}

}  // namespace vesk_render
