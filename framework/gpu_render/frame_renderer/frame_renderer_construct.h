#pragma once
// The frame renderer's construction: the scene pass, then the particle and sprite programs, the
// light shafts (only without an Rgba16Float HDR format), the post stack, the UI composite, the
// vector layer pipelines, the debug lines and the two layer composites, each build awaited before
// the next step starts. Any failure ends it with that failure, after releasing what was made.
//
// The parts that exist elsewhere are used as they are: `start_ui_composite` is
// `ui_composite_new` with the output's sRGB-ness, `build_vector_path_pipeline` is
// `build_vector_pipelines`' set-up (its composite is "vector-composite"),
// `build_layer_composite_pipeline` is `layer_composite_new`.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/render/error.h"

namespace vesk_render {

// What the construction reads of the device besides the configuration; a test hands in smaller
// records than the device it runs on.
struct FrameRendererDevice {
  vesk_gpu::Limits limits;
  vesk_gpu::FormatCapabilities rgba8_unorm;            // the vector layer's colour
  vesk_gpu::FormatCapabilities depth24_plus_stencil8;  // the vector layer's stencil
};
FrameRendererDevice frame_renderer_device(const OffscreenCapabilities& capabilities);

// Step 1's flag: a compression feature and at least 17 sampled textures per stage.
bool compressed_textures_of(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits);
// The scene pass's configuration: the six scene values, the HDR and depth formats and the flags.
SceneShaderConfig scene_shader_config_of(const FrameRendererConfig& config, bool compressed_textures);

// Where a construction stands, in the order of its steps.
enum class FrameRendererStep : std::uint8_t {
  scene_pass,
  particles,
  light_shafts,
  post_stack,
  ui_composite,
  vector,
  debug_lines,
  hdr_layer_composite,
  output_layer_composite,
  finished,
};

class FrameRendererBuild final : public FrameRendererStage {
 public:
  FrameRendererBuild(std::shared_ptr<GpuContext> context, FrameRendererConfig config, FrameRendererDevice facts);
  FrameRendererBuild(FrameRendererBuild&&) noexcept;
  FrameRendererBuild& operator=(FrameRendererBuild&&) noexcept;
  ~FrameRendererBuild() override;
  // The renderer or the first failure, once; else empty after keeping `waker`. A poll after that
  // stops the program.
  std::optional<std::expected<std::unique_ptr<FrameRenderer>, RenderError>> poll(const vesk::Waker& waker) override;
  FrameRendererStep step() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

FrameRendererBuild frame_renderer_construct(std::shared_ptr<GpuContext> context, FrameRendererConfig config,
                                            FrameRendererDevice facts);

// The offscreen target's frame renderer steps on a real device: the construction above, and the
// albedo arrays installed into the scene pass (`ScenePass::bind_albedo`).
class SceneFrameRendererSteps final : public FrameRendererSteps {
 public:
  SceneFrameRendererSteps(std::shared_ptr<GpuContext> context, FrameRendererDevice facts)
      : context_(std::move(context)), facts_(facts) {}
  std::unique_ptr<FrameRendererStage> construct(FrameRendererConfig config) const override;
  void bind_albedo(FrameRenderer& frame, const vesk_gpu::Device& device, const AlbedoResources& albedo) const override;

 private:
  std::shared_ptr<GpuContext> context_;
  FrameRendererDevice facts_;
};

}  // namespace vesk_render
