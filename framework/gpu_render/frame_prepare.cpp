/*
 * Brings a presenter's GPU objects up to date with one host frame, as a resumable state machine
 * driven by poll. A changed quality tier goes to the existing renderers first; then missing scene
 * images and viewports are created and each is updated with its scene; last come the post stack,
 * its passes and the side layers, if the frame has a post block. Each wait keeps its unfinished
 * work in the state, so a later poll continues at the same stage. Finished objects go into the
 * presenter as they complete, so a failed prepare leaves them for the next one to reuse.
 */
#include "framework/gpu_render/frame_prepare.h"

#include <algorithm>
#include <variant>

#include "framework/base/fatal.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/side_layer.h"

namespace vesk_render {

namespace {

// One state per await, in step order.
enum class Stage : std::uint8_t {
  // The tier stages walk only the renderers that existed when the prepare began; a new renderer
  // takes the tier in its own image_tier or viewport_tier stage before it is installed.
  start,
  tier_viewports,
  tier_targets,
  // The three image stages form a loop over the frame's scene images, and the three viewport
  // stages a loop over its viewports. The tier stage is skipped for a name that already has a
  // renderer.
  image_new,
  image_tier,
  image_update,
  viewport_new,
  viewport_tier,
  viewport_update,
  post_stack,
  post_viewport,
  post_composite,
  emissive_layer,
  post_bypass_layer,
  // Both end states make a further poll fatal; poisoned is the one left behind by an exception.
  finished,
  poisoned,
};

// The reference points into the presenter's port or at a function static, so it must not be kept
// across a change of presenter.scene_renderers.
const SceneRendererPort& scene_port_of(const SurfacePresenter& presenter) {
  static const SceneRendererPort default_port;
  return presenter.scene_renderers ? *presenter.scene_renderers : default_port;
}

const PostStackPort& post_port_of(const SurfacePresenter& presenter) {
  static const PostStackPort default_port;
  return presenter.post_stacks ? *presenter.post_stacks : default_port;
}

using Outcome = std::expected<void, RenderError>;

}  // namespace

// One push anywhere in the list is enough. An empty list gives false, so it never causes a layer
// to be built.
bool has_post_bypass_push(const std::vector<vesk_ui::PaintOp>& ops) {
  return std::any_of(ops.begin(), ops.end(), [](const vesk_ui::PaintOp& op) {
    return std::holds_alternative<vesk_ui::PaintOp::PostBypassPush>(op.value);
  });
}

// With nothing applied yet the answer is false, so a presenter's first prepare goes through the
// tier stages.
bool tier_already_applied(const std::optional<QualityTier>& applied, const QualityTier& tier) {
  return applied && *applied == tier;  // the scale compared as a float: NaN never equal
}

// Selector 0 gives mode 2, and every other value, such as 1 or 7, gives mode 1.
std::uint8_t ui_render_mode_for(std::uint8_t selector) { return selector == 0 ? 2 : 1; }

// Does nothing until the layer has been built, so a caller that has just made one must install it
// first.
void set_post_bypass(CompositorLayers& layers, bool on) {
  std::optional<SideLayer>& layer = layers.side_layers.post_bypass_layer;
  if (!layer) return;
  // Compared with the old flag before that is overwritten below, so the retained frame is dropped
  // only on a real change; repeating the same value keeps it.
  if (on != layer->active) {
    if (auto root = layers.retained_surfaces.find(""); root != layers.retained_surfaces.end()) root->second.frame.reset();
  }
  layer->active = on;
  // Switching off also clears the content and drawn flags, so a later switch on does not start
  // with marks from an earlier use.
  if (!on) {
    layer->has_content = false;
    layer->drawn = false;
  }
}

struct FramePrepare::State {
  SurfacePresenter* presenter = nullptr;
  const HostFrame* frame = nullptr;
  Stage stage = Stage::start;
  QualityTier tier;
  // The scene settings as the prepare began, which every awaited step is handed.
  SceneSettings settings_copy;
  // Counts through scene_images, then goes back to 0 and counts through scene_viewports.
  std::size_t index = 0;
  // This iterator and the next are held across polls, so the entry they stand on must not be
  // erased from the presenter's maps while the tier stages run.
  ViewportRenderers::iterator viewport_it;
  SceneTargets::iterator target_it;
  // The future of the await in progress, and what an earlier await of the same entry made.
  std::unique_ptr<SceneStep> step;
  std::unique_ptr<SceneRendererBuild> renderer_build;
  std::unique_ptr<SceneRenderer> made;
  std::unique_ptr<PostStackBuild> post_build;
  std::unique_ptr<PostStack> post_stack;
  vesk_gpu::TextureFormat post_format{};
  std::optional<SceneViewportPassBuild> viewport_build;
  std::optional<SceneViewportPass> viewport_pass;
  std::optional<UiCompositeBuild> composite_build;
  std::optional<SideLayerBuild> layer_build;

