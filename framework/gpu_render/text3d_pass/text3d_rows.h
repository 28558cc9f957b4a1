#pragma once
// World-space text on the CPU: each glyph of a text batch becomes a 96-byte instance row (centre,
// right and up half-extents, atlas rectangle, linear colour, and the glyph size, pixel range and
// mode the shader reads), each batch chooses its pipeline from its MSDF range, and the instance
// buffer's row capacity grows in powers of two. Also the CPU twin of the shader's screen pixel
// range, so the guard against glyphs behind the camera is checked without a device. Nothing here
// touches the GPU.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/math/vector.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// 96 bytes in six vec4 slots: centre, right, up (each with a zero fourth word), atlas rectangle,
// linear colour (straight alpha), then (glyph_px, pixel range, mode, 0).
struct Text3dRow {
  std::array<float, 24> words{};
  friend bool operator==(const Text3dRow&, const Text3dRow&) = default;
};
static_assert(sizeof(Text3dRow) == 96);

inline constexpr std::uint64_t text3d_row_size = sizeof(Text3dRow);
inline constexpr std::uint32_t text3d_initial_rows = 64;
inline constexpr std::uint64_t text3d_frame_size = 80;
// The range the bitmap path and an MSDF batch without a usable range are drawn with.
inline constexpr float text3d_default_range = 4.0f;

enum class Text3dPipe : std::uint8_t { bitmap = 0, msdf = 1 };

// How one batch is drawn: the shader mode (0 bitmap, 1 MSDF), its pixel range and the pipeline.
// An MSDF batch whose range is 0, negative or not a number keeps the MSDF shader path with the
// default range but goes through the bitmap pipeline, which writes depth.
struct Text3dBatchMode {
  float mode = 0.0f;
  float range = text3d_default_range;
  Text3dPipe pipe = Text3dPipe::bitmap;
  friend bool operator==(const Text3dBatchMode&, const Text3dBatchMode&) = default;
};
Text3dBatchMode text3d_batch_mode(const std::optional<float>& msdf_pixel_range);

// The glyph's row: its 72-byte record re-laid into the slots, the colour decoded from sRGB
// (alpha unchanged).
Text3dRow text3d_row(const scene::SceneGlyph& glyph, const Text3dBatchMode& mode);

// Appends the batch's rows; returns the first row and the count.
struct Text3dRowRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const Text3dRowRange&, const Text3dRowRange&) = default;
};
Text3dRowRange append_text3d_rows(std::span<const scene::SceneGlyph> glyphs, const Text3dBatchMode& mode,
                                  std::vector<Text3dRow>& rows);

// The instance buffer's capacity in rows after a frame of `rows`: unchanged while they fit,
// otherwise the next power of two of the count (at least 1).
std::uint64_t text3d_capacity_rows(std::uint64_t capacity, std::uint64_t rows);

// An atlas upload's pixels as the texture takes them: 4 x width x height bytes (a side of 0 counts
// as 1), a short upload padded with transparent black, a long one cut.
std::vector<std::uint8_t> text3d_atlas_bytes(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> pixels);

// The "text3d-frame" block: view-projection, the render size, then zeros.
std::array<float, 20> text3d_frame_block(const vesk_math::Mat4& view_proj, std::uint32_t width, std::uint32_t height);

// The shader's per-glyph screen pixel range: the centre and the tips of both half-extents
// projected to pixels of a viewport of at least 1 x 1, with a clip w closer to 0 than 1e-9 held
// at +-1e-9 (so a glyph at or behind the camera stays finite); range x (2 x the longer half) /
// max(glyph_px, 1e-6).
float text3d_screen_px_range(const vesk_math::Mat4& view_proj, std::array<float, 2> viewport, vesk_math::Vec3 centre,
                             vesk_math::Vec3 right, vesk_math::Vec3 up, float glyph_px, float range);

}  // namespace vesk_render
