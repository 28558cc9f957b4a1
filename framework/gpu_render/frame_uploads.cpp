/*
 * Brings the GPU copies of a UI frame's data up to date, writing only what is new or changed where
 * it can tell. `ui_frame_uploads` drives the steps in a fixed order: glyph placement edits the
 * instances in CPU memory, so it comes before they are written, and the ramp upload may advance
 * the shared texture generation, so it comes before the layer compares its own. Atlases, ramps and
 * images may serve several layers, while bind groups, instances and the clip table belong to one.
 * A layer notices replaced shared textures by that generation number.
 */
#include "framework/gpu_render/frame_uploads.h"

#include <algorithm>
#include <cstring>

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

// Passes the texels of newly placed glyphs on to one atlas texture. It holds references only, so
// it must not outlive the device or the texture; `resolve_requests` keeps it on the stack for a
// single call.
class TextureUploader final : public AtlasUploader {
 public:
  TextureUploader(const vesk_gpu::Device& device, const ImageTexture& texture) : device_(device), texture_(texture) {}
  void write_region(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                    std::uint32_t bytes_per_texel, std::span<const std::uint8_t> texels) override {
    device_.write_texture_region(texture_.texture, x, y, width, height, bytes_per_texel, std::as_bytes(texels));
  }

 private:
  const vesk_gpu::Device& device_;
  const ImageTexture& texture_;
};

ImageTexture atlas_texture(const vesk_gpu::Device& device, std::uint32_t width, std::uint32_t height,
                           c::WGPUTextureFormat format, c::WGPUFlags extra_usage) {
  return make_texture(device, {.label = "ui-glyphs",
                               .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding | extra_usage,
                               .width = width,
                               .height = height,
                               .format = format});
}

// Makes the requested keys resident in one atlas. The list is sorted and deduplicated in place, so
// a letter used by fifty instances is requested once.
template <class Key>
void resolve_requests(const vesk_gpu::Device& device, GlyphAtlas<Key>& atlas, const ImageTexture& texture,
                      std::vector<Key>& requests,
                      const std::function<std::optional<GlyphBitmap>(const Key&)>& source, AtlasStats& stats) {
  if (requests.empty()) return;
  sort_glyph_requests(requests);
  dedup_glyph_keys(requests);
  TextureUploader uploader(device, texture);
  // Calling an empty `std::function` throws, so a missing source is replaced by one that has no
  // bitmap for any key.
  const auto no_source = [](const Key&) -> std::optional<GlyphBitmap> { return std::nullopt; };
  glyph_residency<Key>(atlas, requests, source ? source : no_source, uploader, stats);
}

void drop_bind_groups(UiLayerResources& layer) {
  layer.bind_groups.clear();
  ++layer.bind_group_drops;
}

}  // namespace

UiGlyphAtlases make_ui_glyph_atlases(const vesk_gpu::Device& device, std::uint32_t max_texture_dimension,
                                     c::WGPUFlags extra_usage) {
  // Page layout and texture size come from the same geometry, so a slot's position is also its
  // texel position in the texture. Coverage and colour glyphs share one geometry, fields have
  // their own.
  const AtlasGeometry glyph_geometry = glyph_atlas_geometry(max_texture_dimension);
  const AtlasGeometry field_geometry = field_atlas_geometry(max_texture_dimension);
  UiGlyphAtlases atlases{
      .glyphs = make_glyph_atlas<GlyphKey>(glyph_geometry, AtlasFormat::r8),
      .colors = make_glyph_atlas<GlyphKey>(glyph_geometry, AtlasFormat::rgba8),
      .fields = make_glyph_atlas<MsdfKey>(field_geometry, AtlasFormat::rgba8),
      .glyph_texture = atlas_texture(device, glyph_geometry.width, glyph_geometry.height, c::WGPUTextureFormat::R8Unorm,
                                     extra_usage),
      .color_texture = atlas_texture(device, glyph_geometry.width, glyph_geometry.height,
                                     c::WGPUTextureFormat::RGBA8Unorm, extra_usage),
      .field_texture = atlas_texture(device, field_geometry.width, field_geometry.height,
                                     c::WGPUTextureFormat::RGBA8Unorm, extra_usage),
  };
  return atlases;
}

std::uint32_t colour_page_side(const UiGlyphAtlases& atlases) {
  // Stays 0 when the atlas has no pages.
  std::uint32_t side = 0;
  for (const auto& page : atlases.colors.pages) side = std::max({side, page.packer.width, page.packer.height});
  return side;
}

void advance_atlas_frame(UiGlyphAtlases& atlases) {
  ++atlases.glyphs.frame;
  ++atlases.colors.frame;
  ++atlases.fields.frame;
}

