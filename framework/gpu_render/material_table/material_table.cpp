/*
 * Keeps the CPU copy of the material rows and the texture that mirrors it in step. upsert finds or
 * allocates a row, builds it, derives its feature word and uploads it; release only queues the
 * row, and a later allocation reclaims it. The vectors rows, words and records share one index, so
 * a new record from allocate_row must be followed by the matching row and word. Changes to texture
 * handles walk all rows, including released ones, and upload those that changed.
 */
#include "framework/gpu_render/material_table/material_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "framework/base/fatal.h"
#include "framework/gpu_render/material_table/colour.h"
#include "framework/render/material/feature_bits.h"

namespace vesk_render {

namespace {

// Same block layer: both handles in the block range, the same layer with another first mip.
bool same_block_layer(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t first = 1040;
  constexpr std::uint32_t last = 3855;
  if (a < first || a > last || b < first || b > last) return false;
  // The low 8 bits of the offset are the layer, so handles that differ by a multiple of 256 share
  // one: 1045 and 1301 both give 5.
  return ((a - first) & 0xFFu) == ((b - first) & 0xFFu);
}

std::uint32_t grown_capacity(std::uint32_t soft, std::uint32_t high_water, std::uint32_t maximum) {
  // Adds a quarter, rounded up, in 64 bits so that the product cannot overflow: 64 becomes 80,
  // then 100. The result also covers at least one row past the high-water count, unless the
  // maximum is lower.
  const std::uint64_t quarter_up =
      std::min<std::uint64_t>((std::uint64_t{soft} * 5 + 3) / 4, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(maximum, std::max<std::uint64_t>(std::uint64_t{high_water} + 1, quarter_up)));
}

}  // namespace

MaterialTableTexture MaterialTable::create(const vesk_gpu::Device& device, std::uint32_t capacity,
                                           std::uint32_t width_base, std::uint32_t instance_lines) {
  if (width_base < kMaterialTexels) vesk::fatal("the material table needs a width base of at least 57 texels");
  const std::uint32_t cols = width_base / kMaterialTexels;
  MaterialTableTexture made;
  made.width = cols * kMaterialTexels;
  // The material lines are rounded up before the instance lines are added. A width base of 2048
  // gives 35 rows to a line, so 64 rows take 2 lines.
  made.height = capacity / cols + (capacity % cols != 0 ? 1 : 0) + instance_lines;
  made.texture = device.create_texture({
      .label = "material-table",
      // Copy-source too, so that the rows can be read back when a frame is inspected.
      .usage = vesk_gpu::c::texture_usage::CopySrc | vesk_gpu::c::texture_usage::CopyDst |
               vesk_gpu::c::texture_usage::TextureBinding,
      .width = made.width,
      .height = made.height,
      .format = vesk_gpu::c::WGPUTextureFormat::RGBA32Uint,
  });
  made.view = vesk_gpu::create_view(made.texture);
  return made;
}

MaterialTable MaterialTable::construct(const vesk_gpu::Device& device, std::uint32_t width_base,
                                       std::uint32_t instance_lines, MaterialTableHooks hooks) {
  MaterialTable made;
  made.width_base = width_base;
  made.instance_lines = instance_lines;
  made.hooks = std::move(hooks);
  made.soft_capacity = std::min<std::uint32_t>(64, made.maximum_capacity());
  made.texture_capacity = made.soft_capacity;
  made.table = create_texture(device, made.texture_capacity, width_base, instance_lines);
  const material::Material fallback;
  MaterialRow row = build_material_row(fallback, {});
  // Row 0 gets its word, row and record together, before write_row, which stops the program on an
  // index without a row. It is marked in use and release refuses it, so it is never handed out
  // again.
  made.words.push_back(linear_colour_word(material::material_feature_bits(fallback), row));
  made.rows.push_back(row);
  made.records.push_back({.held = 0, .last_use_frame = 0, .generation = 0, .in_use = true});
  made.live_rows = 1;
  made.write_row(device, 0);
  return made;
}

std::uint32_t MaterialTable::maximum_capacity() const {
  if (width_base < kMaterialTexels) vesk::fatal("the material table needs a width base of at least 57 texels");
  // A width base that does not exceed the instance lines leaves no room and gives 0 instead of
  // wrapping around.
  const std::uint64_t lines = width_base > instance_lines ? width_base - instance_lines : 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{per_line()} * lines, std::numeric_limits<std::uint32_t>::max()));
}

