#pragma once
// A window's reactive copy of the shared state: recomputed when the window's `Revision` binding
// moves, one snapshot each time, and passed on to its readers only when the snapshot differs.
#include <functional>
#include <memory>

#include "app/state/shared_ui_state.h"
#include "app/state/ui_state.h"
#include "app/ui/host/revision.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui {

// `snapshot` takes one copy of the state; the host passes the shared state's.
vesk_ui::Signal<state::UiState> window_ui_state(const vesk_ui::Signal<Revision>& revision,
                                                std::function<state::UiState()> snapshot);
vesk_ui::Signal<state::UiState> window_ui_state(const vesk_ui::Signal<Revision>& revision,
                                                std::shared_ptr<state::SharedUiState> shared);

}  // namespace murmel_app::ui
