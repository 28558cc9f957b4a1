#include "framework/app/window_loop/window_frame.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/app/accessibility/accessibility_export.h"
#include "framework/app/capture/capture_jobs.h"
#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/host_window/frame_steps.h"
#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/host_window/window_metrics.h"
#include "framework/app/host_window/window_present.h"
#include "framework/app/host_window/window_services.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/present/window_presenters.h"
#include "framework/app/product_root/runtime_extraction.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_loop/loop_handler.h"
#include "framework/app/window_loop/present_retry.h"
#include "framework/app/window_loop/run_exit.h"
#include "framework/base/diagnostics.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/ui/runtime.h"

namespace vesk_app {
namespace {

// A fixed rate the application chose reaches the GPU compositor's own pacing too.
void reconfigure_gpu_rate(HostWindow& window) {
  auto* gpu = std::get_if<GpuPresenterState>(&window.presenter);
  if (gpu == nullptr || !gpu->presenter) return;
  vesk_render::frame_compositor_reconfigure(
      gpu->presenter->compositor,
      vesk_render::PresenterSettings{window.render_settings.fixed_rate, false, vesk_render::tier_from_adapter});
}

// The present step; none when the frame ends here: an error ended the loop, or a frame that failed
// to draw is tried again at the next one.
std::optional<WindowPresentResult> present_step(WindowedLoop& loop, HostWindow& window, ShellEventLoop& event_loop) {
  auto presented = present_window_frame(window, surface_frame_window(window, *loop.clock), *loop.clock);
  if (presented) {
    window.failed_presents_in_a_row = 0;
    return *std::move(presented);
  }
  // Out of memory at the lowest tier: the window goes on with a CPU presenter, from its next frame.
  if (std::holds_alternative<present_error::GpuOutOfMemory>(presented.error()) && loop.app.presenters) {
    auto replaced = replace_presenter_after_gpu_oom(event_loop.main_queue(), window, *loop.app.presenters);
    if (!replaced) end_loop_with_error(loop, event_loop, std::move(replaced.error()));
    return std::nullopt;
  }
  const std::string text = to_string(presented.error());
  if (retry_after(window.failed_presents_in_a_row, presented.error())) {
    vesk::diagnostic(fmt::format("vesk: present of window {} failed ({} in a row); drawing it again: {}", window.name,
                                 window.failed_presents_in_a_row, text));
    const NativeWindow& native = window.native_window;
    if (native) event_loop.main_queue().run("request redraw", [&native] { native->request_redraw(); });
    return std::nullopt;
  }
  end_loop_with_error(loop, event_loop, "present: " + text);
  return std::nullopt;
}

// The jobs the UI posted during this frame: its captures answered here, from the frame just
// presented, every other job by the drain. The resource is out of the world only while they run,
// so the job handlers can borrow the world; it always goes back before the frame goes on. Whether
// work is still pending is the schedule's concern, read at its own tick.
void host_requests_step(HostWindow& window, double frame_seconds, const vesk::Clock& clock) {
  HostWindowServices services(window);
  (void)vesk_host_services::host_services_tick(
      services, frame_seconds, {},
      [&window, &clock](vesk_host_services::HostFedServices& fed) { answer_posted_captures(window, fed, clock); });
}

void accessibility_step(HostWindow& window) {
  if (!window.accessibility) return;
  const std::vector<AccessibilityActionRequest> requests =
      export_accessibility_frame(&*window.accessibility, window.product_root.ui_host.frame, window_scale(window));
  for (const AccessibilityActionRequest& request : requests) {
    const HostEvent event{host_event::Accessibility{request}};
    (void)dispatch_host_input(window, event, input_modality_of(event));
  }
}

void presented_hooks(WindowedLoop& loop, std::size_t index, std::optional<double> interval) {
  AppLoop& app = loop.app;
  HostWindow& window = app.windows[index];
  if (!std::exchange(app.first_frame_done, true)) {
    for (const auto& hook : app.hooks) hook->first_frame();
    if (const auto report = gpu_adapter_report(window.presenter)) {
      const PresenterReport presenter{report->adapter, std::string(report->backend), report->quality};
      for (const auto& hook : app.hooks) hook->presenter_report(presenter);
    }
  }
  for (const auto& hook : app.hooks) hook->frame_presented(index, interval.has_value(), interval.value_or(0.0));
  if (index == 0 && !app.first_ready_frame_done &&
      !window_image_work_pending(window.presenter, window.surface_frame.paint_images)) {
    app.first_ready_frame_done = true;
    for (const auto& hook : app.hooks) hook->first_ready_frame();
  }
}

// Whether the window goes on drawing whatever its content: what changes with time alone (a
// motion, a smooth scroll, a held press's timers, a fade, images still decoding, a present in
// trouble, a scene) shows no write to the UI's state; a run that ends after a number of frames
// counts frames, not changes.
bool keeps_drawing(const HostWindow& window, const SurfaceFrameReport& report) {
  const ProductRoot& root = window.product_root;
  const vesk_ui::GestureState& gesture = root.ui_host.interaction.surface.gesture;
  const DocumentScroll& scroll = root.ui_host.frame.scroll;
  // Scene layers draw what their worlds hold, which no write to the UI's state tells of.
  const bool hosted = !window.surface_frame.placed_layers.empty() || !window.surface_frame.embedded_layers.empty();
  return report.settled == 0 || hosted || scroll.offset_y != scroll.second_offset_y || !gesture.pointers.empty() ||
         gesture.pending_tap.has_value() || gesture.press.has_value() || gesture.pending_activation.has_value() ||
         !window.input.pressed_buttons.empty() || window.fade.has_value() ||
         window.present_health.trouble_start.has_value() || window.frame_driver.frame_limit.has_value() ||
         window_image_work_pending(window.presenter, window.surface_frame.paint_images);
}

}  // namespace

const RuntimeViewExtraction& window_runtime_extraction() {
  static const RuntimeViewExtraction extract = [](ProductRoot& root, const std::optional<SurfaceProfile>& current,
                                                  std::uint64_t epoch) {
    return extract_runtime_view(root, current, epoch);
  };
  return extract;
}

SurfaceFrameWindow surface_frame_window(HostWindow& window, const vesk::Clock& clock) {
  std::optional<std::array<float, 4>> background;
  if (window.refused_backdrop && *window.refused_backdrop) background = (*window.refused_backdrop)();
  return {window.product_root,    window.text_field,   window.document, window_scale(window), window.clear_background,
          *window.view_surface, window_runtime_extraction(), clock,   background};
}

bool window_runs_frame(const HostWindow& window) {
  return window.visible && !std::holds_alternative<NoPresenter>(window.presenter) && window.view_surface.has_value() &&
         window.product_root.mounted;
}

void run_window_frame(WindowedLoop& loop, std::size_t index, ShellEventLoop& event_loop) {
  HostWindow& window = loop.app.windows.at(index);
  MainQueue& queue = event_loop.main_queue();
  const auto now = loop.clock->now();
  const PixelSize inner = inner_size_on_main(queue, window.native_window);
  if (wait_for_window_area(window, inner, now)) return;
  // The size the server gave the window may be newer than the last resize event: this frame lays
  // out, paints and hit-tests at the size it will be shown at. Only a size other than the one the
  // metrics hold is asked again (a scale change comes as an event of its own).
  if (!window.metrics || window.metrics->size != inner) (void)follow_window_size(window);
  auto_size_window(queue, window);
  const std::optional<double> interval = record_frame_interval(window, now);
  (void)update_ui_frame(window.frame_driver, window.product_root, interval.value_or(0.0));
  if (apply_rate_change(window, now)) reconfigure_gpu_rate(window);

  const std::optional<WindowPresentResult> presented = present_step(loop, window, event_loop);
  if (!presented || !presented->frame_produced) return;
  note_frame(window.rest,
             FrameOutcomeForRest{window.surface_frame.content_revision, keeps_drawing(window, presented->report),
                                 vesk_ui::ReactiveRuntime::version_counter()},
             now);
  // Captures read the store, so it holds this frame before the host requests are answered.
  if (presented->outcome >= PresentOutcome::presented) note_presented_frame(window);
  host_requests_step(window, interval.value_or(0.0), *loop.clock);
  sync_ime_caret_area(queue, window, window.text_field);
  accessibility_step(window);

  const OutcomeEffect effect = apply_present_outcome(queue, window, presented->outcome, now);
  if (effect.recreate_presenter && loop.app.presenters) {
    auto created = create_presenter(queue, window, *loop.app.presenters, now, &window.text_field);
    if (!created) {
      end_loop_with_error(loop, event_loop, std::move(created.error()));
      return;
    }
  }
  if (!effect.presented) return;
  presented_hooks(loop, index, interval);
  const std::uint8_t code = exit_code_due(loop.app);
  if (code == kNoExitCode) return;
  if (loop.app.exit_code == kNoExitCode) loop.app.exit_code = code;
  event_loop.exit();
}

}  // namespace vesk_app