void MaterialTable::write_row(const vesk_gpu::Device& device, std::uint32_t index) const {
  if (index >= rows.size()) vesk::fatal("a material row past the table's rows was written");
  // Takes the columns from the texture that is written to. With 35 columns row 40 lands at x 285,
  // y 1.
  const std::uint32_t cols = table.width / kMaterialTexels;
  device.write_texture_region(table.texture, (index % cols) * kMaterialTexels, index / cols, kMaterialTexels, 1, 16,
                              rows[index].bytes());
}

std::optional<std::uint32_t> MaterialTable::allocate_row(bool& grow) {
  const auto take_free = [this] {
    const std::uint32_t row = free_rows.back();
    free_rows.pop_back();
    if (row >= records.size()) vesk::fatal("a free material row has no slot record");
    MaterialSlotRecord& record = records[row];
    record.in_use = true;
    // The generation rises each time a row is reused, which tells the new holder's record from the
    // previous one.
    record.generation += 1;
    live_rows += 1;
    return row;
  };
  if (!free_rows.empty()) return take_free();
  std::vector<std::uint32_t> still_pending;
  for (std::uint32_t row : pending_rows) {
    if (row >= records.size()) vesk::fatal("a pending material row has no slot record");
    const MaterialSlotRecord& record = records[row];
    // A held row waits while its last use is not behind the current frame: last used in frame 7,
    // it stays pending in frame 7 and is freed in frame 8. A row that is not held is freed at
    // once.
    if (record.held != 0 && record.last_use_frame >= current_frame) {
      still_pending.push_back(row);
    } else {
      free_rows.push_back(row);
    }
  }
  pending_rows = std::move(still_pending);
  if (!free_rows.empty()) return take_free();
  // Only when no released row can be reused does the table take a new index, which keeps growth,
  // and the full upload it brings, rare.
  const std::uint32_t row = high_water();
  if (row >= maximum_capacity()) return std::nullopt;
  // Only the capacity figure is raised here; upsert must recreate the texture before the row is
  // written. With a capacity of 64, index 64 is the first to trigger this.
  if (row >= soft_capacity) {
    soft_capacity = grown_capacity(soft_capacity, high_water(), maximum_capacity());
    grow = true;
  }
  records.push_back({.held = 0, .last_use_frame = 0, .generation = 0, .in_use = true});
  live_rows += 1;
  return row;
}

std::expected<MaterialUpsert, RenderError> MaterialTable::upsert(MaterialRowMaps& maps,
                                                                 const TextureHandleMap& textures,
                                                                 const vesk_gpu::Device& device, AssetLease id,
                                                                 const material::Material& material) {
  const std::uint32_t maximum = maximum_capacity();
  bool grow = false;
  std::uint32_t row = 0;
  const auto mapped = maps.rows.find(id);
  // An id in the fallback set is mapped to row 0 without owning it, so it asks for a row of its
  // own again instead of overwriting the default material.
  if (mapped != maps.rows.end() && !maps.fallback.contains(id)) {
    row = mapped->second;
    if (row >= rows.size()) {
      return std::unexpected(
          Backend{"upsert", fmt::format("material {} is not registered; register it before replacing it", row)});
    }
  } else {
    const std::optional<std::uint32_t> allocated = allocate_row(grow);
    if (!allocated) {
      // The id still gets a mapping, so its draws find the default material, and the fallback
      // entry makes release leave row 0 alone.
      maps.rows.insert_or_assign(id, 0);
      maps.fallback.insert(id);
      return std::unexpected(TableFull{RenderTable::Material, maximum});
    }
    row = *allocated;
  }
  if (grow) {
    texture_capacity = soft_capacity;
    table = create_texture(device, texture_capacity, width_base, instance_lines);
  }
  MaterialRow built = build_material_row(material, textures);
  // The flags must be complete before the feature word is derived, since the word is computed from
  // the row.
  refresh_slot_linear_bits(built, linear_handles);
  const std::uint32_t word = linear_colour_word(material::material_feature_bits(material), built);
  // A newly allocated index equals the row count and is appended; a reused or replaced row is
  // overwritten in place.
  if (row == rows.size()) {
    rows.push_back(built);
    words.push_back(word);
  } else {
    rows[row] = built;
    words[row] = word;
  }
  if (grow) {
    if (hooks.upload_instance_table) hooks.upload_instance_table();
    // The new texture holds none of the old contents, so every row is sent again, not just the one
    // that changed.
    for (std::uint32_t i = 0; i < rows.size(); ++i) write_row(device, i);
  } else {
    write_row(device, row);
  }
  maps.fallback.erase(id);
  maps.rows.insert_or_assign(id, row);
  // Bind groups refer to the view of the replaced texture, so they are rebuilt once the new one is
  // filled and the id is mapped.
  if (grow && hooks.rebuild_table_bind_groups) hooks.rebuild_table_bind_groups();
  return MaterialUpsert{.row = row, .recreated = grow};
}