  // Polls the scene step in `step`, made by `start` on the first poll.
  template <class Start>
  std::optional<Outcome> await_step(const vesk::Waker& waker, Start&& start) {
    // start runs only when no step is pending, so each entry's work begins once and is not begun
    // again on every wake.
    if (!step) step = start();
    auto done = step->poll(waker);
    if (!done) return std::nullopt;
    // Cleared after a failure as well as a success; a leftover step would be polled in place of
    // the next entry's.
    step.reset();
    return std::move(*done);
  }

  // Polls the construction `start` makes on the first poll; the new renderer lands in `made`.
  template <class Start>
  std::optional<Outcome> await_renderer(const vesk::Waker& waker, Start&& start) {
    if (!renderer_build) renderer_build = start();
    auto done = renderer_build->poll(waker);
    if (!done) return std::nullopt;
    renderer_build.reset();
    if (!*done) return std::unexpected(std::move(done->error()));
    made = std::move(**done);
    return Outcome();
  }

  // The tier applied to the renderer in `made`, which a failure releases.
  std::optional<Outcome> await_new_renderer_tier(const vesk::Waker& waker, const SceneSettings& settings,
                                                 const QualityTier& applied) {
    // await_step has already destroyed the finished step by the time a failure releases the
    // renderer, so no step outlives the renderer it came from.
    auto done = await_step(waker, [&] { return made->apply_quality_tier(settings, applied); });
    if (done && !*done) made.reset();
    return done;
  }

