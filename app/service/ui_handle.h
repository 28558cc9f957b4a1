#pragma once
// What a UI action holds to reach the dictation service, and the quit request it makes.
#include <functional>
#include <memory>
#include <string_view>

#include "app/service/host_control.h"
#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"

namespace murmel_app {

struct UiHandle {
  ServiceSender inbox;
  std::shared_ptr<state::SharedUiState> state;
  std::shared_ptr<HostControl> host;
};

// Logs "quit: requested", sends Quit to the service (dropped when the inbox is gone) and hides
// the overlay. `log` is the process's log writer outside tests.
void request_quit(const UiHandle& handle, const std::function<void(std::string_view)>& log);
void request_quit(const UiHandle& handle);

}  // namespace murmel_app
