/*
 * Turns a frame's text batches into instance rows, draw items and buffer writes, creating GPU
 * objects only once something needs them. prepare_text3d is the entry: for each batch it resolves
 * the atlas, appends rows and records an item, and after the loop it uploads all rows at once and
 * writes the frame block. Text3dState carries everything between frames and on to draw_text3d, so
 * preparation has to finish before the pass that draws the items.
 */
#include "framework/gpu_render/text3d_pass/text3d_prepare.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "framework/gpu_render/frame_renderer/frame_buffers.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render {
namespace text3d_prepare_detail {

namespace c = vesk_gpu::c;

// Clamp to edge, linear within a level, the nearest level: a glyph atlas has one.
vesk_gpu::SamplerHandle text3d_sampler(const vesk_gpu::Device& device) {
  // Linear filtering matters to the distance-field path, which needs distances interpolated
  // between texels to place the 0.5 edge smoothly.
  return device.create_sampler({.label = "text3d-samp",
                                .mag_filter = vesk_gpu::FilterMode::linear,
                                .min_filter = vesk_gpu::FilterMode::linear,
                                .mipmap_filter = vesk_gpu::FilterMode::nearest,
                                .lod_min_clamp = 0,
                                .lod_max_clamp = 32});
}

std::expected<void, RenderError> text3d_ensure_objects(Text3dState& state, const ScenePass& pass,
                                                       const GpuContext& gpu, std::uint32_t samples) {
  // The layout handle doubles as the mark that the one-time objects exist. Both buffers are made
  // into locals first, so a failure leaves the state untouched and the next frame with glyphs
  // tries again.
  if (!state.layout.handle) {
    auto frame = frame_buffer(gpu.device, "text3d-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                              text3d_frame_size);
    if (!frame) return std::unexpected(std::move(frame.error()));
    auto instances = frame_buffer(gpu.device, "text3d-instances", c::buffer_usage::Vertex | c::buffer_usage::CopyDst,
                                  std::uint64_t{text3d_initial_rows} * text3d_row_size);
    if (!instances) return std::unexpected(std::move(instances.error()));
    state.layout = text3d_bind_group_layout(gpu.device);
    state.sampler = text3d_sampler(gpu.device);
    state.frame = *std::move(frame);
    state.instances = *std::move(instances);
    state.capacity_rows = text3d_initial_rows;
  }
  if (state.pipelines && state.pipelines->sample_count == samples) return {};
  // Dropped before the rebuild, so after a failed build draw_text3d finds no pipelines and draws
  // nothing, rather than using a pair made for another sample count.
  state.pipelines.reset();
  auto built = build_text3d_pipelines(gpu, state.layout.handle, pass.config.color_format, pass.config.depth_format,
                                      samples);
  if (!built) return std::unexpected(std::move(built.error()));
  state.pipelines = *std::move(built);
  return {};
}

// The key's atlas, made from its handed-over upload the first time; none for key 0 or a key
// nothing was handed over for.
//
// The texture stores the bytes as they are (Rgba8Unorm), not sRGB-decoded: the distance-field
// path reads its distances from the colour channels, and decoding them as sRGB on sampling would
// move the 0.5 edge (an edge texel of 0.5 reads as 0.21) and thin every glyph to nothing; the
// coverage path reads alpha only, which sRGB leaves linear in either format.
const TextureWithView* text3d_atlas_for(Text3dState& state, const vesk_gpu::Device& device, std::uint32_t key) {
  // The returned pointer stays valid while later batches add atlases, because a std::map does not
  // move its elements on insertion.
  if (const auto found = state.atlases.find(key); found != state.atlases.end()) return &found->second;
  if (key == 0) return nullptr;
  const auto pending = state.pending_atlases.find(key);
  if (pending == state.pending_atlases.end()) return nullptr;
  const Text3dAtlasUpload upload = std::move(pending->second);
  state.pending_atlases.erase(pending);
  // A texture side cannot be 0. text3d_atlas_bytes clamps the same way, so the byte count agrees:
  // an upload of 0 x 5 becomes a 1 x 5 texture with 20 bytes.
  const std::uint32_t width = std::max(upload.width, 1u);
  const std::uint32_t height = std::max(upload.height, 1u);
  TextureWithView atlas = texture_with_view(device, {.label = "text3d-atlas",
                                                     .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                     .width = width,
                                                     .height = height,
                                                     .format = c::WGPUTextureFormat::RGBA8Unorm});
  const std::vector<std::uint8_t> bytes = text3d_atlas_bytes(upload.width, upload.height, upload.pixels);
  device.write_texture(atlas.texture, std::as_bytes(std::span(bytes)), 4 * width, width, height);
  return &state.atlases.emplace(key, std::move(atlas)).first->second;
}

}  // namespace text3d_prepare_detail

std::expected<void, RenderError> prepare_text3d(Text3dState& state, ScenePass& pass, const GpuContext& gpu,
                                                const FrameEncodeContext& context) {
  namespace d = text3d_prepare_detail;
  // Cleared even when the list has no text, otherwise draw_text3d would repeat the last frame's
  // items.
  state.rows.clear();
  state.items.clear();
  state.glyph_count = 0;
  const std::uint32_t samples = pass.pipelines ? pass.pipelines->sample_count() : 1;
  bool objects_checked = false;
  for (const scene::SceneText& batch : context.list.texts) {
    if (batch.glyphs.empty()) continue;
    // Runs at most once a frame, and only for a batch with glyphs, so a scene without text creates
    // no GPU objects here.
    if (!objects_checked) {
      if (auto made = d::text3d_ensure_objects(state, pass, gpu, samples); !made) return made;
      objects_checked = true;
    }
    const auto key = pass.textures.find(batch.atlas);
    if (key == pass.textures.end()) continue;
    // The atlas is resolved before rows are appended, so a skipped batch leaves neither rows nor
    // an item behind.
    const TextureWithView* atlas = d::text3d_atlas_for(state, gpu.device, key->second);
    if (atlas == nullptr) continue;
    const Text3dBatchMode mode = text3d_batch_mode(batch.msdf_pixel_range);
    const Text3dRowRange range = append_text3d_rows(batch.glyphs, mode, state.rows);
    const std::array<BindRequestEntry, 3> entries{
        BindRequestEntry{0, state.sampler}, BindRequestEntry{1, atlas->view},
        BindRequestEntry{3, vesk_gpu::BufferRange{state.frame, 0, text3d_frame_size}}};
    // The group holds the frame uniform but not the instance buffer. The uniform buffer is never
    // replaced once made, so growing the instances below leaves cached groups usable.
    state.items.push_back({.group = pass.bind_cache.get_or_create(gpu.device, "text3d-bg", state.layout, entries),
                           .first = range.first,
                           .count = range.count,
                           .pipe = mode.pipe});
    state.glyph_count += range.count;
  }
  // No instance buffer means that no frame has had glyphs yet, so there is no uniform buffer to
  // write either.
  if (!state.instances) return {};

  // With the initial 64 rows, a frame of 100 rows gives 128, a buffer of 128 * 96 = 12288 bytes.
  // Items store row numbers rather than a buffer, so replacing it after they were recorded is
  // fine, and nothing is copied over because every row is written again below.
  const std::uint64_t capacity = text3d_capacity_rows(state.capacity_rows, state.rows.size());
  if (capacity != state.capacity_rows) {
    // The old buffer is released, not destroyed: a frame still in flight may read it.
    auto grown = frame_buffer(gpu.device, "text3d-instances", d::c::buffer_usage::Vertex | d::c::buffer_usage::CopyDst,
                              capacity * text3d_row_size);
    if (!grown) return std::unexpected(std::move(grown.error()));
    state.instances = *std::move(grown);
    state.capacity_rows = capacity;
  }
  if (!state.rows.empty()) gpu.device.write_buffer(state.instances, 0, std::as_bytes(std::span(state.rows)));
  // A copy, so that the aspect of this render target can be set without touching the context's
  // camera.
  camera::FrameCamera camera = context.camera;
  camera.aspect = context.aspect;
  const std::array<float, 20> block = text3d_frame_block(camera::camera_view_proj(camera),
                                                         std::max(context.render_width, 1u),
                                                         std::max(context.render_height, 1u));
  gpu.device.write_buffer(state.frame, 0, std::as_bytes(std::span(block)));
  return {};
}

}  // namespace vesk_render
