/*
 * Builds a FrameRenderer over as many polls as its GPU builds need, running one build at a time.
 * State keeps the inputs, the partly filled renderer and the build in flight; poll moves each
 * finished part into the renderer, starts the next build from the same inputs and goes straight on
 * to poll that one. A build that is not ready leaves the step as it was, so the next poll resumes
 * there. Success and failure both end in the finished step, and a failure first drops everything
 * made so far. SceneFrameRendererSteps starts such constructions from a stored context and device
 * facts.
 */
#include "framework/gpu_render/frame_renderer/frame_renderer_construct.h"

#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"

namespace vesk_render {

// The braces fill FrameRendererDevice by position, and both format records have the same type, so
// swapping them would still compile and hand the vector step the wrong capabilities.
FrameRendererDevice frame_renderer_device(const OffscreenCapabilities& capabilities) {
  return {capabilities.limits, capabilities.of(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}),
          capabilities.of(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::depth24_plus_stencil8})};
}

// One compression family is enough, but the limit has to hold as well: with BC present, a limit of
// 16 gives false and 17 gives true. The limit is read from the argument and not from the device,
// so smaller limits passed in can turn the result off on a capable device.
bool compressed_textures_of(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits) {
  namespace c = vesk_gpu::c;
  const bool feature = device.has_feature(c::WGPUFeatureName::TextureCompressionBC) ||
                       device.has_feature(c::WGPUFeatureName::TextureCompressionETC2) ||
                       device.has_feature(c::WGPUFeatureName::TextureCompressionASTC);
  return feature && limits.max_sampled_textures_per_shader_stage >= 17;
}

// Most values are copied straight across. Two are derived: float_targets is true just for an
// rgba16_float HDR format, and keep_local_indices turns a nonzero setting into true. The
// compression flag is a parameter because it depends on the device, which this function does not
// query.
SceneShaderConfig scene_shader_config_of(const FrameRendererConfig& config, bool compressed_textures) {
  return SceneShaderConfig{
      .cascades = config.cascades,
      .cascade_size = config.cascade_size,
      .local_shadows = config.local_shadows,
      .local_atlas_size = config.local_atlas_size,
      .check_texture_limit = config.check_texture_limit,
      .max_sampled_textures = config.max_sampled_textures,
      .color_format = config.hdr_format,
      .depth_format = config.depth_format,
      .hdr_restricted = config.hdr_restricted,
      .pcss = config.pcss,
      .screen_space = config.screen_space,
      .skin_palette_texture = config.skin_palette_texture,
      .not_gl = config.not_gl,
      .clustered = config.clustered,
      .float_targets = config.hdr_format == vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
      .block_textures = compressed_textures,
      .keep_local_indices = config.keep_local_indices != 0,
  };
}

// Everything a construction carries between polls. It sits behind a unique_ptr, so moving a
// FrameRendererBuild hands over the pointer and leaves the builds inside at their addresses.
struct FrameRendererBuild::State {
  State(std::shared_ptr<GpuContext> on, FrameRendererConfig configured, const FrameRendererDevice& device_facts)
      : context(std::move(on)), config(std::move(configured)), facts(device_facts) {}

  std::shared_ptr<GpuContext> context;
  FrameRendererConfig config;
  FrameRendererDevice facts;
  // Names the build that poll will ask next; it changes together with the start of that build, so
  // the matching optional is filled whenever its step is polled again.
  FrameRendererStep step = FrameRendererStep::scene_pass;
  // Null until the first poll, which uses that to tell that the scene pass build has not been
  // started. It is filled part by part and moved out to the caller at the end.
  std::unique_ptr<FrameRenderer> made;
  // Only the running step's build is alive.
  std::optional<ScenePassBuild> scene_pass;
  std::optional<ParticlePipelinesBuild> particles;
  std::optional<LightShaftBuild> light_shafts;
  std::optional<ScenePostStackBuild> post_stack;
  std::optional<UiCompositeBuild> ui_composite;
  std::optional<VectorPipelinesBuild> vector;
  std::optional<DebugLinesBuild> debug_lines;
  // Serves two steps in turn, first for the HDR format and then for the output format; step tells
  // which of the two is running.
  std::optional<LayerCompositeBuild> layer_composite;

  // Follows pipeline_store without a check, so the configuration has to carry one.
  std::shared_ptr<PipelineCache> cache() const { return config.pipeline_store->pipelines; }
  const vesk_gpu::Device& device() const { return config.device; }
  // Particles, light shafts and the post stack all take this one answer, so their programs agree
  // on how depth is read.
  bool depth_texel_fetch() const { return config.pcss; }

