/*
 * Builds a compositor's 2D layer record as a poll-driven state machine. build_compositor_layers
 * settles the format capabilities and makes the future; poll then drives the current stage's
 * sub-build and moves its result into State::layers. Stages run in sequence, and the last one
 * depends on the earlier ones because it reads a blur's work format. The finished record is moved
 * out to the caller; after that, or after an error, stage is -1 and a further poll returns an
 * error.
 */
#include "framework/gpu_render/compositor_layers.h"

#include <array>
#include <cstddef>
#include <utility>

#include "framework/gpu_render/poll_stage.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

const vesk_gpu::TextureFormat kLayerRgba8{vesk_gpu::FormatKind::rgba8_unorm};

// With three blurs the values are 0, 1 and 2, then 3 to 5 for the blurs and 6 for the resources.
// poll moves on by adding one, so the order here is the order of construction, and a new stage
// needs its own branch in poll.
enum LayerStage : int { ui_stage = 0, vector_stage, composite_stage, first_blur_stage, resources_stage = first_blur_stage + kBlurCount };

ImageTexture sampled_rgba8(const vesk_gpu::Device& device, const char* label, std::uint32_t width,
                           std::uint32_t height) {
  return make_texture(device, {.label = label,
                               .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                               .width = width,
                               .height = height,
                               .format = c::WGPUTextureFormat::RGBA8Unorm});
}

}  // namespace

LayerCapabilities layer_capabilities(const vesk_gpu::Adapter& adapter) {
  return {adapter.format_capabilities(kLayerRgba8),
          adapter.format_capabilities(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::depth24_plus_stencil8}),
          adapter.format_capabilities(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float})};
}

// Lives behind state_, so moving the future moves only a pointer. Each optional holds the
// unfinished build of its stage and is filled when that stage starts.
struct CompositorLayersBuild::State {
  std::shared_ptr<GpuContext> gpu;
  LayerCapabilities capabilities;
  int stage = ui_stage;
  CompositorLayers layers;
  std::optional<UiPipelinesBuild> ui;
  std::optional<VectorPipelinesBuild> vector;
  std::optional<LayerCompositeBuild> composite;
  std::optional<GaussianBlurBuild> blur;

  // Ends the set-up: what it made so far goes at once, not when the future is dropped.
  RenderError fail(RenderError error) {
    layers = CompositorLayers();
    ui.reset();
    vector.reset();
    composite.reset();
    blur.reset();
    stage = -1;
    return error;
  }

