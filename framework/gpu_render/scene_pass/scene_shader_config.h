#pragma once
// What the device can do and which lighting path the scene takes, decided once when the scene
// pass is built and copied into everything built from it (layouts, defines, pipelines).
#include <cstdint>

#include "framework/gpu/texture_format.h"

namespace vesk_render {

struct SceneShaderConfig {
  std::uint32_t cascades = 0;          // 1 when the key light has cascaded shadows
  std::uint32_t cascade_size = 0;      // texels per cascade edge
  std::uint32_t local_shadows = 0;     // 1 when local lights have an atlas
  std::uint32_t local_atlas_size = 0;  // texels per atlas edge
  // GL devices have few sampled-texture slots per stage: count them against the maximum below
  // instead of trusting the device limit.
  bool check_texture_limit = false;
  std::uint32_t max_sampled_textures = 16;
  vesk_gpu::TextureFormat color_format{vesk_gpu::FormatKind::rgba16_float};
  vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  bool hdr_restricted = false;  // the image-based-lighting cubes fall back to 8-bit
  bool pcss = false;
  bool screen_space = false;
  bool skin_palette_texture = false;  // joint palettes in a texture (no vertex storage buffers)
  bool not_gl = true;
  bool clustered = false;       // point and spot lights from the compute-built clusters
  bool float_targets = true;    // without: lookup tables stored encoded in 8 bits
  bool block_textures = false;  // block-compressed material textures at group 0 binding 9
  // The mesh store keeps indices local to each mesh and every draw passes its base vertex; only
  // for devices whose indexed draws honour a non-zero base vertex.
  bool keep_local_indices = false;
  bool operator==(const SceneShaderConfig&) const = default;
};

}  // namespace vesk_render
