#pragma once
// The settings face of the main window: the sidebar of seven pages, the page the shared state
// names, and the edits those pages write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view SETTINGS_BODY_TYPE_NAME = "murmel_app::ui::settings::SettingsBody";
inline constexpr std::string_view MAIN_WINDOW_SIZE_TYPE_NAME = "murmel_app::ui::settings::MainWindowSize";

struct SettingsPage {
  std::string_view id;  // the English name, shown translated in the sidebar
  const icons::IconDefinition* icon;
};

// In sidebar order; the index is the `page` byte of the shared state.
extern const std::array<SettingsPage, state::SETTINGS_PAGE_COUNT> SETTINGS_PAGES;

// The index of the page named `id`; any other text is General.
std::size_t settings_page_index(std::string_view id);

// The page id of the shared state's `page` byte, as text.
vesk_ui::Signal<std::string> page_id_signal(vesk_ui::Signal<state::UiState> ui_state);

// What every page builds from.
struct PageContext {
  UiHandle handle;
  vesk_ui::Signal<state::UiState> ui_state;
  view::WindowPalette palette;
  std::uint8_t language = 0;
  SettingsEdits edits;
};

// The colour of the current sidebar item's icon.
view::Colour highlight_colour(const view::WindowPalette& palette);

// The navigation column with the item of `page_id` current.
vesk_ui::Element settings_sidebar(const PageContext& context, std::string_view page_id);

// The page named `page_id` in its scroll container "settings.page", built in a factory-build frame
// of its own so the page it replaces has its reactive nodes disposed.
vesk_ui::Element build_settings_page(std::string_view page_id, const PageContext& context);

// Changes with every answer of the service about the login item, and says whether the app now
// starts at login.
std::string login_item_answer_key(const state::UiState& shown);
// Under the current owner: the "Launch at login" edit takes each such answer back, so the switch
// shows what the login item is, also after a press the system refused.
void follow_login_item(vesk_ui::Signal<state::UiState> ui_state, const SettingsEdits& edits);

// The General page; each build asks the service for the current microphones.
vesk_ui::Element general_page(const PageContext& context);

// The component element of the settings body, seeded from `shown`'s settings.
vesk_ui::Element settings_body(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state, view::WindowPalette palette,
                               std::uint8_t language, state::UiState shown);

// The size the main window asks for: 560 × 440 for the welcome flow, else 720 × 520.
struct WindowSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const WindowSize&) const = default;
};
WindowSize main_window_size_for(bool welcome);

// The component that asks the host for the window's size after each change of the state, and
// only when the size to ask for changed (always on its first run).
vesk_ui::Element main_window_size(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state);

}  // namespace murmel_app::ui::settings
