#pragma once
// What a UI frame puts on the GPU before its passes draw, in this order: the glyphs its
// instances name (placing them and writing their atlas positions into the instances), the new
// gradient ramp rows, the instance array, the analytic clip table and the frame uniform. Every
// upload is incremental: glyphs and ramp rows once per lifetime, the clip table only when it
// changed. Whatever replaces a texture or buffer that a "ui" bind group names drops the target's
// bind-group cache, so no group goes on naming a destroyed object.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/glyph_atlas.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/ui_instance.h"
#include "framework/gpu_render/ui_shape_encoding.h"

namespace vesk_render {

inline constexpr std::uint32_t kRampTextureWidth = 256;
inline constexpr std::uint32_t kClipRecordsPerRow = 256;
inline constexpr std::uint32_t kClipTableRows = 4;

// One analytic clip record: three RGBA32Float texels.
using ClipRecord = std::array<float, 12>;

// The three glyph atlases with their textures ("ui-glyphs"), sized from the device's 2D limit.
struct UiGlyphAtlases {
  CoverageAtlas glyphs;
  CoverageAtlas colors;
  FieldAtlas fields;
  ImageTexture glyph_texture, color_texture, field_texture;
};
// `extra_usage` lets tests read the texels back.
UiGlyphAtlases make_ui_glyph_atlases(const vesk_gpu::Device& device, std::uint32_t max_texture_dimension,
                                     vesk_gpu::c::WGPUFlags extra_usage = 0);
// The side of the colour atlas's pages: the largest colour glyph cell it can place.
std::uint32_t colour_page_side(const UiGlyphAtlases& atlases);
// The window frame's stamp, shared by every surface drawn in it.
void advance_atlas_frame(UiGlyphAtlases& atlases);

// The painter's rasters, by atlas: R8 coverage masks, RGBA8 colour glyphs, RGBA8 fields.
struct GlyphSources {
  std::function<std::optional<GlyphBitmap>(const GlyphKey&)> coverage;
  std::function<std::optional<GlyphBitmap>(const GlyphKey&)> colour;
  std::function<std::optional<GlyphBitmap>(const MsdfKey&)> field;
};

// The glyph key an instance carries to the residency step.
struct InstanceGlyph {
  std::uint32_t instance = 0;
  GlyphKey key;
};

struct ResidencyStats {
  AtlasStats glyphs, colors, fields;
};
// Places every glyph the instances name and writes where it lies into them; an instance whose
// glyph found no place gets an empty rectangle and draws nothing.
ResidencyStats glyph_residency_and_patch(const vesk_gpu::Device& device, UiGlyphAtlases& atlases,
                                         const GlyphSources& sources, std::span<UiInstance> instances,
                                         std::span<const InstanceGlyph> glyphs);

// The ramp rows with the texture that holds them ("ui-ramps", 256 x capacity RGBA8).
struct UiRampStore {
  UiRampRows rows;
  std::uint32_t uploaded = 0;
  std::optional<ImageTexture> texture;
  std::uint32_t capacity = 0;
};
struct RampUpload {
  std::uint32_t first_row = 0, row_count = 0;  // what was written
  bool recreated = false;
  bool emptied = false;  // the rows outgrew the device limit
};
// Uploads the rows not yet uploaded, growing the texture to a power of two of rows up to
// `max_rows` (advancing `generation` when it does); rows beyond even that empty the store.
RampUpload upload_ramp_rows(const vesk_gpu::Device& device, UiRampStore& store, std::uint32_t max_rows,
                            std::uint64_t& generation);

// "ui" bind groups by (image id or -1, pass index whose vector page is bound or -1).
using UiBindGroupCache = std::map<std::pair<std::int64_t, std::int64_t>, vesk_gpu::BindGroupHandle>;

struct ClipTable {
  std::optional<ImageTexture> texture;  // "ui-clips", 768 x 4 RGBA32Float, made on first use
  std::vector<ClipRecord> last_upload;
};
struct ClipUpload {
  bool created = false;
  std::uint32_t full_rows = 0;     // rows of 768 texels
  std::uint32_t partial_texels = 0;  // texels of the last, partial row
};
// Records past the table's 1024 are not uploaded: the encoder never hands out more heads.
ClipUpload upload_clip_table(const vesk_gpu::Device& device, ClipTable& table, std::span<const ClipRecord> records);

// The instance resources of one UI layer.
struct UiLayerResources {
  GrowableBuffer instances{"ui-instances", vesk_gpu::c::buffer_usage::Vertex | vesk_gpu::c::buffer_usage::CopyDst};
  std::vector<std::vector<std::byte>> staging;
  UiBindGroupCache bind_groups;
  std::uint64_t seen_generation = 0;
  ClipTable clips;
  std::uint64_t bind_group_drops = 0;  // how often the cache was dropped
};
UiLayerResources ui_layer_resources_new(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits,
                                        std::uint64_t initial_bytes);

struct FrameUploadInput {
  std::span<UiInstance> instances = {};
  std::span<const InstanceGlyph> glyphs = {};
  std::span<const ClipRecord> clips = {};
  const vesk_gpu::BufferHandle* frame_uniform = nullptr;  // "ui-frame", 16 bytes
  std::uint32_t target_width = 1, target_height = 1;
};
struct FrameUploadReport {
  ResidencyStats glyphs;
  RampUpload ramps;
  ClipUpload clips;
  bool instances_reallocated = false;
};
// Steps 1 to 6 of a frame's uploads; the shared texture generation lives in the image stores.
FrameUploadReport ui_frame_uploads(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits,
                                   UiGlyphAtlases& atlases, const GlyphSources& sources, UiRampStore& ramps,
                                   ImageStores& images, UiLayerResources& layer, const FrameUploadInput& input);

}  // namespace vesk_render