  std::optional<Outcome> run(const vesk::Waker& waker);
  Outcome finish(Outcome outcome);
};

// Loops through stages until an await is pending, which gives nullopt, or the work ends. Every end
// by return goes through finish, so GPU faults are collected whichever stage stops; a new exit
// must do the same.
std::optional<Outcome> FramePrepare::State::run(const vesk::Waker& waker) {
  SurfacePresenter& p = *presenter;
  const HostFrame& f = *frame;
  const SceneSettings& settings = settings_copy;
  CompositorLayers& layers = p.parts.layers;
  for (;;) {
    switch (stage) {
      case Stage::start:
        // The settings reference above names this copy, so it is filled here, before a later stage
        // passes it on.
        settings_copy = p.render_config.scene;
        tier = quality_active_tier(p.render_config);
        if (tier_already_applied(p.applied_tier, tier)) {
          stage = Stage::image_new;
          index = 0;
        } else {
          viewport_it = p.viewport_renderers.begin();
          stage = Stage::tier_viewports;
        }
        break;
      case Stage::tier_viewports: {
        if (viewport_it == p.viewport_renderers.end()) {
          const std::uint8_t mode = ui_render_mode_for(p.render_config.ui_render_selector);
          // Reached once every viewport has taken the tier. The retained frames are dropped only
          // if the mode differs, so a tier change alone does not discard them here.
          if (mode != layers.ui_render_mode) {
            layers.ui_render_mode = mode;
            for (auto& [key, surface] : layers.retained_surfaces) surface.frame.reset();
          }
          target_it = p.scene_targets.begin();
          stage = Stage::tier_targets;
          break;
        }
        auto done = await_step(waker, [&] { return viewport_it->second->apply_quality_tier(settings, tier); });
        if (!done) return std::nullopt;
        // applied_tier keeps its old value on this path, so the next prepare that wants this tier
        // starts again from the first viewport.
        if (!*done) return finish(std::move(*done));
        ++viewport_it;
        break;
      }
      case Stage::tier_targets: {
        if (target_it == p.scene_targets.end()) {
          p.applied_tier = tier;  // only once every scene took it
          stage = Stage::image_new;
          index = 0;
          break;
        }
        auto done = await_step(waker, [&] { return target_it->second.renderer->apply_quality_tier(settings, tier); });
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        ++target_it;
        break;
      }
      case Stage::image_new: {
        // Holds at once for a frame without scene images, as 0 equals 0. The index must return to
        // 0 here because the viewport loop uses it next.
        if (index == f.scene_images.size()) {
          stage = Stage::viewport_new;
          index = 0;
          break;
        }
        // A known name goes straight to its update. If a name occurs twice in one frame, the
        // second entry finds the first one's target and updates the same renderer again.
        if (find_scene_target(p.scene_targets, f.scene_images[index].name)) {
          stage = Stage::image_update;
          break;
        }
        // A new scene image starts at 1 × 1; its first encode sizes it.
        auto done = await_renderer(waker, [&] { return scene_port_of(p).scene_renderer_new(p.gpu, 1, 1); });
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        stage = Stage::image_tier;
        break;
      }
      case Stage::image_tier: {
        auto done = await_new_renderer_tier(waker, settings, p.applied_tier.value_or(tier));
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        // Installed only after the tier was applied, so an untuned renderer never enters the map.
        // If the update that follows fails, the target stays, and the next prepare goes directly
        // to updating it.
        p.scene_targets.emplace(f.scene_images[index].name, SceneTarget{std::move(made), {}});
        stage = Stage::image_update;
        break;
      }
      case Stage::image_update: {
        const SceneImageRequest& image = f.scene_images[index];
        auto done = await_step(waker, [&] {
          // Looked up when the step starts, not on each poll; the scene is read from the host
          // frame, not from a copy kept here.
          return find_scene_target(p.scene_targets, image.name)->renderer->update_frame(image.scene);
        });
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        ++index;
        stage = Stage::image_new;
        break;
      }
      case Stage::viewport_new: {
        if (index == f.scene_viewports.size()) {
          stage = Stage::post_stack;
          break;
        }
        const SceneViewportRequest& view = f.scene_viewports[index];
        if (find_viewport_renderer(p.viewport_renderers, view.name)) {
          stage = Stage::viewport_update;
          break;
        }
        auto done = await_renderer(waker, [&] {
          // The size counts only here: later frames size the renderer when they encode it.
          const std::optional<float> scale =
              p.applied_tier ? std::optional<float>(p.applied_tier->render_scale) : std::nullopt;
          const TargetSize size = scene_target_extent(scale, view.rect);
          return scene_port_of(p).scene_renderer_new(p.gpu, size.width, size.height);
        });
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        stage = Stage::viewport_tier;
        break;
      }
      case Stage::viewport_tier: {
        auto done = await_new_renderer_tier(waker, settings, p.applied_tier.value_or(tier));
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        // Viewport renderers receive the timing flag before they are installed; the scene image
        // stages make no such call.
        made->set_gpu_pass_timing(p.gpu_pass_timing);
        p.viewport_renderers.emplace(f.scene_viewports[index].name, std::move(made));
        stage = Stage::viewport_update;
        break;
      }
      case Stage::viewport_update: {
        const SceneViewportRequest& view = f.scene_viewports[index];
        auto done = await_step(
            waker, [&] { return find_viewport_renderer(p.viewport_renderers, view.name)->update_frame(view.scene); });
        if (!done) return std::nullopt;
        if (!*done) return finish(std::move(*done));
        ++index;
        stage = Stage::viewport_new;
        break;
      }
      case Stage::post_stack: {
        // Without a post block the prepare ends here, and any ui_post or side layer from an
        // earlier frame stays in place.
        if (!f.post_block) return finish({});
        if (p.ui_post) {
          stage = Stage::emissive_layer;
          // The stack is reused, but its colour tables are still synced on every prepare with a
          // post block, as each frame brings its own list.
          if (auto synced = sync_color_luts(*p.gpu, p.ui_post->stack->luts, f.color_luts); !synced) {
            return finish(std::move(synced));
          }
          break;
        }
        if (!post_build) {
          // Chosen together with the stack and kept for the next two stages, so that the stack,
          // the viewport pass and the composite all use one intermediate format.
          post_format = choose_post_format(p.gpu->adapter);
          PostStackRequest request{.gpu = p.gpu,
                                   .shared = device_shared_state(*p.gpu),
                                   .intermediate_format = post_format,
                                   .output_format = p.format,
                                   .setting_a = static_cast<std::uint8_t>(p.gpu->backend),
                                   .setting_b = static_cast<std::uint8_t>(p.gpu->skin_palette_source)};
          post_build = post_port_of(p).post_stack_pipelines(request);
        }
        auto done = post_build->poll(waker);
        if (!done) return std::nullopt;
        post_build.reset();
        if (!*done) return finish(std::unexpected(std::move(done->error())));
        post_stack = std::move(**done);
        stage = Stage::post_viewport;
        break;
      }
      case Stage::post_viewport: {
        // The last argument is false, where the compositor's own Rgba8Unorm pass gets true: the
        // scene is written to the intermediate format without sRGB encoding.
        if (!viewport_build) viewport_build.emplace(p.gpu->device, device_pipeline_cache(*p.gpu), post_format, false);
        auto done = viewport_build->poll(waker);
        if (!done) return std::nullopt;
        viewport_build.reset();
        if (!*done) {
          // Nothing has reached the presenter yet, so the next prepare with a post block builds
          // the stack and both passes again.
          post_stack.reset();
          return finish(std::unexpected(std::move(done->error())));
        }
        viewport_pass = std::move(**done);
        stage = Stage::post_composite;
        break;
      }
      case Stage::post_composite: {
        if (!composite_build) {
          composite_build.emplace(device_pipeline_cache(*p.gpu), p.gpu->device, post_format,
                                  /*target_premultiplied=*/false, /*decode_srgb=*/true);
        }
        auto done = composite_build->poll(waker);
        if (!done) return std::nullopt;
        composite_build.reset();
        if (!*done) {
          post_stack.reset();
          viewport_pass.reset();
          return finish(std::unexpected(std::move(done->error())));
        }
        // The three parts are installed together, so ui_post is either absent or complete. That is
        // what allows the post_stack stage to skip all three builds when it is set.
        p.ui_post = UiPost{std::move(post_stack), post_format, std::move(*viewport_pass), std::move(**done)};
        viewport_pass.reset();
        // If the sync fails, ui_post stays installed, and the next prepare retries the sync
        // without rebuilding the stack.
        if (auto synced = sync_color_luts(*p.gpu, p.ui_post->stack->luts, f.color_luts); !synced) {
          return finish(std::move(synced));
        }
        stage = Stage::emissive_layer;
        break;
      }
      case Stage::emissive_layer: {
        const std::optional<SideLayer>& slot = layers.side_layers.emissive_layer;
        const vesk_gpu::TextureFormat format = p.ui_post->intermediate_format;
        const bool wanted = p.render_config.emissive_layers && f.post_block->emissive_glow != 0;
        // A layer in another format than the stack's does not match and is built anew. When the
        // layer is not wanted, an existing one is left as it is, flags included.
        if (!wanted || (slot && slot->format == format)) {
          stage = Stage::post_bypass_layer;
          break;
        }
        if (!layer_build) layer_build.emplace(*p.gpu, layers.ui.pipeline_layout, format, false);
        auto done = layer_build->poll(waker);
        if (!done) return std::nullopt;
        layer_build.reset();
        if (!*done) return finish(std::unexpected(std::move(done->error())));
        // The old layer is replaced only once the new one has been built, so a failed build leaves
        // it in place.
        layers.side_layers.emissive_layer = std::move(**done);
        layers.side_layers.emissive_layer->active = true;
        stage = Stage::post_bypass_layer;
        break;
      }
      case Stage::post_bypass_layer: {
        // A layer that already exists ends the prepare with its active flag untouched. Otherwise
        // the first frame that holds a push builds it.
        if (layers.side_layers.post_bypass_layer || !has_post_bypass_push(f.ops)) return finish({});
        // The emissive stage uses the same slot and clears it when its build ends, so it is empty
        // on the first poll here.
        if (!layer_build) {
          layer_build.emplace(*p.gpu, layers.ui.pipeline_layout,
                              vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}, true);
        }
        auto done = layer_build->poll(waker);
        if (!done) return std::nullopt;
        layer_build.reset();
        if (!*done) return finish(std::unexpected(std::move(done->error())));
        layers.side_layers.post_bypass_layer = std::move(**done);
        // Called after the layer is installed, since set_post_bypass returns early without one.
        set_post_bypass(layers, true);
        return finish({});
      }
      case Stage::finished:
      case Stage::poisoned:
        vesk::fatal("frame prepare polled after it ended");
    }
  }
}