// Goes over the glyphs twice: first to collect keys by atlas, then, once all three atlases are
// resolved, to look up the slots. What is written into an instance is thus the place its glyph has
// after the whole frame's requests.
ResidencyStats glyph_residency_and_patch(const vesk_gpu::Device& device, UiGlyphAtlases& atlases,
                                         const GlyphSources& sources, std::span<UiInstance> instances,
                                         std::span<const InstanceGlyph> glyphs) {
  std::vector<GlyphKey> coverage, colour;
  std::vector<MsdfKey> fields;
  for (const InstanceGlyph& glyph : glyphs) {
    // An index past the instances is skipped here and again in the second loop, as it would read
    // or write out of bounds.
    if (glyph.instance >= instances.size()) continue;
    const std::uint32_t kind = instances[glyph.instance].kind[0];
    // Fields are stored under a key derived from the glyph's; the lookup below has to derive it in
    // the same way to find the slot.
    if (kind == K_MSDF) fields.push_back(atlas_msdf_key(glyph.key));
    else if (kind == K_COLOR) colour.push_back(glyph.key);
    else coverage.push_back(glyph.key);
  }
  ResidencyStats stats;
  resolve_requests(device, atlases.glyphs, atlases.glyph_texture, coverage, sources.coverage, stats.glyphs);
  resolve_requests(device, atlases.colors, atlases.color_texture, colour, sources.colour, stats.colors);
  resolve_requests(device, atlases.fields, atlases.field_texture, fields, sources.field, stats.fields);

  for (const InstanceGlyph& glyph : glyphs) {
    if (glyph.instance >= instances.size()) continue;
    UiInstance& instance = instances[glyph.instance];
    const std::uint32_t kind = instance.kind[0];
    std::optional<AtlasSlot> slot;
    if (kind == K_MSDF) {
      if (const auto found = atlases.fields.slots.find(atlas_msdf_key(glyph.key)); found != atlases.fields.slots.end())
        slot = found->second;
    } else {
      const CoverageAtlas& atlas = kind == K_COLOR ? atlases.colors : atlases.glyphs;
      if (const auto found = atlas.slots.find(glyph.key); found != atlas.slots.end()) slot = found->second;
    }
    if (!slot) {
      instance.rect = {0, 0, 0, 0};
      continue;
    }
    if (kind == K_MSDF) {
      // A field instance takes the slot's corner as it is, in `p1`. For the other kinds `p1` is an
      // input, the scale used below, and the result goes into `p0`.
      instance.p1[0] = static_cast<float>(slot->x);
      instance.p1[1] = static_cast<float>(slot->y);
    } else {
      // From the quad's own corner, so that a glyph cut by a region or clip stays aligned.
      instance.p0[0] = (instance.rect[0] - instance.p0[2]) * instance.p1[0] + static_cast<float>(slot->x);
      // With the quad's corner at 10, the rectangle cut to start at 12, scale 1 and the slot at
      // 64, this gives (12 - 10) * 1 + 64 = 66, which skips the two hidden rows. Elements 2 and 3
      // of `p0` are only read.
      instance.p0[1] = (instance.rect[1] - instance.p0[3]) * instance.p1[1] + static_cast<float>(slot->y);
    }
  }
  return stats;
}

RampUpload upload_ramp_rows(const vesk_gpu::Device& device, UiRampStore& store, std::uint32_t max_rows,
                            std::uint64_t& generation) {
  const auto rows = static_cast<std::uint32_t>(store.rows.rows.size());
  // Rows are only appended between uploads, so an equal count means there is nothing new.
  if (rows <= store.uploaded) return {};
  RampUpload done;
  std::uint32_t first = store.uploaded;
  if (!store.texture || rows > store.capacity) {
    const std::uint32_t limit = std::max(max_rows, 1u);
    // On overflow the store starts again from row 0. The texture, its capacity and the generation
    // stay, so later rows overwrite the old texels.
    if (rows > limit) {
      store.rows.rows.clear();
      store.rows.index.clear();
      store.uploaded = 0;
      return {.emptied = true};
    }
    // Five rows get a capacity of 8. The limit applies after rounding: 5000 rows with a limit of
    // 6000 round to 8192 and are cut to 6000, which still holds them.
    store.capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, next_power_of_two(rows)));
    store.texture = make_texture(device, {.label = "ui-ramps",
                                          .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                          .width = kRampTextureWidth,
                                          .height = store.capacity,
                                          .format = c::WGPUTextureFormat::RGBA8Unorm});
    // Tells each layer that compares generations that its bind groups may name the old texture.
    ++generation;
    // The new texture has none of the earlier rows, so all of them are written again.
    first = 0;
    done.recreated = true;
  }
  // With 3 rows uploaded, 5 present and room for them, only rows 3 and 4 are sent.
  const auto bytes = std::as_bytes(std::span(store.rows.rows).subspan(first));
  device.write_texture_region(store.texture->texture, 0, first, kRampTextureWidth, rows - first, 4, bytes);
  store.uploaded = rows;
  done.first_row = first;
  done.row_count = rows - first;
  return done;
}

