#pragma once
// Light shafts: on devices whose HDR colour is not Rgba16Float the froxel fog volume cannot be
// rendered, so a spot light's beam in fog is drawn instead as an additive cone, apex at the
// light and surface at its outer cone angle. One instance per shaft scales and turns a unit cone
// into place. No depth attachment: the scene depth is read as a texture and fades the shaft
// where geometry stands in front of it.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/render/error.h"

namespace vesk_render {

namespace light_shaft_pass {
// The steepest cone a shaft draws (tan 75 degrees); the shader caps its chord at the same slope,
// so the CPU caps the cone mesh's scale with it and the soft edge follows the cone drawn.
inline constexpr float MAX_SHAFT_SLOPE = 3.732051f;
}  // namespace light_shaft_pass

extern const std::string_view light_shaft_wgsl;

inline constexpr std::uint32_t shaft_rim_vertices = 24;
inline constexpr std::uint32_t shaft_cone_index_count = 72;
inline constexpr std::uint64_t shaft_frame_size = 176;
inline constexpr std::uint64_t shaft_instance_size = 68;
inline constexpr std::uint64_t shaft_initial_instances = 64;

// Vertex 0 the apex (0, 0, 0), vertices 1..24 the open rim (sin a, 1, cos a) at a = k 2π / 24;
// 24 triangles (0, k, k + 1) and (0, 24, 1).
struct ShaftCone {
  std::array<float, 3 * (shaft_rim_vertices + 1)> vertices{};
  std::array<std::uint16_t, shaft_cone_index_count> indices{};
};
ShaftCone light_shaft_cone();

// Whether a frame renderer with this HDR colour format draws light shafts: only without float
// colour targets, where the froxel volume cannot be rendered.
constexpr bool light_shafts_wanted(vesk_gpu::TextureFormat hdr_format) {
  return !(hdr_format == vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float});
}

// Only made when the HDR colour format is not Rgba16Float.
struct LightShafts {
  vesk_gpu::BindGroupLayoutHandle layout;  // "light-shafts"
  vesk_gpu::RenderPipelineHandle pipeline;  // "light-shafts"
  vesk_gpu::BufferHandle frame;      // "light-shaft-frame"
  vesk_gpu::BufferHandle cone;       // "light-shaft-cone"
  vesk_gpu::BufferHandle indices;    // "light-shaft-indices"
  vesk_gpu::BufferHandle instances;  // "light-shaft-instances"
};

struct LightShaftInputs {
  vesk_gpu::TextureFormat hdr_format;
  bool depth_texel_fetch = false;
  ShaderDefs lighting_defines;  // the scene pass's lighting defines
  vesk_gpu::BindGroupLayoutHandle scene_group0;
  vesk_gpu::BindGroupLayoutHandle scene_lights;
};

// The layout, the pipeline, then the cone and the buffers. The caller keeps the device alive
// until the build completes.
class LightShaftBuild {
 public:
  LightShaftBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device, const LightShaftInputs& inputs);
  std::optional<std::expected<LightShafts, RenderError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  std::optional<PipelineSequenceBuild> build_;
  LightShafts made_;
};

LightShaftBuild build_light_shafts(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   const LightShaftInputs& inputs);

}  // namespace vesk_render
