#pragma once
// World-space text's GPU state, kept by the frame renderer for its life: the two pipelines (made
// on the first frame with glyphs, again only when the scene's sample count changes), the layout,
// the sampler "text3d-samp", the 80-byte uniform "text3d-frame", the instance buffer
// "text3d-instances" (64 rows at first, only ever growing), this frame's rows and draw items, and
// the glyph atlases by the scene pass's texture key.
//
// Handing over atlases: the renderer that owns a text atlas's pixels registers the atlas's asset
// under a texture key in the scene pass (`ScenePass::textures`, as for every scene texture) and
// hands its width, height and RGBA8 bytes to this state with `hand_over_text3d_atlas`. The text
// preparation takes a key's upload the first frame a batch draws from it and makes "text3d-atlas"
// from it; from then on the atlas stays and a later hand-over for that key is dropped unread.
// These atlases are the scene's own: the UI's glyph atlases are never bound here.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/text3d_pass/text3d_pipelines.h"
#include "framework/gpu_render/text3d_pass/text3d_rows.h"

namespace vesk_render {

// An atlas's pixels as the renderer hands them over: rows of width RGBA8 texels, top row first.
// Fewer bytes than 4 x width x height are padded with transparent black.
struct Text3dAtlasUpload {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// One batch's draw: its group ("text3d-bg": sampler, atlas, frame uniform), its rows and pipeline.
struct Text3dDrawItem {
  vesk_gpu::BindGroupHandle group;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  Text3dPipe pipe = Text3dPipe::bitmap;
};

struct Text3dState {
  std::optional<Text3dPipelines> pipelines;  // none until a frame had glyphs
  BindLayout layout;                         // made with the first pipelines, as are the three below
  vesk_gpu::SamplerHandle sampler;           // "text3d-samp"
  vesk_gpu::BufferHandle frame;              // "text3d-frame"
  vesk_gpu::BufferHandle instances;          // "text3d-instances"
  std::uint64_t capacity_rows = text3d_initial_rows;
  // This frame's.
  std::vector<Text3dRow> rows;
  std::vector<Text3dDrawItem> items;
  std::uint32_t glyph_count = 0;
  // By texture key: the atlases made, and the uploads handed over and not yet taken.
  std::map<std::uint32_t, TextureWithView> atlases;
  std::map<std::uint32_t, Text3dAtlasUpload> pending_atlases;
};

// Keeps `upload` for the first frame that draws from `key`; dropped when the key already has its
// atlas, or is 0 (no texture), which never gets one.
void hand_over_text3d_atlas(Text3dState& state, std::uint32_t key, Text3dAtlasUpload upload);

// Records this frame's draw items into the open pass, in order: the item's pipeline, its group at
// 0, its rows of the instance buffer at slot 0, four strip vertices per glyph instance. Nothing
// before the pipelines exist or without items.
void draw_text3d(const Text3dState& state, vesk_gpu::RenderPass& pass);

}  // namespace vesk_render
