#include "framework/app/window_loop/window_events.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/app/app_loop/app_event.h"
#include "framework/app/host_window/close_request.h"
#include "framework/app/host_window/redraw_interval.h"
#include "framework/app/host_window/window_metrics.h"
#include "framework/app/host_window/window_present.h"
#include "framework/app/present/cpu_present.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/window_input/window_event_input.h"
#include "framework/app/window_loop/loop_handler.h"
#include "framework/app/window_loop/window_frame.h"
#include "framework/app/window_text/window_text_routing.h"

namespace vesk_app {
namespace {

namespace we = window_event;

// A new size or scale: the presenter and the UI host's layout follow the window's size, and the
// pacing follows the display the window may now be on.
void apply_new_size(WindowedLoop& loop, HostWindow& window, MainQueue& queue, PixelSize size) {
  window.occluded = false;
  resize_presenter(window.presenter, size);
  (void)follow_window_size(window);
  window.redraw_interval =
      compute_redraw_interval({window.frame_driver.rate_copy, loop.app.config.target_fps,
                               loop.app.config.display_pacing, display_refresh(queue, window.native_window)});
  sync_ime_caret_area(queue, window, window.text_field);
  window.native_window->request_redraw();
}

// What the event does to the window before its records are routed.
void apply_window_state(WindowedLoop& loop, HostWindow& window, MainQueue& queue, const WindowEvent& event) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, we::Resized>) {
          if (kind.width != 0 && kind.height != 0) apply_new_size(loop, window, queue, {kind.width, kind.height});
        } else if constexpr (std::is_same_v<Kind, we::ScaleFactorChanged>) {
          apply_new_size(loop, window, queue, inner_size_on_main(queue, window.native_window));
        } else if constexpr (std::is_same_v<Kind, we::Focused>) {
          if (kind.focused) {
            post_app_event(loop.app, AppEvent{WindowFocused{window.name}});
          } else {
            post_app_event(loop.app, AppEvent{WindowUnfocused{window.name}});
          }
        } else if constexpr (std::is_same_v<Kind, we::Occluded>) {
          window.occluded = kind.occluded;
          if (!kind.occluded) window.native_window->request_redraw();
        }
      },
      event);
}

}  // namespace

void handle_window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                         ShellEventLoop& event_loop) {
  AppLoop& app = loop.app;
  MainQueue& queue = event_loop.main_queue();
  if (auto delivered = loop.ports->deliver_fn_transitions(app, queue); !delivered) {
    end_loop_with_error(loop, event_loop, std::move(delivered.error()));
    return;
  }
  if (index >= app.windows.size() || !app.windows[index].native_window) return;
  HostWindow& window = app.windows[index];
  // Anything that happens to the window may change what it shows; while it rests, the schedule
  // asks no redraw, so one that comes now was asked by the host or the server (an exposure).
  if (!std::holds_alternative<we::RedrawRequested>(event) || window.rest.resting) {
    wake_frames(window.rest, loop.clock->now());
  }
  if (const auto* redraw = std::get_if<we::RedrawRequested>(&event); redraw != nullptr && redraw->exposed) {
    note_cpu_surface_exposed(window.presenter);
  }
  if (const auto* focus = std::get_if<we::Focused>(&event); focus != nullptr && window.accessibility) {
    window.accessibility->adapter().update_window_focus(focus->focused);
  }
  if (std::holds_alternative<we::CloseRequested>(event)) {
    handle_close_request(app, index, event_loop, loop.clock->now());
    return;
  }
  apply_window_state(loop, window, queue, event);

  const WindowEventInput input = window_event_input(window.input, event);
  if (input.back_request) {
    deliver_lifecycle(loop, window, kLifecycleBack);
    window.native_window->request_redraw();
  }
  if (input.user_activity) {
    for (const auto& hook : app.hooks) hook->user_activity();
  }
  // Until the application mounts its tree the records have nowhere to go; routing them would
  // only fail on the missing tree and end the run.
  if (window.product_root.mounted) {
    if (auto routed = route_window_inputs(queue, window, input.batch); !routed) {
      end_loop_with_error(loop, event_loop, std::move(routed.error()));
      return;
    }
  }
  if (const auto* ime = std::get_if<we::Ime>(&event)) {
    if (auto applied = route_ime_event(window, ime->event); !applied) {
      end_loop_with_error(loop, event_loop, "ime: " + to_string(applied.error()));
      return;
    }
    sync_ime_caret_area(queue, window, window.text_field);
    window.native_window->request_redraw();
  }
  if (std::holds_alternative<we::RedrawRequested>(event) && window_runs_frame(window)) {
    run_window_frame(loop, index, event_loop);
  }
}

}  // namespace vesk_app