  // Drops the builds in the reverse of their step order and the partly filled renderer last.
  // Resetting an empty optional or a null pointer does nothing, so this can run at any step, and
  // again from the destructor after a failure.
  void release() {
    layer_composite.reset();
    debug_lines.reset();
    vector.reset();
    ui_composite.reset();
    post_stack.reset();
    light_shafts.reset();
    particles.reset();
    scene_pass.reset();
    made.reset();
  }
  // The error is taken by value, so it outlives the release of the build that reported it. Moving
  // to finished makes a later poll stop the program.
  std::unexpected<RenderError> fail(RenderError error) {
    release();
    step = FrameRendererStep::finished;
    return std::unexpected(std::move(error));
  }
  // Shared by the two ways into this step: from the particles when no light shafts are wanted, and
  // from the light shafts otherwise.
  void start_post_stack() {
    post_stack.emplace(post_stack_pipelines(PostStackInputs{.gpu = context,
                                                            .shared = config.pipeline_store,
                                                            .scene_format = config.hdr_format,
                                                            .output_format = config.output_format,
                                                            .compute = config.compute,
                                                            .depth_texel_fetch = depth_texel_fetch()}));
    step = FrameRendererStep::post_stack;
  }
};

// Only stores the inputs; the first poll starts the first build.
FrameRendererBuild::FrameRendererBuild(std::shared_ptr<GpuContext> context, FrameRendererConfig config,
                                       FrameRendererDevice facts)
    : state_(std::make_unique<State>(std::move(context), std::move(config), facts)) {}
FrameRendererBuild::FrameRendererBuild(FrameRendererBuild&&) noexcept = default;
FrameRendererBuild& FrameRendererBuild::operator=(FrameRendererBuild&&) noexcept = default;
FrameRendererBuild::~FrameRendererBuild() {
  // A moved-from object has no State, so there is nothing to release.
  if (state_) state_->release();
}

// Like poll, this follows state_ unchecked and must not be called on a moved-from object.
FrameRendererStep FrameRendererBuild::step() const { return state_->step; }