  // Creation errors of these go to the context's fault capture; only a missing object ends here.
  std::expected<void, RenderError> make_resources() {
    // Reads blurs[2] further down, so it must run after all three blur stages; the stage order in
    // poll sees to that.
    const vesk_gpu::Device& device = gpu->device;
    CompositorLayers& l = layers;
    l.ramps.texture = sampled_rgba8(device, "ui-ramps", kRampTextureWidth, kInitialRampRows);
    l.ramps.capacity = kInitialRampRows;
    l.empty_texture = sampled_rgba8(device, "ui-empty", 1, 1);
    const std::array<std::byte, 4> white{std::byte{255}, std::byte{255}, std::byte{255}, std::byte{255}};
    device.write_texture_region(l.empty_texture.texture, 0, 0, 1, 1, 4, white);
    l.gpu = gpu;
    l.compute = gpu->compute;
    l.backend = gpu->backend;
    l.skin_palette_source = gpu->skin_palette_source;
    auto frame_uniform = device.create_buffer({"ui-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
    if (!frame_uniform) return std::unexpected(RenderError(Backend{"new", std::move(frame_uniform.error())}));
    l.frame_uniform = std::move(*frame_uniform);
    // main_layer() looks up this empty name with at(), which throws when the entry is missing, so
    // the entry is made before the record is handed out.
    l.layer_resources.emplace("", ui_layer_resources_new(device, gpu->limits.device, kMainLayerInstanceBytes));
    l.atlases = make_ui_glyph_atlases(device, gpu->limits.device.max_texture_dimension_2d);
    l.font_stack = vesk_text::FontStack::new_empty();
    // "ui-effect" is written with blur 2's pipeline, so it takes blur 2's work format.
    l.effects.format = l.blurs[2].work_format();
    l.ui_render_mode = 1;
    l.root_changed = true;
    return {};
  }
};

CompositorLayersBuild::CompositorLayersBuild(std::shared_ptr<GpuContext> gpu, LayerCapabilities capabilities)
    : state_(std::make_unique<State>()) {
  // Reads through gpu, so it has to come before the move below, which leaves gpu null.
  state_->layers.pipeline_cache = device_pipeline_cache(*gpu);
  state_->gpu = std::move(gpu);
  state_->capabilities = std::move(capabilities);
}
CompositorLayersBuild::CompositorLayersBuild(CompositorLayersBuild&&) noexcept = default;
CompositorLayersBuild& CompositorLayersBuild::operator=(CompositorLayersBuild&&) noexcept = default;
CompositorLayersBuild::~CompositorLayersBuild() = default;

std::optional<std::expected<CompositorLayers, RenderError>> CompositorLayersBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  const GpuContext& gpu = *s.gpu;
  CompositorLayers& l = s.layers;
  // Goes round once per finished stage, so one poll can pass through several stages when their
  // builds are ready at once.
  for (;;) {
    StageStep step;
    if (s.stage == ui_stage) {
      step = drive_stage(
          s.ui, waker, [&](auto& build) { build.emplace(gpu, kLayerRgba8, ShaderDefs()); },
          [&](UiPipelines ui) { l.ui = std::move(ui); });
    } else if (s.stage == vector_stage) {
      // Both formats count, because WebGPU wants one sample count for all attachments of a render
      // pass.
      const std::uint32_t samples = vector_sample_count(s.capabilities.rgba8, s.capabilities.depth_stencil);
      step = drive_stage(
          s.vector, waker, [&](auto& build) { build.emplace(gpu, kLayerRgba8, samples); },
          [&](VectorPipelines vector) { l.vector = std::move(vector); });
    } else if (s.stage == composite_stage) {
      step = drive_stage(
          s.composite, waker,
          [&](auto& build) { build.emplace(layer_composite_new(l.pipeline_cache, gpu.device, kLayerRgba8, false)); },
          [&](LayerComposite composite) { l.layer_composite = std::move(composite); });
    } else if (s.stage >= first_blur_stage && s.stage < resources_stage) {
      // The same optional serves three turns: stages 3, 4 and 5 append blurs 0, 1 and 2.
      step = drive_stage(
          s.blur, waker,
          [&](auto& build) {
            build.emplace(gaussian_blur_new(l.pipeline_cache, gpu.device, s.capabilities.rgba16_float, kLayerRgba8));
          },
          [&](GaussianBlur blur) { l.blurs.push_back(std::move(blur)); });
    } else if (s.stage == resources_stage) {
      if (auto made = s.make_resources(); !made) return std::unexpected(s.fail(std::move(made.error())));
      // Without this a later poll would run make_resources again on a record that has already been
      // moved from.
      s.stage = -1;
      return std::move(l);
    } else {
      return std::unexpected(RenderError(Backend{"new", "the 2D layer set-up was polled after it finished"}));
    }
    // An empty step means the stage is still waiting. The stage number is kept, so the next poll
    // takes up the same build.
    if (!step) return std::nullopt;
    if (!*step) return std::unexpected(s.fail(std::move(step->error())));
    ++s.stage;
  }
}

CompositorLayersBuild build_compositor_layers(std::shared_ptr<GpuContext> gpu,
                                              std::optional<LayerCapabilities> capabilities) {
  LayerCapabilities chosen = capabilities ? std::move(*capabilities) : layer_capabilities(gpu->adapter);
  return CompositorLayersBuild(std::move(gpu), std::move(chosen));
}

}  // namespace vesk_render