void MaterialTable::release(MaterialRowMaps& maps, AssetLease id) {
  const auto mapped = maps.rows.find(id);
  if (mapped == maps.rows.end()) return;
  // Copied out first, because erasing the entry invalidates the iterator.
  const std::uint32_t row = mapped->second;
  maps.rows.erase(mapped);
  if (maps.fallback.erase(id) != 0) return;
  // The in_use test keeps a row from being queued twice, which would later hand it to two
  // materials.
  if (row == 0 || row >= high_water() || !records[row].in_use) return;
  records[row].in_use = false;
  live_rows -= 1;
  pending_rows.push_back(row);
}

void MaterialTable::set_handle_linear(const vesk_gpu::Device& device, std::uint32_t handle, bool linear) {
  // Returns early when the set already agrees, that is, when the insert finds the handle present
  // or the erase finds it missing.
  if (linear ? !linear_handles.insert(handle).second : linear_handles.erase(handle) == 0) return;
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    if (!refresh_slot_linear_bits(rows[i], linear_handles)) continue;
    words[i] = linear_colour_word(words[i], rows[i]);
    write_row(device, i);
  }
}

InstanceEntryTexel instance_entry_texel(std::uint32_t height, std::uint32_t entry) {
  // Entries fill lines from the bottom of the texture upwards: at height 3, entry 513 sits at x 2,
  // y 1. The entry's line must be below height, or the unsigned subtraction wraps.
  return {.x = 2 * (entry % kInstanceEntriesPerLine), .y = height - 1 - entry / kInstanceEntriesPerLine};
}

void retarget_texture_handle(MaterialTable& table, const vesk_gpu::Device& device, std::uint32_t old_handle,
                             std::uint32_t new_handle,
                             const std::function<void(std::uint32_t)>& release_texture_handle) {
  if (old_handle == new_handle) return;
  for (std::uint32_t i = 0; i < table.rows.size(); ++i) {
    MaterialRow& row = table.rows[i];
    const std::uint32_t mask = row.get_u32(kSlotMaskTexel, 3);
    bool changed = false;
    for (std::uint32_t k = 0; k < kMaterialSlots; ++k) {
      // Absent slots also read as handle 0, so without the mask test retargeting handle 0 would
      // write into them.
      if ((mask & (1u << k)) == 0 || row.get_u32(slot_texel(k), 3) != old_handle) continue;
      row.set(slot_texel(k), 3, static_cast<float>(new_handle));
      changed = true;
    }
    if (!changed) continue;
    // The new handle may differ from the old one in being linear, so the flags and then the word
    // are derived again before the upload.
    refresh_slot_linear_bits(row, table.linear_handles);
    table.words[i] = linear_colour_word(table.words[i], row);
    table.write_row(device, i);
  }
  // The release comes last, when no present slot names the old handle any more. Within one block
  // layer the storage is still in use through the new handle, so it is kept.
  if (!same_block_layer(old_handle, new_handle) && release_texture_handle) release_texture_handle(old_handle);
}

}  // namespace vesk_render
