#pragma once
// The main window's root view: it chooses the face (the welcome flow or the settings body), the
// palette from the appearance setting and the system's colour scheme, and mounts the size rule.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "core/settings/settings.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view MAIN_WINDOW_TYPE_NAME = "murmel_app::ui::settings::MainWindow";

// Only the exact text "dark" is a dark system; "light", "no_preference" or anything else is light.
bool system_prefers_dark(std::string_view colour_scheme);

// The palette for the setting and the system: `surface_sunken` is translucent (0.3) when the
// palette agrees with the system, so the desktop shows through as it does elsewhere, and opaque
// when the setting forces the other palette.
view::WindowPalette choose_palette(murmel::Appearance appearance, bool system_dark);

// What the window paints behind the sidebar where the platform refuses its material (the whole
// of X11): the sunken colour, opaque, of the palette the window chose last; the light palette's
// before it chose one. Read by the host at every frame, on the main thread as the choice.
std::array<float, 4> refused_sidebar_colour();

// Changes exactly when the body must be built again: "en-GB:system:false:true" (language code,
// appearance, system dark, welcome).
std::string body_key(const state::UiState& shown, bool system_dark);

// The root view over the window's state and the window's colour-scheme preference text.
vesk_ui::Element main_window(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state,
                             vesk_ui::Signal<std::string> colour_scheme);

}  // namespace murmel_app::ui::settings
