#pragma once
// The material table: every material the scene draws is one 57-texel row of a single Rgba32Uint
// texture ("material-table"), rows side by side, cols = floor(D / 57) to a line, D the width base
// (the device's largest 2D side). Below the material lines the instance table keeps R lines of
// its own. Row 0 is the default material and exists from creation.
//
// Rows are handed out by upsert and given back by release. A released row waits in the pending
// list until the table's frame counter has passed the last frame a draw used it (the draw
// gathering marks its slot record held with that frame), then becomes free and is reused last in,
// first out. The capacity grows in 25 % steps; growing recreates the texture and uploads every row.
//
// Until the scene pass owns it, the table is a record of its own that callers build with
// MaterialTable::construct; the scene pass takes it in unchanged. Two steps of an upsert belong to
// the scene pass: the instance table's lines and the bind groups that sample the table. They are
// the hooks below, called after a recreation, in that order around the row uploads.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/material_table/material_row.h"
#include "framework/render/error.h"

namespace vesk_render {

struct MaterialTableTexture {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MaterialSlotRecord {
  std::uint32_t held = 0;
  std::uint64_t last_use_frame = 0;
  std::uint32_t generation = 0;
  bool in_use = false;
};

// The scene pass's maps the table keeps: material id -> row, and the ids sent to row 0 because
// the table was full.
struct MaterialRowMaps {
  std::unordered_map<AssetLease, std::uint32_t, AssetLeaseHash> rows;
  std::unordered_set<AssetLease, AssetLeaseHash> fallback;
};

struct MaterialTableHooks {
  std::function<void()> upload_instance_table{};
  std::function<void()> rebuild_table_bind_groups{};
};

struct MaterialUpsert {
  std::uint32_t row = 0;
  bool recreated = false;
};

struct MaterialTable {
  std::vector<MaterialRow> rows;
  std::vector<std::uint32_t> words;         // the pipeline feature word of each row
  std::vector<MaterialSlotRecord> records;  // one per row ever handed out: the high-water count
  std::vector<std::uint32_t> free_rows;
  std::vector<std::uint32_t> pending_rows;
  std::uint64_t current_frame = 0;
  std::uint32_t live_rows = 0;
  std::uint32_t soft_capacity = 0;
  std::uint32_t texture_capacity = 0;
  std::uint32_t width_base = 0;
  std::uint32_t instance_lines = 1;
  MaterialTableTexture table;
  LinearHandleSet linear_handles;
  MaterialTableHooks hooks;

  // The texture for `capacity` rows: width floor(D / 57) x 57, height ceil(capacity / cols) + R,
  // one mip, one sample, Rgba32Uint, copy-destination and texture-binding. D below 57 stops the
  // program.
  static MaterialTableTexture create(const vesk_gpu::Device& device, std::uint32_t capacity, std::uint32_t width_base,
                                     std::uint32_t instance_lines);
  // The name the scene pass's recreations use; the same texture.
  static MaterialTableTexture create_texture(const vesk_gpu::Device& device, std::uint32_t capacity,
                                             std::uint32_t width_base, std::uint32_t instance_lines) {
    return create(device, capacity, width_base, instance_lines);
  }

  // A table of min(64, maximum) rows holding the default material in row 0, uploaded.
  static MaterialTable construct(const vesk_gpu::Device& device, std::uint32_t width_base, std::uint32_t instance_lines,
                                 MaterialTableHooks hooks = {});

  std::uint32_t per_line() const { return width_base / kMaterialTexels; }
  // cols x (D - R): the rows a texture of side D can hold beside the instance lines.
  std::uint32_t maximum_capacity() const;
  std::uint32_t high_water() const { return static_cast<std::uint32_t>(records.size()); }

  // One queue write of row `index`'s 912 bytes at ((index mod cols) x 57, index / cols), cols
  // from the current texture's width. An index past the CPU rows stops the program.
  void write_row(const vesk_gpu::Device& device, std::uint32_t index) const;

  // Places `material` (validated) under `id`: its old row, or a new one. At the maximum the id
  // goes to row 0 and the result is the table-full error; a mapped id whose row was never written
  // is refused.
  std::expected<MaterialUpsert, RenderError> upsert(MaterialRowMaps& maps, const TextureHandleMap& textures,
                                                    const vesk_gpu::Device& device, AssetLease id,
                                                    const material::Material& material);

  // Gives the row of a dropped material back; never fails, writes nothing.
  void release(MaterialRowMaps& maps, AssetLease id);

  // Adds or removes a handle from the linear set and rewrites the rows whose flags change.
  void set_handle_linear(const vesk_gpu::Device& device, std::uint32_t handle, bool linear);

 private:
  // A row for a new material, or none when the table is full; `grow` is set when the texture must
  // be recreated for the grown capacity.
  std::optional<std::uint32_t> allocate_row(bool& grow);
};

// Where instance entry `entry` sits in a table texture `height` lines high: line
// height - 1 - entry / 512, first of its two texels 2 (entry mod 512).
struct InstanceEntryTexel {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
inline constexpr std::uint32_t kInstanceEntriesPerLine = 512;
InstanceEntryTexel instance_entry_texel(std::uint32_t height, std::uint32_t entry);

// Points every slot that names `old_handle` at `new_handle`, rewriting the rows it changes. The
// old handle's storage is given back through `release_texture_handle` unless both name the same
// block layer (another first mip of it) or they are equal.
void retarget_texture_handle(MaterialTable& table, const vesk_gpu::Device& device, std::uint32_t old_handle,
                             std::uint32_t new_handle,
                             const std::function<void(std::uint32_t)>& release_texture_handle);

}  // namespace vesk_render
