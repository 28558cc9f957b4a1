/*
 * Does the CPU arithmetic behind world-space text: choosing a batch's mode, packing glyph records
 * into instance rows, and sizing and filling the buffers. The word positions written here are a
 * contract with the vertex attributes and the shader's uniform struct. text3d_screen_px_range
 * repeats the vertex shader's projection and must follow any change to it.
 */
#include "framework/gpu_render/text3d_pass/text3d_rows.h"

#include <algorithm>
#include <cmath>

#include "framework/gpu_render/growable_buffer.h"
#include "framework/math/colour.h"

namespace vesk_render {
namespace text3d_rows_detail {

// Pixel position of a world point, as the shader computes it.
std::array<float, 2> text3d_pixel_of(const vesk_math::Mat4& m, vesk_math::Vec3 p, float width, float height) {
  std::array<float, 4> clip{};
  for (std::size_t row = 0; row < 4; ++row) {
    // The first index of at is the column, and the point's w is 1, so column 3 is added as it is.
    clip[row] = m.at(0, row) * p.x + m.at(1, row) * p.y + m.at(2, row) * p.z + m.at(3, row);
  }
  float w = clip[3];
  // The sign is kept, so a point just behind the camera stays behind it; exactly 0 becomes +1e-9.
  if (std::fabs(w) < 1e-9f) w = w < 0.0f ? -1e-9f : 1e-9f;
  const float nx = clip[0] / w;
  const float ny = clip[1] / w;
  // Pixel y grows downwards, so ndc y of 1 lands on row 0.
  return {(nx * 0.5f + 0.5f) * width, (1.0f - (ny * 0.5f + 0.5f)) * height};
}

float text3d_distance(std::array<float, 2> a, std::array<float, 2> b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

}  // namespace text3d_rows_detail

Text3dBatchMode text3d_batch_mode(const std::optional<float>& msdf_pixel_range) {
  if (!msdf_pixel_range) return {};
  // A NaN fails this comparison too and falls through. A range of 6 gives mode 1, range 6, msdf; a
  // range of 0 gives mode 1, range 4, bitmap.
  if (*msdf_pixel_range > 0.0f) return {1.0f, *msdf_pixel_range, Text3dPipe::msdf};
  return {1.0f, text3d_default_range, Text3dPipe::bitmap};
}

Text3dRow text3d_row(const scene::SceneGlyph& glyph, const Text3dBatchMode& mode) {
  // The glyph record: uv rect 0-3, sRGB colour 4-7, centre 8-10, right 11-13, up 14-16, glyph_px 17.
  const auto& g = glyph.words;
  // The words start at zero, so the padding words 3, 7, 11 and 23 need no write.
  Text3dRow row;
  auto& w = row.words;
  for (std::size_t i = 0; i < 3; ++i) {
    w[i] = g[8 + i];
    w[4 + i] = g[11 + i];
    w[8 + i] = g[14 + i];
  }
  for (std::size_t i = 0; i < 4; ++i) w[12 + i] = g[i];
  for (std::size_t i = 0; i < 3; ++i) w[16 + i] = vesk_math::srgb_to_linear(g[4 + i]);
  w[19] = g[7];
  // Words 20 to 22 sit at byte 80 and reach the shader as params.x, y and z, so their order
  // matters.
  w[20] = g[17];
  w[21] = mode.range;
  w[22] = mode.mode;
  return row;
}

Text3dRowRange append_text3d_rows(std::span<const scene::SceneGlyph> glyphs, const Text3dBatchMode& mode,
                                  std::vector<Text3dRow>& rows) {
  // Taken before appending: with 10 rows present, a batch of 3 glyphs returns {10, 3}.
  const auto first = static_cast<std::uint32_t>(rows.size());
  for (const scene::SceneGlyph& glyph : glyphs) rows.push_back(text3d_row(glyph, mode));
  return {first, static_cast<std::uint32_t>(glyphs.size())};
}

std::uint64_t text3d_capacity_rows(std::uint64_t capacity, std::uint64_t rows) {
  if (rows <= capacity) return capacity;
  return std::max<std::uint64_t>(next_power_of_two(rows), 1);
}

std::vector<std::uint8_t> text3d_atlas_bytes(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> pixels) {
  // The 64-bit factor comes first so that the product cannot wrap at 32 bits: 40000 x 40000 texels
  // need 6.4 billion bytes.
  const std::uint64_t size = std::uint64_t{4} * std::max(width, 1u) * std::max(height, 1u);
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy_n(pixels.begin(), std::min<std::uint64_t>(pixels.size(), size), bytes.begin());
  return bytes;
}

std::array<float, 20> text3d_frame_block(const vesk_math::Mat4& view_proj, std::uint32_t width, std::uint32_t height) {
  std::array<float, 20> block{};
  std::copy(view_proj.m.begin(), view_proj.m.end(), block.begin());
  // Float 16 is byte 64, where the shader's viewport follows the matrix; the last two floats pad
  // the block to 80 bytes.
  block[16] = static_cast<float>(width);
  block[17] = static_cast<float>(height);
  return block;
}

float text3d_screen_px_range(const vesk_math::Mat4& view_proj, std::array<float, 2> viewport, vesk_math::Vec3 centre,
                             vesk_math::Vec3 right, vesk_math::Vec3 up, float glyph_px, float range) {
  namespace d = text3d_rows_detail;
  const float width = std::max(viewport[0], 1.0f);
  const float height = std::max(viewport[1], 1.0f);
  const auto pc = d::text3d_pixel_of(view_proj, centre, width, height);
  const auto pr = d::text3d_pixel_of(view_proj, {centre.x + right.x, centre.y + right.y, centre.z + right.z}, width,
                                     height);
  const auto pu = d::text3d_pixel_of(view_proj, {centre.x + up.x, centre.y + up.y, centre.z + up.z}, width, height);
  const float half = std::max(d::text3d_distance(pr, pc), d::text3d_distance(pu, pc));
  // With range 4, a longer half of 16 pixels and glyph_px 32 this is 4 * 32 / 32 = 4.
  return range * (2.0f * half) / std::max(glyph_px, 1e-6f);
}

}  // namespace vesk_render
