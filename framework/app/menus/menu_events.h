#pragma once
// What the user does with the host's menus and its menu-bar item, as the menu libraries report it,
// and the one process-wide handler they report to. Libraries report from whatever thread their
// toolkit calls them on, so the handler must be safe to call from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vesk_app {

enum class TrayButtonState : std::uint8_t { Pressed, Released };

struct TrayIconEntered {};
struct TrayIconMoved {};
struct TrayIconLeft {};
struct TrayIconClick {
  std::uint8_t button = 0;  // 0 the primary button
  TrayButtonState state = TrayButtonState::Released;
};
struct TrayIconDoubleClick {
  std::uint8_t button = 0;
};
using TrayIconEvent = std::variant<TrayIconEntered, TrayIconMoved, TrayIconLeft, TrayIconClick, TrayIconDoubleClick>;

class MenuEventHandler {
 public:
  virtual ~MenuEventHandler() = default;
  // `id` is the activated item's activation id ("vesk.tray.3", "vesk.quit").
  virtual void menu_item_activated(std::string id) const = 0;
  virtual void tray_icon_event(const TrayIconEvent& event) const = 0;
};

// Fills the process-wide handler cell. Only the first installation counts: later calls change
// nothing and answer false.
bool install_menu_event_handler(std::shared_ptr<const MenuEventHandler> handler);

// Called by the libraries. With no handler installed the report goes nowhere.
void report_menu_item_activated(std::string id);
void report_tray_icon_event(const TrayIconEvent& event);

}  // namespace vesk_app
