#pragma once
// Fills a UiHandle's shared callbacks once the host's event sink exists; every copy of the
// handle made before then reaches them too.
#include "app/service/ui_handle.h"
#include "framework/app/app_loop/event_sink.h"
#include "main/quit_watchdog.h"

namespace murmel_main {

// `quit` starts the quit watchdog, `resize_main_window` and `show_main_window` post to "main".
void install_sink_callbacks(const murmel_app::UiHandle& handle, const vesk_app::AppEventSink& sink,
                            std::function<void(vesk_app::AppEventSink)> start_watchdog);
void install_sink_callbacks(const murmel_app::UiHandle& handle, const vesk_app::AppEventSink& sink);

}  // namespace murmel_main
