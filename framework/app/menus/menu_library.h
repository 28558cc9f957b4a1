#pragma once
// The menu library the host builds its menu-bar item and main menu with: a status item (icon,
// template flag, tooltip, title, menu) and the application's main menu. The menus themselves are
// `NativeMenu` models; what a user chooses reaches the process-wide handler of menu_events.h.
// Implementations: the in-process `RecordingMenuLibrary` (tests) and, on Linux, the
// StatusNotifierItem library (framework/app/status_item_linux).
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/menus/native_menu.h"
#include "framework/app/menus/tray_icon.h"

namespace vesk_app {

struct StatusItemSetup {
  TrayIcon icon{};
  bool template_icon = false;  // drawn as a template image where the desktop has them
  std::optional<std::string> tooltip{};
  std::string title{};
  // Opens on a left click of the icon.
  std::shared_ptr<NativeMenu> menu{};
};

// A live status item; dropping it removes it from the desktop.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  virtual std::expected<void, std::string> set_image(const TrayIcon& icon, bool template_icon) = 0;
  virtual std::expected<void, std::string> set_tooltip(const std::optional<std::string>& tooltip) = 0;
};

class MenuLibrary {
 public:
  virtual ~MenuLibrary() = default;
  // A status item of variable length in the desktop's status area, or why there can be none.
  virtual std::expected<std::unique_ptr<StatusItem>, std::string> create_status_item(StatusItemSetup setup) = 0;
  // The application's main menu; none clears it.
  virtual void set_main_menu(std::shared_ptr<NativeMenu> menu) = 0;
  virtual std::shared_ptr<NativeMenu> main_menu() const = 0;
};

}  // namespace vesk_app
