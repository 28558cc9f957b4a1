/*
 * Points the handle's shared callbacks at the host's event sink: quitting runs the given watchdog
 * starter, the window callbacks post requests. The shorter overload supplies start_quit_watchdog
 * as that starter.
 */
#include "main/handle_callbacks.h"

#include <utility>

#include "framework/app/app_loop/host_event_adapter.h"

namespace murmel_main {

void install_sink_callbacks(const murmel_app::UiHandle& handle, const vesk_app::AppEventSink& sink,
                            std::function<void(vesk_app::AppEventSink)> start_watchdog) {
  // The callback owns copies of the sink and the starter, so neither has to outlive this call.
  handle.quit.replace([sink, start = std::move(start_watchdog)] { start(sink); });
  // A negative size wraps in the cast: -1 is posted as 4294967295.
  handle.resize_main_window.replace([sink](std::int32_t width, std::int32_t height) {
    // The sizes pass through unchanged; the host refuses what it cannot use.
    vesk_app::post_host_request(sink, vesk_app::ResizeWindowRequest{"main", static_cast<std::uint32_t>(width),
                                                                    static_cast<std::uint32_t>(height)});
  });
  handle.show_main_window.replace([sink] { vesk_app::post_host_request(sink, vesk_app::ShowWindowRequest{"main"}); });
}

void install_sink_callbacks(const murmel_app::UiHandle& handle, const vesk_app::AppEventSink& sink) {
  install_sink_callbacks(handle, sink, [](vesk_app::AppEventSink s) { start_quit_watchdog(std::move(s)); });
}

}  // namespace murmel_main
