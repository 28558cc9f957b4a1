/*
 * Gives a window its presenter and brings the window's record in line with it. `create_presenter`
 * asks the factory for the GPU and then for the CPU, installs the result, refreshes the metrics,
 * makes the window due and requests a redraw. `replace_presenter_after_gpu_oom` goes straight to
 * the CPU and leaves `next_tick` and the input method's state alone. In both, the slot is changed
 * only after the factory has succeeded, so a failed creation leaves the previous presenter in
 * place.
 */
#include "framework/app/host_window/presenter_choice.h"

#include <fmt/format.h>

#include "framework/app/host_window/window_metrics.h"
#include "framework/app/present/gpu_present.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

void request_redraw_on_main(MainQueue& queue, const NativeWindow& window) {
  queue.run("request redraw", [&window] { window->request_redraw(); });
}

}  // namespace

void apply_gpu_pass_timing(GpuSurfacePresenter& presenter, bool on) {
  vesk_render::frame_compositor_set_gpu_pass_timing(presenter.compositor, on);
  if (!on) presenter.compositor.view_timings = {};
}

std::expected<void, std::string> create_presenter(MainQueue& queue, HostWindow& window, PresenterFactory& factory,
                                                  std::chrono::steady_clock::time_point now,
                                                  WindowTextField* field) {
  // No native window counts as success: nothing is created, and the slot and the schedule stay as
  // they are.
  if (!window.native_window) return {};
  auto created = factory.create_window_presenter(window.native_window, true, window.present_mode,
                                                 window.render_settings);
  // Each window says once which presenter draws it, and on the CPU why the GPU does not.
  std::string line;
  if (!created) {
    // The GPU error is put into the text now, because the second attempt overwrites `created`.
    line = fmt::format("vesk: window `{}`: CPU presenter: the GPU presenter is unavailable ({})\n", window.name,
                       to_string(created.error()));
    created = factory.create_window_presenter(window.native_window, false, window.present_mode,
                                              window.render_settings);
    if (!created) {
      // Written without the repeat check, so the reason the GPU failed is on record next to the
      // CPU error that is returned.
      vesk::diagnostic(line);
      return std::unexpected(fmt::format("paint presenter: {}", to_string(created.error())));
    }
  } else if (auto* gpu = std::get_if<GpuPresenterState>(&*created); gpu != nullptr && gpu->presenter) {
    const std::optional<GpuAdapterReport> report = gpu_adapter_report(*created);
    const std::string backend(report && !report->backend.empty() ? report->backend : "unknown backend");
    const std::string adapter = report && !report->adapter.empty() ? report->adapter : "unknown adapter";
    line = fmt::format("vesk: window `{}`: GPU presenter ({}, {})\n", window.name, backend, adapter);
  }
  // The line is empty when the first attempt succeeded without a GPU presenter object, and then
  // nothing is said. Otherwise the whole text is compared, so a different adapter or a different
  // GPU error is reported again.
  if (!line.empty() && window.presenter_reported != line) {
    vesk::diagnostic(line);
    window.presenter_reported = line;
  }
  if (auto* gpu = std::get_if<GpuPresenterState>(&*created); gpu != nullptr && gpu->presenter) {
    // Applied to the new compositor before it is installed, since the window's timing flag
    // outlives the presenter it was set for.
    apply_gpu_pass_timing(*gpu->presenter, window.gpu_pass_timing);
  }
  // The old presenter goes before the new one is installed, so that one presenter exists at a time
  // for the window's surface.
  window.presenter = NoPresenter{};
  window.presenter = std::move(*created);
  // Runs after the new presenter is in the slot. If it fails, that presenter stays installed, but
  // the window is not made due and no redraw is requested.
  if (auto refreshed = refresh_window_metrics(window); !refreshed) return refreshed;
  window.last_tick.reset();
  window.next_tick = now;
  if (field != nullptr) {
    sync_ime_caret_area(queue, window, *field);
  } else {
    sync_ime_allowed(queue, window);
  }
  request_redraw_on_main(queue, window.native_window);
  return {};
}

std::expected<void, std::string> replace_presenter_after_gpu_oom(MainQueue& queue, HostWindow& window,
                                                                 PresenterFactory& factory) {
  if (!window.native_window) return {};
  const auto line =
      fmt::format("vesk: window `{}`: GPU out of memory at the lowest quality tier; presenting on the CPU\n",
                  window.name);
  // Written each time this happens, without consulting or updating `presenter_reported`.
  vesk::diagnostic(line);
  auto created = factory.create_window_presenter(window.native_window, false, window.present_mode,
                                                 window.render_settings);
  // Creation comes before the slot is emptied, so on this error the window still holds its GPU
  // presenter.
  if (!created) {
    return std::unexpected(fmt::format("GPU out of memory, and no CPU presenter: {}", to_string(created.error())));
  }
  window.presenter = NoPresenter{};
  window.presenter = std::move(*created);
  if (auto refreshed = refresh_window_metrics(window); !refreshed) return refreshed;
  window.last_tick.reset();
  request_redraw_on_main(queue, window.native_window);
  return {};
}

}  // namespace vesk_app