// The GPU faults taken after the steps: a lasting device loss wins over the steps' error, an
// out-of-memory (or another captured fault) fails steps that succeeded.
Outcome FramePrepare::State::finish(Outcome outcome) {
  // Steps that succeeded return whatever the fault check gives. Steps that failed return their own
  // error if no fault is reported, and the reported fault otherwise.
  Outcome faults = take_gpu_faults(*presenter->gpu, outcome.has_value());
  if (outcome || !faults) return faults;
  return outcome;
}

FramePrepare::FramePrepare(SurfacePresenter& presenter, const HostFrame& frame)
    : state_(std::make_unique<State>()) {
  // Both are borrowed, so the presenter and the frame must outlive this object and stay at the
  // same address until the last poll.
  state_->presenter = &presenter;
  state_->frame = &frame;
}
FramePrepare::FramePrepare(FramePrepare&&) noexcept = default;
FramePrepare& FramePrepare::operator=(FramePrepare&&) noexcept = default;
FramePrepare::~FramePrepare() = default;

// A pending run leaves the stage alone, so the next poll resumes it. Any outcome, error included,
// ends the prepare for good; another attempt needs a new object.
std::optional<Outcome> FramePrepare::poll(const vesk::Waker& waker) {
  State& s = *state_;
  if (s.stage == Stage::finished) vesk::fatal("frame prepare polled after it finished");
  if (s.stage == Stage::poisoned) vesk::fatal("frame prepare polled after it failed with an exception");
  try {
    std::optional<Outcome> done = s.run(waker);
    if (done) s.stage = Stage::finished;
    return done;
  } catch (...) {
    // An exception may have left a stage half done, so the state is marked unusable before the
    // exception travels on to the caller.
    s.stage = Stage::poisoned;
    throw;
  }
}

std::expected<void, RenderError> frame_compositor_prepare_blocking(SurfacePresenter& presenter,
                                                                   const HostFrame& frame) {
  // Blocking keeps both references valid for the whole prepare, since neither can go out of scope
  // in the caller before this returns.
  return vesk_gpu::block_on(frame_compositor_prepare(presenter, frame));
}

}  // namespace vesk_render
