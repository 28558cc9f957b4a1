#include "main/application_launch.h"

#include <array>

#include "app/ui/host/linked.h"
#include "app/ui/host/runtime_root.h"
#include "app/ui/host/ui_state_signal.h"
#include "app/ui/overlay/overlay.h"
#include "app/ui/main_window/colour_scheme_follow.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/portal_colour_scheme.h"
#include "app/ui/tray/menu_command.h"
#include "app/ui/view/window_palette.h"
#include "framework/base/type_identity.h"
#include "main/launch_menus.h"

namespace murmel_main {
namespace {

// The overlay's light text and meter are drawn for a dark material in either appearance.
vesk_app::BackdropFallback overlay_backdrop_fallback() {
  return std::make_shared<const std::function<std::array<float, 4>()>>(
      [] { return murmel_app::ui::view::opaque_rgba(murmel_app::ui::view::DARK_PALETTE.surface); });
}

vesk_app::WindowSpec overlay_window() {
  vesk_app::WindowSpec overlay;
  overlay.name = "overlay";
  overlay.overlay = false;  // an overlay panel that takes clicks
  overlay.width = 360;
  overlay.height = 44;
  overlay.corner_radius = 22.0F;
  overlay.backdrop = vesk_app::BackdropStyle::Hud;
  overlay.backdrop_fallback = overlay_backdrop_fallback();
  overlay.placement = vesk_app::WindowPlacement{0, 24, vesk_app::WindowAnchor::TopCenter,
                                                vesk_app::ScreenChoice::UnderPointer};
  overlay.auto_size = 0;  // the width follows the content at the fixed height
  overlay.resizable = false;
  overlay.visible_at_start = false;  // it exists only once it is first shown
  return overlay;
}

vesk_ui::Element window_root_view(const murmel_app::UiHandle& handle, std::string_view view,
                                  murmel_app::ui::WindowViewFactory factory) {
  namespace ui = murmel_app::ui;
  return ui::runtime_root_element([shared = handle.state, view] { return ui::linked({view, nullptr}, shared); },
                                  std::move(factory));
}

// The main window's view follows the window's own copy of the shared state and the desktop's
// colour scheme, which the portal reports on its own thread and the window takes up at its next
// frame.
murmel_app::ui::WindowViewFactory main_window_view_factory(const murmel_app::UiHandle& handle) {
  namespace ui = murmel_app::ui;
  return [handle](const std::shared_ptr<ui::RuntimeHandle>& runtime) -> std::expected<vesk_ui::Element, std::string> {
    const ui::RuntimeBinding<ui::Revision> revision(runtime);
    const vesk_ui::Signal<murmel_app::state::UiState> ui_state = ui::window_ui_state(revision.signal(), handle.state);
    const vesk_ui::Signal<std::string> colour_scheme = ui::settings::follow_colour_scheme(
        runtime->snapshot_signal(), std::make_shared<ui::settings::PortalColourSchemeSource>());
    return ui::settings::main_window(handle, ui_state, colour_scheme);
  };
}

// The overlay reads the state only through the window's copy, which follows the hosted world's
// `Revision`, so it takes a snapshot only on the frames where the shared revision moved.
std::expected<vesk_ui::Element, std::string> overlay_view(const murmel_app::UiHandle& handle,
                                                          const std::shared_ptr<murmel_app::ui::RuntimeHandle>& runtime) {
  namespace ui = murmel_app::ui;
  const ui::RuntimeBinding<ui::Revision> revision(runtime);
  return ui::overlay::Overlay(handle, ui::window_ui_state(revision.signal(), handle.state)).view();
}

// The host calls the factory once when it builds the overlay's window and installs the element it
// makes in that window's product root, whose mount builds the overlay's hosted world.
vesk_app::RootViewProducer overlay_factory(const murmel_app::UiHandle& handle) {
  return std::make_shared<const std::function<vesk_ui::Element()>>([handle] { return overlay_root_view(handle); });
}

}  // namespace

vesk_ui::Element overlay_root_view(const murmel_app::UiHandle& handle) {
  return window_root_view(handle, murmel_app::ui::kOverlayView,
                          [handle](const std::shared_ptr<murmel_app::ui::RuntimeHandle>& runtime) {
                            return overlay_view(handle, runtime);
                          });
}

vesk_ui::Element main_window_root_view(const murmel_app::UiHandle& handle) {
  return window_root_view(handle, murmel_app::ui::kMainWindowView, main_window_view_factory(handle));
}

vesk_app::LaunchSpec application_launch_spec(const LaunchInputs& inputs) {
  const murmel_app::state::UiState empty;
  const auto& first = inputs.first != nullptr ? *inputs.first : empty;
  vesk_app::LaunchSpec spec("murmel");
  if (inputs.sink) spec.command_queue = inputs.sink;
  spec.config.title = "Murmel";
  spec.config.width = inputs.first_run ? kFirstRunWidth : kMainWidth;
  spec.config.height = inputs.first_run ? kFirstRunHeight : kMainHeight;
  spec.config.root_window_resizable = false;
  // Created the first time it is shown, never at start.
  spec.config.root_window_visible = false;
  spec.config.show_in_dock = first.settings.show_in_dock;
  spec.config.root_window_backdrop = static_cast<std::uint8_t>(vesk_app::BackdropStyle::Sidebar);
  spec.config.root_window_backdrop_fallback = std::make_shared<const std::function<std::array<float, 4>()>>(
      [] { return murmel_app::ui::settings::refused_sidebar_colour(); });
  spec.windows.push_back(overlay_window());
  if (inputs.overlay_handle.state) spec.windows.back().root_view = overlay_factory(inputs.overlay_handle);
  spec.scene_ids = {"main"};
  spec.tray = application_tray(first);
  spec.menu_bar = application_menu_bar(first);
  spec.event_handler = vesk_app::DesktopEventHandler{
      inputs.handle_event, vesk::TypeName<murmel_app::ui::tray::MenuCommand>::name};
  return spec;
}

}  // namespace murmel_main
