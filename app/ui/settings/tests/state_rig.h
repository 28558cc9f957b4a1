#pragma once
// What the settings and main-window view tests share: a service inbox, a shared state and the
// window's Signal, into which `publish` copies each snapshot as the window's system does once the
// revision moved.
#include <functional>
#include <memory>
#include <utility>

#include "app/service/service_event.h"
#include "app/service/ui_handle.h"
#include "app/state/shared_ui_state.h"
#include "app/state/ui_state.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings::testing {

struct StateRig {
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  UiHandle handle{channel.first, shared, {}, {}, {}};
  vesk_ui::Signal<state::UiState> ui_state{state::UiState{}};

  void publish(const std::function<void(state::UiState&)>& change) {
    shared->publish(change);
    ui_state.set(shared->snapshot());
  }
};

}  // namespace murmel_app::ui::settings::testing
