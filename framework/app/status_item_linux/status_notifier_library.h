#pragma once
// The menu library of a Linux desktop: the menu-bar item is a StatusNotifierItem on the session
// bus. There is no global menu bar, so the main menu is kept (its model and the host's tables
// work as anywhere) but shown nowhere; its items are chosen only through this interface.
#include "framework/app/menus/menu_library.h"
#include "framework/app/status_item_linux/status_notifier_item.h"

namespace vesk_app {

class StatusNotifierLibrary final : public MenuLibrary {
 public:
  explicit StatusNotifierLibrary(StatusNotifierOptions options = {}) : options_(std::move(options)) {}

  std::expected<std::unique_ptr<StatusItem>, std::string> create_status_item(StatusItemSetup setup) override;
  void set_main_menu(std::shared_ptr<NativeMenu> menu) override { main_menu_ = std::move(menu); }
  std::shared_ptr<NativeMenu> main_menu() const override { return main_menu_; }

 private:
  StatusNotifierOptions options_;
  std::shared_ptr<NativeMenu> main_menu_;
};

}  // namespace vesk_app
