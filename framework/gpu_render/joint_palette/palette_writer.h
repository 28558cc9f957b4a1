#pragma once
// Matrix lists stored into a joint palette, in the form the scene pass chose for the device: a
// storage buffer of 64-byte column-major matrices that grows to the next power of two of what is
// written, or a 1024-texel-wide Rgba32Float texture (four texels a matrix, 256 matrices a row)
// that grows to the next power of two of the rows needed, capped by the device. Growing replaces
// the GPU object without its content: the caller rebuilds the group-1 sets and writes the baked
// matrices again.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint32_t palette_matrices_per_row = palette_texture_width / 4;
inline constexpr std::uint64_t palette_matrix_bytes = sizeof(vesk_math::Mat4);

// A palette and what its growth needs. `palette` is what the group-1 sets bind; in the storage
// form `buffer` owns the matrices once the first write created it.
struct PaletteStore {
  JointPalette palette;
  GrowableBuffer buffer;
  std::uint32_t rows = 1;  // texture form: the height of the palette texture
};

// `label` names the palette's GPU objects and must outlive the store (a literal).
PaletteStore palette_store(JointPalette palette, std::string_view label);

// The storage form's write of `count` matrices from `first`.
ByteRange palette_buffer_range(std::uint32_t first, std::uint32_t count);

// One queue write into the palette texture: `width` texels of `height` rows at (x, y), holding
// matrices first_matrix .. first_matrix + matrices - 1 of the list written.
struct PaletteTextureWrite {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t first_matrix = 0;  // index into the written list
  std::uint32_t matrices = 0;
  bool operator==(const PaletteTextureWrite&) const = default;
};
// A partial first row, the whole rows in one write, a partial last row; rows that receive no
// matrix are not written.
std::vector<PaletteTextureWrite> palette_texture_writes(std::uint32_t first, std::uint32_t count);

// Rows the texture needs for matrices 0 .. end - 1.
std::uint32_t palette_rows_needed(std::uint64_t end);
// The height a palette texture grows to for `needed` rows: the next power of two, at most the
// device's 2D limit (which the caller has checked is at least `needed`).
std::uint32_t palette_grown_rows(std::uint32_t needed, std::uint32_t device_limit);

// Stores `matrices` at matrix `first` on; true when the palette's buffer or texture was replaced.
// Fails, leaving the palette unchanged, with an unavailable error when the palette's capacity or
// the device's texture height is exceeded. `limits` are the device's (tests pass reduced ones).
std::expected<bool, RenderError> write_joint_palette(PaletteStore& store, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits, std::uint32_t first,
                                                     std::span<const vesk_math::Mat4> matrices);

}  // namespace vesk_render
