/*
 * Turns lists of RGB entries into half-float 3D textures and keeps a table of them in step with a
 * frame's requests. sync_color_luts drives the rest: it skips a request whose list is already
 * uploaded, validates the others, then creates or rewrites a texture. Packing and upload make no
 * checks of their own, so validation has to come before create_color_lut or upload_color_lut.
 */
#include "framework/gpu_render/color_lut.h"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "framework/math/binary16.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;

constexpr std::uint32_t texel_bytes = 8;

RenderError lut_error(std::string_view operation, std::string message) {
  return Backend{operation, std::move(message)};
}

// A null list becomes an empty span, which validation then turns down, because the smallest size,
// 2, already needs 8 entries.
std::span<const LutEntry> entries_of(const LutEntries& entries) {
  if (!entries) return {};
  return *entries;
}

}  // namespace

std::expected<void, RenderError> validate_color_lut(std::uint32_t size, std::span<const LutEntry> entries) {
  if (size < 2 || size > 128) {
    return std::unexpected(lut_error("color_lut", fmt::format("color LUT size must be in 2..=128, got {}", size)));
  }
  const std::uint64_t needed = std::uint64_t{size} * size * size;
  // Count and finiteness share one flag and one message, so a size 2 list of the right length with
  // a NaN in it is reported as needing 8 and getting 8.
  bool finite = entries.size() == needed;
  for (const LutEntry& entry : entries) {
    for (float component : entry) finite = finite && std::isfinite(component);
  }
  if (!finite) {
    return std::unexpected(lut_error(
        "color_lut", fmt::format("a {}^3 color LUT needs {} finite RGB entries, got {}", size, needed, entries.size())));
  }
  return {};
}

std::vector<std::byte> color_lut_texels(std::span<const LutEntry> entries) {
  std::vector<std::byte> bytes(entries.size() * texel_bytes);
  const std::uint16_t one = vesk_math::f32_to_binary16(1.0f);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint16_t texel[4] = {vesk_math::f32_to_binary16(entries[i][0]),
                                    vesk_math::f32_to_binary16(entries[i][1]),
                                    vesk_math::f32_to_binary16(entries[i][2]), one};
    std::memcpy(bytes.data() + i * texel_bytes, texel, texel_bytes);
  }
  return bytes;
}

void upload_color_lut(const vesk_gpu::Device& device, const vesk_gpu::TextureHandle& texture, std::uint32_t size,
                      std::span<const LutEntry> entries) {
  device.write_texture(texture, color_lut_texels(entries), size * texel_bytes, size, size, size);
}

ColorLut create_color_lut(const GpuContext& context, std::uint32_t size, std::span<const LutEntry> entries) {
  ColorLut lut;
  lut.texture = context.device.create_texture({.label = "color-lut",
                                               .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                               .width = size,
                                               .height = size,
                                               .format = c::WGPUTextureFormat::RGBA16Float,
                                               .depth_or_array_layers = size,
                                               .dimension = c::WGPUTextureDimension::D3});
  lut.view = vesk_gpu::create_view(lut.texture);
  lut.size = size;
  upload_color_lut(context.device, lut.texture, size, entries);
  return lut;
}

std::vector<LutEntry> identity_color_lut_entries(std::uint32_t size) {
  std::vector<LutEntry> entries;
  // Guards the division below: size 1 would make top 0, and size 0 would wrap size - 1 round to
  // the largest 32-bit value.
  if (size < 2) return entries;
  // For size 3 top is 2, so each channel steps through 0, 0.5 and 1, and the last step is exactly
  // 1.
  const float top = static_cast<float>(size - 1);
  entries.reserve(std::size_t{size} * size * size);
  for (std::uint32_t b = 0; b < size; ++b) {
    for (std::uint32_t g = 0; g < size; ++g) {
      for (std::uint32_t r = 0; r < size; ++r) {
        entries.push_back({static_cast<float>(r) / top, static_cast<float>(g) / top, static_cast<float>(b) / top});
      }
    }
  }
  return entries;
}

std::expected<void, RenderError> sync_color_luts(const GpuContext& context, ColorLutTables& tables,
                                                 std::span<const ColorLutRequest> requests) {
  for (const ColorLutRequest& request : requests) {
    const auto known = tables.frame_luts.find(request.id);
    if (known != tables.frame_luts.end() && known->second.entries == request.entries) continue;
    const std::span<const LutEntry> entries = entries_of(request.entries);
    // Runs before any change to the tables and before a slot number is taken, so a failing request
    // uses none up.
    if (auto valid = validate_color_lut(request.size, entries); !valid) return valid;
    if (known != tables.frame_luts.end()) {
      FrameLut& frame = known->second;
      const auto stored = tables.lut_textures.find(frame.slot);
      if (stored == tables.lut_textures.end()) {
        return std::unexpected(lut_error(
            "update_color_lut",
            fmt::format("color LUT {} is not registered; register it with this presenter before updating it",
                        frame.slot)));
      }
      if (stored->second.size == request.size) {
        upload_color_lut(context.device, stored->second.texture, request.size, entries);
      } else {
        // The slot number stays the same, so frame.slot still finds the LUT, but the texture and
        // view are new; a bind group made with the old view has to be made again.
        stored->second = create_color_lut(context, request.size, entries);
      }
      // Holding the list keeps its memory from being reused, so a later list can't turn up at the
      // same address and pass for this one.
      frame.entries = request.entries;
      frame.entry_count = entries.size();
      frame.size = request.size;
      continue;
    }
    // Slots are numbered in order of first appearance, not by frame id: with next_slot at 1, ids 7
    // and 3 get slots 1 and 2.
    const std::uint32_t slot = tables.next_slot++;
    tables.lut_textures.insert_or_assign(slot, create_color_lut(context, request.size, entries));
    tables.frame_luts.insert_or_assign(request.id, FrameLut{request.entries, entries.size(), request.size, slot});
  }
  return {};
}

}  // namespace vesk_render
