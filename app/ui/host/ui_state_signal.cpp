#include "app/ui/host/ui_state_signal.h"

namespace murmel_app::ui {

vesk_ui::Signal<state::UiState> window_ui_state(const vesk_ui::Signal<Revision>& revision,
                                                std::function<state::UiState()> snapshot) {
  // The computed Signal's equality keeps an equal snapshot from re-running the views that read it.
  return vesk_ui::computed([revision, snapshot = std::move(snapshot)] {
    (void)revision.get();
    return snapshot();
  });
}

vesk_ui::Signal<state::UiState> window_ui_state(const vesk_ui::Signal<Revision>& revision,
                                                std::shared_ptr<state::SharedUiState> shared) {
  return window_ui_state(revision, [shared = std::move(shared)] { return shared->snapshot(); });
}

}  // namespace murmel_app::ui
