#pragma once
// The in-process menu library: it shows nothing, records every status item and main menu it is
// given with each change made to them, and plays the user: choosing an item and clicking the icon
// report to the process-wide handler as a desktop's menus would.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/menus/menu_library.h"

namespace vesk_app {

struct RecordedStatusItem {
  TrayIcon icon{};
  bool template_icon = false;
  std::optional<std::string> tooltip{};
  std::string title{};
  std::shared_ptr<NativeMenu> menu{};
  bool removed = false;     // the item was dropped
  int image_updates = 0;    // set_image calls after creation
  int tooltip_updates = 0;  // set_tooltip calls after creation
};

class RecordingMenuLibrary final : public MenuLibrary {
 public:
  std::expected<std::unique_ptr<StatusItem>, std::string> create_status_item(StatusItemSetup setup) override;
  void set_main_menu(std::shared_ptr<NativeMenu> menu) override;
  std::shared_ptr<NativeMenu> main_menu() const override { return main_menu_; }

  // Every status item created, oldest first; a dropped one stays, marked removed.
  const std::vector<std::shared_ptr<RecordedStatusItem>>& status_items() const { return status_items_; }
  // How often the main menu was set, clearing included.
  int main_menu_changes() const { return main_menu_changes_; }

  // Makes the next status item creations fail with `message` (none: succeed again).
  void fail_status_items(std::optional<std::string> message) { status_item_failure_ = std::move(message); }
  // Makes the next image or tooltip update of a live item fail with `message`.
  void fail_image_updates(std::optional<std::string> message) { failures_->image = std::move(message); }
  void fail_tooltip_updates(std::optional<std::string> message) { failures_->tooltip = std::move(message); }

  // The user chooses the item that reports `activation_id` in a live status item's menu or in the
  // main menu. False when no such item can be chosen (missing, or it or a submenu above it is
  // disabled): nothing is reported then.
  bool choose(std::string_view activation_id);
  // Without a live status item there is no icon, and these report nothing.
  // The user clicks the live status item's icon with `button`: a press, then a release.
  void click_icon(std::uint8_t button);
  void double_click_icon(std::uint8_t button);
  // The pointer enters the icon, moves over it and leaves.
  void hover_icon();

 private:
  class Item;
  bool has_live_item() const;
  // Shared with the items, which may outlive the library.
  struct UpdateFailures {
    std::optional<std::string> image;
    std::optional<std::string> tooltip;
  };

  std::vector<std::shared_ptr<RecordedStatusItem>> status_items_;
  std::shared_ptr<NativeMenu> main_menu_;
  int main_menu_changes_ = 0;
  std::optional<std::string> status_item_failure_;
  std::shared_ptr<UpdateFailures> failures_ = std::make_shared<UpdateFailures>();
};

}  // namespace vesk_app
