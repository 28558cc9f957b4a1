/*
 * Builds the main window's view from the state Signal and the colour-scheme text. The text is
 * reduced to a dark flag, and the flag and the state to a key; when the key changes, the body is
 * built again with a newly chosen palette and language, as the welcome flow or the settings. Each
 * build also stores the opaque sidebar colour, which refused_sidebar_colour() hands out later.
 */
#include "app/ui/main_window/main_window.h"

#include <utility>
#include <vector>

#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/view/view_context.h"
#include "app/ui/welcome/welcome.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

bool system_prefers_dark(std::string_view colour_scheme) { return colour_scheme == "dark"; }

namespace {

// The main thread's choice; the host reads it on the same thread, between frames.
std::array<float, 4>& chosen_sidebar_colour() {
  static std::array<float, 4> colour = view::opaque_rgba(view::LIGHT_PALETTE.surface_sunken);
  return colour;
}

}  // namespace

std::array<float, 4> refused_sidebar_colour() { return chosen_sidebar_colour(); }

view::WindowPalette choose_palette(murmel::Appearance appearance, bool system_dark) {
  const bool dark = appearance == murmel::Appearance::Dark || (appearance == murmel::Appearance::System && system_dark);
  view::WindowPalette palette = dark ? view::DARK_PALETTE : view::LIGHT_PALETTE;
  // With the System setting the two flags are equal by construction, giving 0.3. Dark on a light
  // system gives 1.0, and Dark on a dark one 0.3.
  palette.surface_sunken.a = dark == system_dark ? 0.3f : 1.0f;
  return palette;
}

// The body is rebuilt on nothing but these four inputs, so any further value that is fixed while
// building, as the palette and language are, has to be added here.
std::string body_key(const state::UiState& shown, bool system_dark) {
  std::string key(interface_language_code(shown.settings.interface_language));
  key += ':';
  key += appearance_text(shown.settings.appearance);
  key += system_dark ? ":true:" : ":false:";
  key += shown.welcome ? "true" : "false";
  return key;
}

Element main_window(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state, vesk_ui::Signal<std::string> colour_scheme) {
  Element host = Element::with_name("MainWindow");
  host.component_mut() = vesk_ui::ComponentPart{MAIN_WINDOW_TYPE_NAME, [handle = std::move(handle), ui_state, colour_scheme] {
    const vesk_ui::Signal<bool> system_dark = vesk_ui::computed(
        [colour_scheme] { return colour_scheme.with([](const std::string& text) { return system_prefers_dark(text); }); });
    const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state, system_dark] {
      const bool dark = system_dark.get();
      return ui_state.with([dark](const state::UiState& shown) { return body_key(shown, dark); });
    });
    // Everything else in the state reaches the face through the state Signal, without a rebuild.
    Element body = key_region("main.body", key, [handle, ui_state, system_dark](const std::string&) {
      // Read untracked, so that the key alone decides on a rebuild and other state changes do not
      // trigger one.
      state::UiState shown = ui_state.get_untracked();
      const view::WindowPalette palette = choose_palette(shown.settings.appearance, system_dark.get_untracked());
      chosen_sidebar_colour() = view::opaque_rgba(palette.surface_sunken);
      const auto language = static_cast<std::uint8_t>(shown.settings.interface_language);
      if (shown.welcome) return welcome::Welcome(view::WelcomeViewContext{handle, ui_state, 0, palette, language});
      // The snapshot is moved away here, so everything taken from it has to be read before this
      // line.
      return settings_body(handle, ui_state, palette, language, std::move(shown));
    });
    std::vector<Element> children;
    children.push_back(main_window_size(handle, ui_state));
    children.push_back(Element::flex_one(std::move(body)));
    return Element::flex_one(widgets::column(std::move(children), 0.0f));
  }};
  return host;
}

}  // namespace murmel_app::ui::settings