std::optional<std::expected<std::unique_ptr<FrameRenderer>, RenderError>> FrameRendererBuild::poll(
    const vesk::Waker& waker) {
  State& s = *state_;
  using Step = FrameRendererStep;
  // The break in each step leaves the switch, not the loop, so a build that was just started is
  // polled in the same call. That poll is what hands it the waker; returning empty without it
  // could leave the caller waiting for a wake-up that nobody arranged.
  for (;;) {
    switch (s.step) {
      case Step::finished: vesk::fatal("frame renderer construction polled after it finished");
      case Step::scene_pass: {
        // Later polls of this step find the renderer present and go on with the build already
        // running instead of starting another.
        if (!s.made) {
          // 1, 2. The device facts, then the scene pass.
          s.made = std::make_unique<FrameRenderer>();
          const bool compressed = compressed_textures_of(s.device(), s.facts.limits);
          s.scene_pass.emplace(scene_pass_construct(s.config.pipeline_store, s.config.device, s.config.queue,
                                                    s.facts.limits, scene_shader_config_of(s.config, compressed)));
        }
        // The result has two layers: the outer optional is empty while the build is pending, and
        // the expected inside it holds the part or the error. The later steps read theirs in the
        // same way.
        auto done = s.scene_pass->poll(waker);
        if (!done) return std::nullopt;
        // The result already lives in done, so the build can be dropped before its outcome is
        // read.
        s.scene_pass.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->scene_pass = std::move(**done);
        // 3 to 5. Soft particles, the four sprite pipelines, the particle buffers.
        s.particles.emplace(
            build_particle_pipelines(s.cache(), s.device(), s.config.hdr_format, s.depth_texel_fetch()));
        s.step = Step::particles;
        break;
      }
      case Step::particles: {
        auto done = s.particles->poll(waker);
        if (!done) return std::nullopt;
        s.particles.reset();
        if (!*done) return s.fail(std::move(done->error()));
        // Moving the optional first makes both dereferences yield rvalues, so the part is moved
        // out rather than copied.
        s.made->particles = **std::move(done);
        // 6. Light shafts only where the froxel volume cannot be rendered.
        if (!light_shafts_wanted(s.config.hdr_format)) {
          s.start_post_stack();
          break;
        }
        // The light shafts take their defines and two group layouts from the finished scene pass,
        // so they cannot be started before it.
        const ScenePass& pass = *s.made->scene_pass;
        const LightShaftInputs inputs{.hdr_format = s.config.hdr_format,
                                      .depth_texel_fetch = s.depth_texel_fetch(),
                                      .lighting_defines = scene_lighting_defines(pass.config),
                                      .scene_group0 = pass.layouts.group0.handle,
                                      .scene_lights = pass.layouts.lights.handle};
        s.light_shafts.emplace(build_light_shafts(s.cache(), s.device(), inputs));
        s.step = Step::light_shafts;
        break;
      }
      case Step::light_shafts: {
        auto done = s.light_shafts->poll(waker);
        if (!done) return std::nullopt;
        s.light_shafts.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->light_shafts = **std::move(done);
        // 7. The post stack.
        s.start_post_stack();
        break;
      }
      case Step::post_stack: {
        auto done = s.post_stack->poll(waker);
        if (!done) return std::nullopt;
        s.post_stack.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->post_stack = std::move(**done);
        // 8. The UI composite for the output, decoding the stored sRGB for an sRGB target.
        s.ui_composite.emplace(ui_composite_new(s.cache(), s.device(), s.config.output_format,
                                                /*target_premultiplied=*/false,
                                                /*decode_srgb=*/vesk_gpu::is_srgb(s.config.output_format)));
        s.step = Step::ui_composite;
        break;
      }
      case Step::ui_composite: {
        auto done = s.ui_composite->poll(waker);
        if (!done) return std::nullopt;
        s.ui_composite.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->ui_composite = **std::move(done);
        // 9. The vector layer: four samples only where both of its formats guarantee them.
        s.vector.emplace(*s.context, s.config.output_format,
                         vector_sample_count(s.facts.rgba8_unorm, s.facts.depth24_plus_stencil8));
        s.step = Step::vector;
        break;
      }
      case Step::vector: {
        auto done = s.vector->poll(waker);
        if (!done) return std::nullopt;
        s.vector.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->vector = **std::move(done);
        // 10. Debug lines.
        s.debug_lines.emplace(build_debug_lines(s.cache(), s.device(), s.config.output_format));
        s.step = Step::debug_lines;
        break;
      }
      case Step::debug_lines: {
        auto done = s.debug_lines->poll(waker);
        if (!done) return std::nullopt;
        s.debug_lines.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->debug_lines = **std::move(done);
        // 11. The layer composite into the HDR format, without sRGB encoding.
        s.layer_composite.emplace(layer_composite_new(s.cache(), s.device(), s.config.hdr_format, false));
        s.step = Step::hdr_layer_composite;
        break;
      }
      case Step::hdr_layer_composite: {
        auto done = s.layer_composite->poll(waker);
        if (!done) return std::nullopt;
        // Empties the slot that the output format's composite takes over just below.
        s.layer_composite.reset();
        if (!*done) return s.fail(std::move(done->error()));
        s.made->hdr_layer_composite = **std::move(done);
        // Then into the output format, encoding sRGB only for a target that does not store it.
        s.layer_composite.emplace(layer_composite_new(s.cache(), s.device(), s.config.output_format,
                                                      !vesk_gpu::is_srgb(s.config.output_format)));
        s.step = Step::output_layer_composite;
        break;
      }
      case Step::output_layer_composite: {
        auto done = s.layer_composite->poll(waker);
        if (!done) return std::nullopt;
        s.layer_composite.reset();
        if (!*done) return s.fail(std::move(done->error()));
        // 12. The renderer: no pass timer, an empty map, the configuration, the settings at 1.
        FrameRenderer& made = *s.made;
        made.output_layer_composite = **std::move(done);
        made.pass_timer.reset();
        made.pipeline_store = s.config.pipeline_store;
        made.cache.clear();
        // A copy, since State keeps its own configuration until it is destroyed.
        made.configuration = s.config;
        made.frame_settings = {1, 1, 1};
        // Set before the renderer leaves. The move then makes s.made null, so the release in the
        // destructor does not touch what the caller now owns.
        s.step = Step::finished;
        return std::expected<std::unique_ptr<FrameRenderer>, RenderError>(std::move(s.made));
      }
    }
  }
}

FrameRendererBuild frame_renderer_construct(std::shared_ptr<GpuContext> context, FrameRendererConfig config,
                                            FrameRendererDevice facts) {
  return FrameRendererBuild(std::move(context), std::move(config), facts);
}

// Hands out copies of the stored context and facts, so it can be called again for another
// configuration.
std::unique_ptr<FrameRendererStage> SceneFrameRendererSteps::construct(FrameRendererConfig config) const {
  return std::make_unique<FrameRendererBuild>(context_, std::move(config), facts_);
}

void SceneFrameRendererSteps::bind_albedo(FrameRenderer& frame, const vesk_gpu::Device& device,
                                          const AlbedoResources& albedo) const {
  // The scene pass is dereferenced next, so a renderer whose pass was never filled in stops the
  // program here.
  if (!frame.scene_pass) vesk::fatal("a frame renderer built by frame_renderer_construct has a scene pass");
  frame.scene_pass->bind_albedo(device, albedo);
}

}  // namespace vesk_render
