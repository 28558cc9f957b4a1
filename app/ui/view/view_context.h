#pragma once
// What the main window's root view hands the welcome flow: everything the flow's views need from
// the rest of the program. Each closure a view makes copies the members it uses.
#include <cstddef>
#include <cstdint>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::view {

struct WelcomeViewContext {
  UiHandle handle;
  // The window's reactive copy of the shared state; it lives as long as the window's owner.
  vesk_ui::Signal<state::UiState> ui_state;
  std::size_t start_step = 0;  // the welcome step shown first
  WindowPalette palette;
  std::uint8_t language = 0;  // the interface-language byte of the settings
};

}  // namespace murmel_app::ui::view
