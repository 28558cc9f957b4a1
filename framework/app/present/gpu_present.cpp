/*
 * Draws a window's frame through the GPU compositor, and also writes scene views to PNG files and
 * answers questions about the GPU presenter. A draw brings fonts and images up to date, builds one
 * host frame in physical pixels, then prepares and presents it. When memory runs out, that last
 * step is repeated with caches dropped and settings lowered until it succeeds or nothing is left
 * to lower. Requested captures are read back afterwards from the same presenter, so they come
 * after the present.
 */
#include "framework/app/present/gpu_present.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "framework/app/capture/capture_file.h"
#include "framework/app/paint_images/image_overrides.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/present/scene_error_mapping.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/memory_ladder.h"
#include "framework/gpu_render/scene_view_capture.h"

namespace vesk_app {
namespace {

constexpr std::string_view kNotDrawn = "the scene was not drawn";

// Only a GpuFault that holds OutOfMemory counts; any other error leaves the memory ladder at once.
bool is_out_of_memory(const vesk_render::RenderError& error) {
  const auto* fault = std::get_if<vesk_render::GpuFault>(&error);
  return fault != nullptr && std::holds_alternative<vesk_render::OutOfMemory>(*fault);
}

// What the presenter can make again on demand, let go so the next try has the memory.
void release_rebuildable_state(vesk_render::SurfacePresenter& presenter) {
  presenter.viewport_renderers.clear();
  presenter.scene_targets.clear();
  presenter.graph_pool = {};
  presenter.target_state = vesk_render::kTargetStateNone;
}

// NaN and negative values become 0, and halves round up, so 2.5 gives 3. The limit is compared as
// a double because a float cannot hold 2147483647 exactly, and casting a value out of range would
// be undefined.
std::int32_t edge(float value) {
  if (std::isnan(value) || value <= 0.0F) return 0;
  const double rounded = std::round(static_cast<double>(value));
  return rounded >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(rounded);
}

// Stays at the maximum, since adding one there would overflow a signed integer.
std::int32_t one_past(std::int32_t value) {
  return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

PresentOutcome outcome_of(vesk_render::PresentStatus status) {
  switch (status) {
    case vesk_render::PresentStatus::occluded: return PresentOutcome::occluded;
    case vesk_render::PresentStatus::timeout: return PresentOutcome::timeout;
    case vesk_render::PresentStatus::outdated_again: return PresentOutcome::outdated;
    case vesk_render::PresentStatus::lost_again: return PresentOutcome::lost;
    case vesk_render::PresentStatus::presented:
    case vesk_render::PresentStatus::presented_after_reconfigure: return PresentOutcome::presented;
  }
  return PresentOutcome::presented;
}

}  // namespace

// The attempt may run many times, so it must be repeatable from the start. After each
// out-of-memory error the rebuildable state goes first, then the settings take one step down; when
// no step remains, the last error is returned.
std::expected<vesk_render::PresentStatus, vesk_render::RenderError> render_down_the_memory_ladder(
    vesk_render::SurfacePresenter& presenter, const FrameAttempt& attempt) {
  while (true) {
    auto result = attempt(presenter);
    if (result || !is_out_of_memory(result.error())) return result;
    release_rebuildable_state(presenter);
    if (!vesk_render::memory_ladder_step_down(presenter.render_config, presenter.post_switches)) return result;
  }
}

vesk_render::PixelRect physical_scene_rect(const vesk_render::PixelRect& frame_rect, float f, float g) {
  const std::int32_t x0 = edge(static_cast<float>(frame_rect.x0) * f);
  const std::int32_t y0 = edge(static_cast<float>(frame_rect.y0) * g);
  // The far edge is kept at least one pixel past the near one, so a small view does not vanish. At
  // a scale of 1.5, edges 10 and 20 become 15 and 30, while 10 and 10 become 15 and 16.
  const std::int32_t x1 = std::max(edge(static_cast<float>(frame_rect.x1) * f), one_past(x0));
  const std::int32_t y1 = std::max(edge(static_cast<float>(frame_rect.y1) * g), one_past(y0));
  return {x0, y0, x1, y1};
}

std::expected<PresentOutcome, PresentError> draw_gpu_host_frame(GpuSurfacePresenter& presenter,
                                                                const GpuFrameInput& input, const vesk::Clock& clock) {
  vesk_render::SurfacePresenter& compositor = presenter.compositor;
  vesk_render::CompositorLayers& layers = compositor.parts.layers;
  // Fonts are compared by fingerprint, so an unchanged stack is not copied and its caches survive.
  // When it does change, glyphs and text runs made with the old fonts must go with it.
  if (input.fonts != nullptr && input.fonts->fingerprint() != layers.font_stack.fingerprint()) {
    layers.glyph_caches = {};
    layers.text_runs = {};
    layers.font_stack = *input.fonts;
  }
  vesk_render::RendererImageSink sink(layers.images);
  // Resolved once, outside the retried part, so running down the memory ladder does not request
  // images again.
  PaintImageResolution images = resolve_paint_images(presenter.paint_images, input.ops, sink, clock);

  // The divisor is at least 1, so a frame of zero width does not divide by zero. A target 1500
  // wide for a frame 1000 wide gives 1.5.
  const float f = static_cast<float>(compositor.target_size.width) / static_cast<float>(std::max(input.frame_width, 1U));
  const float g =
      static_cast<float>(compositor.target_size.height) / static_cast<float>(std::max(input.frame_height, 1U));
  vesk_render::HostFrame frame;
  frame.post_block = input.environment;
  frame.clear_color = input.background;
  // Resolution hands back ops only in some cases; otherwise the input's ops are copied and the
  // caller's list stays untouched.
  frame.ops = images.ops ? std::move(*images.ops) : input.ops;
  frame.scale = f;
  if (input.scenes) {
    // With scene views present and the UI not painted, the ops are dropped, so the views are drawn
    // without it.
    if (!input.scenes->views.empty() && !input.scenes->ui_painted) frame.ops.clear();
    for (const auto& view : input.scenes->views) {
      frame.scene_viewports.push_back({view.name, view.scene, physical_scene_rect(view.rect, f, g)});
    }
    frame.scene_images = input.scenes->images;
  }

  // Each try prepares again, because the release before a retry threw away targets and renderers
  // that the earlier preparation may have made. The host frame itself is the same for every try.
  const auto rendered = render_down_the_memory_ladder(compositor, [&](vesk_render::SurfacePresenter& target) {
    auto prepared = vesk_render::frame_compositor_prepare_blocking(target, frame);
    if (!prepared) return std::expected<vesk_render::PresentStatus, vesk_render::RenderError>(
        std::unexpected(std::move(prepared.error())));
    return vesk_render::present_with(target, frame, clock);
  });
  if (!rendered) {
    // Tested before the scene case, so running out of memory is reported as such even when the
    // frame has scene views.
    if (is_out_of_memory(rendered.error())) return std::unexpected(present_error::GpuOutOfMemory{});
    if (input.scenes) return std::unexpected(present_error::Scene{scene_error_from_render_error(rendered.error())});
    return std::unexpected(present_error::Gpu{fmt::format("gpu present: {}", vesk_render::to_string(rendered.error())),
                                              present_error::kGpuDrawOperation});
  }
  if (input.scenes) {
    for (const auto& capture : input.scenes->captures) {
      if (capture.path.empty()) continue;
      // The first capture that fails ends the call with its error, and the captures after it are
      // not written.
      if (auto captured = capture_scene_view(presenter, capture.view, capture.path); !captured) {
        return std::unexpected(present_error::Scene{std::move(captured.error())});
      }
    }
  }
  return outcome_of(*rendered);
}

std::expected<void, SceneError> capture_scene_view(GpuSurfacePresenter& presenter, std::string_view view,
                                                   const std::string& path) {
  std::optional<vesk_render::SceneViewPixels> pixels = vesk_render::read_scene_view_pixels(presenter.compositor, view);
  if (!pixels) return std::unexpected(scene_error::Screenshot{path, std::string(kNotDrawn)});
  auto png = encode_rgba8_png(std::move(pixels->rgba), pixels->width, pixels->height);
  if (!png) return std::unexpected(scene_error::Screenshot{path, std::move(png.error())});
  const std::filesystem::path file(path);
  // A bare file name has no parent, and asking to create an empty path would fail. Directories
  // that already exist are no error.
  if (file.has_parent_path()) {
    std::error_code made;
    std::filesystem::create_directories(file.parent_path(), made);
    if (made) return std::unexpected(scene_error::Screenshot{path, made.message()});
  }
  if (auto written = write_file_replacing(file, *png); !written) {
    return std::unexpected(scene_error::Screenshot{path, std::strerror(written.error())});
  }
  return {};
}

std::optional<GpuAdapterReport> gpu_adapter_report(const PresenterSlot& slot) {
  const auto* gpu = std::get_if<GpuPresenterState>(&slot);
  if (gpu == nullptr || !gpu->presenter) return std::nullopt;
  // The tier is read from the live render_config, the one the memory ladder steps down, so it is
  // the setting now in use and not necessarily the one first chosen.
  return GpuAdapterReport{gpu->presenter->adapter_name, gpu->presenter->backend_name,
                          gpu->presenter->compositor.render_config.scene.tier};
}

bool window_image_work_pending(const PresenterSlot& slot, const PaintImageState& window_state) {
  // A GPU presenter tracks image requests in a state of its own, so the window's state is asked
  // only when the slot holds no such presenter. On the GPU, image fits still pending in the
  // compositor count as work too.
  if (const auto* gpu = std::get_if<GpuPresenterState>(&slot); gpu != nullptr && gpu->presenter) {
    return image_work_pending(gpu->presenter->paint_images) ||
           vesk_render::image_fits_pending(gpu->presenter->compositor.parts.layers.images);
  }
  return image_work_pending(window_state);
}

}  // namespace vesk_app
