#pragma once
// The frame renderer's two billboard programs and their buffers: "particles" draws soft
// camera-facing quads oriented by a model matrix per instance, "particle-sprites" draws the
// particle effects as rotated sprites from a texture array, one pipeline per blend mode. Neither
// has a depth attachment: both read the resolved scene depth as a texture (an unfilterable float
// texture under DEPTH_FLOAT where depth textures cannot be fetched), fade where a particle nears
// the surface behind it and vanish behind geometry.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/render/error.h"

namespace vesk_render {

extern const std::string_view particle_soft_wgsl;
extern const std::string_view particle_sprite_wgsl;

inline constexpr std::uint64_t particle_frame_size = 160;
inline constexpr std::uint64_t sprite_frame_size = 176;
inline constexpr std::uint64_t particle_instance_size = 80;
inline constexpr std::uint64_t sprite_instance_size = 64;
inline constexpr std::uint64_t particle_initial_instances = 64;
inline constexpr std::uint32_t sprite_blend_modes = 4;

// Two triangles spanning -0.5 .. 0.5 on both axes; uv is the corner + 0.5.
inline constexpr std::array<float, 12> particle_corners{-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f,
                                                       -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};

// Colour factors of the sprite blend modes: 0 premultiplied over, 1 additive, 2 multiply,
// 3 screen. Alpha is premultiplied over in every mode.
vesk_gpu::BlendState sprite_blend(std::uint32_t mode);

// The depth entry of a billboard layout: a depth texture with depth texel fetch, else an
// unfilterable float texture.
vesk_gpu::BindGroupLayoutEntry scene_depth_entry(std::uint32_t binding, bool depth_texel_fetch);
// DEPTH_FLOAT without depth texel fetch.
ShaderDefs scene_depth_defines(bool depth_texel_fetch);

struct ParticlePipelines {
  vesk_gpu::BindGroupLayoutHandle soft_layout;  // "particles"
  vesk_gpu::RenderPipelineHandle soft;          // "particles"
  vesk_gpu::BindGroupLayoutHandle sprite_layout;                          // "particle-sprites"
  std::array<vesk_gpu::RenderPipelineHandle, sprite_blend_modes> sprites;  // by blend mode
  vesk_gpu::BufferHandle sprite_frame;      // "particle-sprite-frame"
  vesk_gpu::BufferHandle sprite_instances;  // "particle-sprite-instances"
  vesk_gpu::BufferHandle frame;             // "particle-frame"
  vesk_gpu::BufferHandle corners;           // "particle-corners"
  vesk_gpu::BufferHandle instances;         // "particle-instances"
};

// The soft billboards' pipeline, then the four sprite pipelines one after another, then the
// buffers. The caller keeps the device alive until the build completes.
class ParticlePipelinesBuild {
 public:
  ParticlePipelinesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                         vesk_gpu::TextureFormat hdr_format, bool depth_texel_fetch);
  // The pipelines and buffers, or the first failure, once; else empty after keeping `waker`.
  std::optional<std::expected<ParticlePipelines, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class Stage : std::uint8_t { soft, sprites, done };
  void start_sprites();

  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  vesk_gpu::TextureFormat hdr_format_;
  bool depth_texel_fetch_;
  Stage stage_ = Stage::soft;
  std::optional<PipelineSequenceBuild> build_;
  ParticlePipelines made_;
};

ParticlePipelinesBuild build_particle_pipelines(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                                vesk_gpu::TextureFormat hdr_format, bool depth_texel_fetch);

}  // namespace vesk_render
