#pragma once
// The frame's instance table in the bottom lines of the material table texture. Entry e lies in
// table line e / 512, texture line H - 1 - e / 512, texels 2 (e mod 512) and the next one, so
// table line 0 is the lowest line; the material rows fill the texture from the top. The table is
// written only when its bytes change, and the texture is recreated (every material row written
// again) only when the number of lines the two need together changes.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/gpu_render/material_table/material_table.h"
#include "framework/render/error.h"

namespace vesk_render {

// Texels in one table line; the shaders' VESK_INSTANCE_TABLE_WIDTH.
inline constexpr std::uint32_t kInstanceTableWidth = 1024;
static_assert(kInstanceTableWidth / 2 == kInstanceEntriesPerLine);

// What the scene pass keeps of the table between frames: the entries as last uploaded and the
// lines they occupy.
struct InstanceTableUpload {
  std::vector<InstanceTableEntry> uploaded;
  std::uint32_t instance_rows = 1;
};

// max(1, ceil(entries / 512)): a frame without instances still keeps one line.
std::uint32_t instance_table_rows(std::size_t entries);

// The `rows` lines as words, the lowest line last: entry e at words
// (rows - 1 - e / 512) x 4096 + (e mod 512) x 8, everything else zero.
std::vector<std::uint32_t> instance_table_words(std::span<const InstanceTableEntry> entries, std::uint32_t rows);

// Writes the uploaded entries into the bottom `instance_rows` lines of `table` with one texture
// write; the bytes written (R x 16384). A texture narrower than a table line takes the part of each
// line it has room for.
std::uint64_t upload_instance_table(const InstanceTableUpload& state, const vesk_gpu::Device& device,
                                    const MaterialTableTexture& table);

// After batching: nothing when `entries` equal the uploaded copy; otherwise the lines needed by
// the material rows and the table together, the "scene_table" error when they exceed the texture's
// width (nothing uploaded, the texture kept), else the entries uploaded, into a recreated texture
// (every material row rewritten, the table's bind groups rebuilt through its hook) when the
// needed lines differ from the texture's height. The bytes written.
std::expected<std::uint64_t, RenderError> refresh_instance_table(InstanceTableUpload& state,
                                                                 std::span<const InstanceTableEntry> entries,
                                                                 MaterialTable& materials,
                                                                 const vesk_gpu::Device& device);

// The material table's hook that re-uploads the instance lines after an upsert recreated the
// texture. `state` and `materials` are the scene pass's and outlive the hook.
std::function<void()> instance_table_upload_hook(const InstanceTableUpload& state, const MaterialTable& materials,
                                                 vesk_gpu::Device device);

}  // namespace vesk_render