// Compares the records with the last upload and writes only on a difference. Sizes are compared
// first, since `memcmp` reads the same number of bytes from both arrays.
ClipUpload upload_clip_table(const vesk_gpu::Device& device, ClipTable& table, std::span<const ClipRecord> records) {
  if (records.empty()) return {};
  records = records.first(std::min<std::size_t>(records.size(), kClipRecordsPerRow * kClipTableRows));
  ClipUpload done;
  if (!table.texture) {
    table.texture = make_texture(device, {.label = "ui-clips",
                                          .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                          .width = kClipRecordsPerRow * 3,
                                          .height = kClipTableRows,
                                          .format = c::WGPUTextureFormat::RGBA32Float});
    // Set before the comparison, so the caller learns of a new texture on either return path.
    done.created = true;
  }
  // Bitwise, so that a NaN record equals itself and is not uploaded every frame.
  if (table.last_upload.size() == records.size() &&
      std::memcmp(table.last_upload.data(), records.data(), records.size_bytes()) == 0) {
    return done;
  }
  // 600 records make 2 full rows and a rest of 88, so the second write covers 88 * 3 = 264 texels
  // in row 2. Two writes are needed because a region is a rectangle.
  const auto full_rows = static_cast<std::uint32_t>(records.size() / kClipRecordsPerRow);
  const auto rest = static_cast<std::uint32_t>(records.size() % kClipRecordsPerRow);
  if (full_rows > 0) {
    // A texel is four floats, 16 bytes, so a record of 12 floats fills exactly 3.
    device.write_texture_region(table.texture->texture, 0, 0, kClipRecordsPerRow * 3, full_rows, 16,
                                std::as_bytes(records.first(std::size_t{full_rows} * kClipRecordsPerRow)));
  }
  if (rest > 0) {
    device.write_texture_region(table.texture->texture, 0, full_rows, rest * 3, 1, 16,
                                std::as_bytes(records.subspan(std::size_t{full_rows} * kClipRecordsPerRow)));
  }
  // Kept for the next frame's comparison. After a shorter list, texels beyond it still hold older
  // records.
  table.last_upload.assign(records.begin(), records.end());
  done.full_rows = full_rows;
  done.partial_texels = rest * 3;
  return done;
}

UiLayerResources ui_layer_resources_new(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits,
                                        std::uint64_t initial_bytes) {
  UiLayerResources layer;
  // Even with `initial_bytes` of 0, room for one instance is requested.
  layer.instances.reserve(device, limits, std::max<std::uint64_t>(initial_bytes, sizeof(UiInstance)));
  return layer;
}

FrameUploadReport ui_frame_uploads(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits,
                                   UiGlyphAtlases& atlases, const GlyphSources& sources, UiRampStore& ramps,
                                   ImageStores& images, UiLayerResources& layer, const FrameUploadInput& input) {
  FrameUploadReport report;
  report.glyphs = glyph_residency_and_patch(device, atlases, sources, input.instances, input.glyphs);
  report.ramps = upload_ramp_rows(device, ramps, limits.max_texture_dimension_2d, images.texture_generation);
  // The counter is shared but `seen_generation` belongs to the layer, so each layer drops its own
  // groups the next time it uploads, even if another layer caused the change.
  if (layer.seen_generation != images.texture_generation) {
    layer.seen_generation = images.texture_generation;
    drop_bind_groups(layer);
  }
  if (!input.instances.empty()) {
    report.instances_reallocated = layer.instances.write(device, limits, 0, std::as_bytes(input.instances));
    if (report.instances_reallocated) drop_bind_groups(layer);
  }
  report.clips = upload_clip_table(device, layer.clips, input.clips);
  // Until the table exists binding 6 holds the white fallback; groups made then would ignore clips.
  if (report.clips.created) drop_bind_groups(layer);
  if (input.frame_uniform) {
    // A target of 800 x 600 gives {800, 600, 0, 0}; the two zeros fill the buffer's 16 bytes.
    const std::array<float, 4> uniform{static_cast<float>(input.target_width), static_cast<float>(input.target_height),
                                       0.0f, 0.0f};
    device.write_buffer(*input.frame_uniform, 0, std::as_bytes(std::span(uniform)));
  }
  return report;
}

}  // namespace vesk_render
