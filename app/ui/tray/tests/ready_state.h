#pragma once
// The state the tray tests start from.
#include "app/state/ui_state.h"

namespace murmel_app::ui::tray {

// Signed out, speech set up, every permission granted, English.
inline state::UiState ready_state() {
  state::UiState state;
  state.permissions = {true, true, state::MicCheck::Working};
  return state;
}

}  // namespace murmel_app::ui::tray
