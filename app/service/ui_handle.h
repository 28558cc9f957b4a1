#pragma once
// What a UI action holds to reach the dictation service, and the quit request it makes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/service/service_event.h"
#include "app/service/shared_callback.h"
#include "app/state/shared_ui_state.h"

namespace murmel_app {

struct UiHandle {
  ServiceSender inbox;
  std::shared_ptr<state::SharedUiState> state;
  // Each copy of the handle shares these; they do nothing until the host's sink exists.
  SharedCallback<> quit;
  SharedCallback<std::int32_t, std::int32_t> resize_main_window;  // width, height in points
  SharedCallback<> show_main_window;
};

// Logs "quit: requested", sends Quit to the service (dropped when the inbox is gone), then calls
// the handle's `quit`, which starts the watchdog that makes sure the process ends. `log` is the process's log writer outside tests.
void request_quit(const UiHandle& handle, const std::function<void(std::string_view)>& log);
void request_quit(const UiHandle& handle);

}  // namespace murmel_app
