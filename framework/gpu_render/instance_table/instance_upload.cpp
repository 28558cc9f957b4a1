/*
 * Lays the frame's entries out as texture lines and keeps them in the bottom of the texture that
 * also holds the material rows. A refresh compares entries with the last upload, works out the
 * lines both parts need, and either overwrites the instance lines in place or recreates the
 * texture and refills both parts. The upload reads the stored state rather than the caller's
 * entries, so the state must be updated first.
 */
#include "framework/gpu_render/instance_table/instance_upload.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_render {

namespace {

constexpr std::uint32_t kInstanceLineWords = kInstanceTableWidth * 4;

}  // namespace

std::uint32_t instance_table_rows(std::size_t entries) {
  // Rounds up: 512 entries take one line, 513 take two.
  const std::size_t lines = (entries + kInstanceEntriesPerLine - 1) / kInstanceEntriesPerLine;
  return static_cast<std::uint32_t>(std::max<std::size_t>(1, lines));
}

std::vector<std::uint32_t> instance_table_words(std::span<const InstanceTableEntry> entries, std::uint32_t rows) {
  std::vector<std::uint32_t> words(std::size_t{rows} * kInstanceLineWords, 0);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::size_t line = e / kInstanceEntriesPerLine;
    if (line >= rows) vesk::fatal("instance table entry beyond the table's lines");
    const std::size_t at = (rows - 1 - line) * kInstanceLineWords + (e % kInstanceEntriesPerLine) * 8;
    std::memcpy(words.data() + at, entries[e].words.data(), sizeof(InstanceTableEntry));
  }
  return words;
}

std::uint64_t upload_instance_table(const InstanceTableUpload& state, const vesk_gpu::Device& device,
                                    const MaterialTableTexture& table) {
  const std::uint32_t rows = state.instance_rows;
  const std::vector<std::uint32_t> words = instance_table_words(state.uploaded, rows);
  // Without this check the unsigned start line, height minus rows, would wrap around.
  if (rows > table.height) vesk::fatal("the material table has fewer lines than the instance table");
  // The extent may not pass the texture's edge; a full-width device texture takes whole lines.
  const std::uint32_t width = std::min(kInstanceTableWidth, table.width);
  // The row pitch stays a full table line even when the written width is narrower, so each texture
  // line still starts at the right word.
  device.write_texture_at(table.texture, 0, 0, table.height - rows, 0, std::as_bytes(std::span(words)),
                          kInstanceLineWords * 4, rows, width, rows);
  return words.size() * 4;
}

std::expected<std::uint64_t, RenderError> refresh_instance_table(InstanceTableUpload& state,
                                                                 std::span<const InstanceTableEntry> entries,
                                                                 MaterialTable& materials,
                                                                 const vesk_gpu::Device& device) {
  if (std::ranges::equal(entries, state.uploaded)) return 0;
  const std::uint32_t width = materials.table.width;
  if (width < kMaterialTexels) vesk::fatal("the material table needs a width of at least 57 texels");
  const std::uint32_t rows = instance_table_rows(entries.size());
  const std::uint32_t per_line = width / kMaterialTexels;
  const std::uint32_t material_count = materials.texture_capacity;
  // Counted from the capacity, not the rows in use. At width 2048 a line holds 35 materials, so a
  // capacity of 100 takes 3 lines, and 600 entries bring the total to 5.
  const std::uint64_t material_lines = (std::uint64_t{material_count} + per_line - 1) / per_line;
  const std::uint64_t needed = material_lines + rows;
  if (needed > width) {
    return std::unexpected(Backend{"scene_table", fmt::format("{} material and instance-table rows exceed device "
                                                              "capacity; release unused materials or reduce frame "
                                                              "entries",
                                                              needed)});
  }
  // Recorded only after the capacity check, so a refused frame leaves the old copy in place and
  // the same entries are tried again next time.
  state.uploaded.assign(entries.begin(), entries.end());
  state.instance_rows = rows;
  if (materials.table.height == needed) return upload_instance_table(state, device, materials.table);
  materials.instance_lines = rows;
  materials.table =
      MaterialTable::create_texture(device, material_count, materials.width_base, materials.instance_lines);
  std::uint64_t bytes = 0;
  // The new texture holds none of the old contents, so the material rows are written again before
  // the instance lines.
  for (std::uint32_t i = 0; i < materials.rows.size(); ++i) {
    materials.write_row(device, i);
    bytes += kMaterialRowBytes;
  }
  bytes += upload_instance_table(state, device, materials.table);
  // Runs last, once the new texture is filled, because existing bind groups still refer to the
  // replaced one.
  if (materials.hooks.rebuild_table_bind_groups) materials.hooks.rebuild_table_bind_groups();
  return bytes;
}

std::function<void()> instance_table_upload_hook(const InstanceTableUpload& state, const MaterialTable& materials,
                                                 vesk_gpu::Device device) {
  // The table is looked up through the reference at each call, so the hook writes to the current
  // texture; the device handle is held by value.
  return [&state, &materials, device = std::move(device)] { upload_instance_table(state, device, materials.table); };
}

}  // namespace vesk_render
