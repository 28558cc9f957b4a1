#pragma once
// Colour LUTs: the 3D grading tables a frame names, uploaded as half-float textures and kept in
// line with the frame's requests. A frame that repeats the previous frame's shared entry list is
// recognised by the identity of the list, never by comparing its contents, so an unchanged LUT
// costs one map lookup and a pointer comparison.
//
// Entry order: entry i holds the colour for red index i mod n, green (i div n) mod n and blue
// i div n²; the values are display-space (sRGB-encoded) colours.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/render/error.h"

namespace vesk_render {

using LutEntry = std::array<float, 3>;  // red, green, blue
using LutEntries = std::shared_ptr<const std::vector<LutEntry>>;

struct ColorLutRequest {
  std::uint32_t id = 0;  // the frame's name for the LUT
  LutEntries entries;
  std::uint32_t size = 0;  // n of the n × n × n table
};

// The GPU copy: the 3D texture "color-lut" (n × n × n, Rgba16Float, one level, copy-destination
// and texture-binding) and its default view.
struct ColorLut {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
  std::uint32_t size = 0;
};

// What was last uploaded for one frame id.
struct FrameLut {
  LutEntries entries;  // held, so that its identity stays meaningful
  std::size_t entry_count = 0;
  std::uint32_t size = 0;
  std::uint32_t slot = 0;
};

// The tables the post path keeps. Entries are never removed by the sync; a texture is replaced
// only when a changed request has another size.
struct ColorLutTables {
  std::map<std::uint32_t, ColorLut> lut_textures;  // slot to LUT
  std::map<std::uint32_t, FrameLut> frame_luts;    // frame id to what was uploaded
  std::uint32_t next_slot = 1;
};

// A size in 2..=128 ("color LUT size must be in 2..=128, got {}"), then size³ entries with only
// finite components ("a {}^3 color LUT needs {} finite RGB entries, got {}"); both as backend
// errors of the operation "color_lut".
std::expected<void, RenderError> validate_color_lut(std::uint32_t size, std::span<const LutEntry> entries);

// Each entry as four binary16 values (red, green, blue, 1.0) rounded to nearest with ties to even:
// rows of n texels, n rows per image, n images, in entry order.
std::vector<std::byte> color_lut_texels(std::span<const LutEntry> entries);

// The texture with the entries uploaded. The entries must have passed validate_color_lut.
ColorLut create_color_lut(const GpuContext& context, std::uint32_t size, std::span<const LutEntry> entries);
// Rewrites an existing texture of `size` in place.
void upload_color_lut(const vesk_gpu::Device& device, const vesk_gpu::TextureHandle& texture, std::uint32_t size,
                      std::span<const LutEntry> entries);

// The n³ entries of the table that maps every colour to itself, red fastest (the post stack's
// default LUT has n = 2: the eight corners of the unit cube).
std::vector<LutEntry> identity_color_lut_entries(std::uint32_t size);

// Brings the tables in line with one frame's requests, in list order. The first invalid request
// ends the sync with its validation error, as does a changed request whose slot is missing
// ("color LUT {} is not registered; register it with this presenter before updating it", a
// backend error of "update_color_lut"); the requests before it stay applied and the failing one
// leaves the tables as they were.
std::expected<void, RenderError> sync_color_luts(const GpuContext& context, ColorLutTables& tables,
                                                 std::span<const ColorLutRequest> requests);

}  // namespace vesk_render
