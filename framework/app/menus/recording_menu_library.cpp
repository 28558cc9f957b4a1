/*
 * Plays a desktop's menus in memory: creating a status item yields a handle and a shared record,
 * the handle's updates are written to that record, and destroying the handle marks the record
 * removed. Simulated choices and clicks look for records that are not removed and report through
 * the menu event functions. Failure texts for updates are shared with the items, so they take
 * effect on items already created.
 */
#include "framework/app/menus/recording_menu_library.h"

#include "framework/app/menus/menu_events.h"

namespace vesk_app {

class RecordingMenuLibrary::Item final : public StatusItem {
 public:
  Item(std::shared_ptr<RecordedStatusItem> record, std::shared_ptr<UpdateFailures> failures)
      : record_(std::move(record)), failures_(std::move(failures)) {}
  ~Item() override { record_->removed = true; }
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  std::expected<void, std::string> set_image(const TrayIcon& icon, bool template_icon) override {
    // Counted before the failure check, so a refused update raises the count while the recorded
    // icon stays as it was.
    ++record_->image_updates;
    if (failures_->image) return std::unexpected(*failures_->image);
    record_->icon = icon;
    record_->template_icon = template_icon;
    return {};
  }
  std::expected<void, std::string> set_tooltip(const std::optional<std::string>& tooltip) override {
    ++record_->tooltip_updates;
    if (failures_->tooltip) return std::unexpected(*failures_->tooltip);
    record_->tooltip = tooltip;
    return {};
  }

 private:
  std::shared_ptr<RecordedStatusItem> record_;
  std::shared_ptr<UpdateFailures> failures_;
};

std::expected<std::unique_ptr<StatusItem>, std::string> RecordingMenuLibrary::create_status_item(
    StatusItemSetup setup) {
  if (status_item_failure_) return std::unexpected(*status_item_failure_);
  auto record = std::make_shared<RecordedStatusItem>(RecordedStatusItem{.icon = std::move(setup.icon),
                                                                        .template_icon = setup.template_icon,
                                                                        .tooltip = std::move(setup.tooltip),
                                                                        .title = std::move(setup.title),
                                                                        .menu = std::move(setup.menu)});
  // The list takes its own reference before the pointer is moved into the item, which lets the
  // record outlive the item.
  status_items_.push_back(record);
  return std::make_unique<Item>(std::move(record), failures_);
}

void RecordingMenuLibrary::set_main_menu(std::shared_ptr<NativeMenu> menu) {
  main_menu_ = std::move(menu);
  ++main_menu_changes_;
}

bool RecordingMenuLibrary::choose(std::string_view activation_id) {
  auto try_menu = [&](const NativeMenu* menu) {
    if (menu == nullptr) return false;
    // Each menu offers its first node with this id. If that node cannot be chosen, the search goes
    // on to the next menu, not to a later node in the same one.
    const auto node = menu->find_activation(activation_id);
    if (!node || !menu->can_activate(*node)) return false;
    report_menu_item_activated(menu->node(*node).activation_id);
    return true;
  };
  // Status items are tried before the main menu, and the first success ends the search, so one
  // choice reports once.
  for (const auto& item : status_items_) {
    if (!item->removed && try_menu(item->menu.get())) return true;
  }
  return try_menu(main_menu_.get());
}

bool RecordingMenuLibrary::has_live_item() const {
  for (const auto& item : status_items_) {
    if (!item->removed) return true;
  }
  return false;
}

void RecordingMenuLibrary::click_icon(std::uint8_t button) {
  if (!has_live_item()) return;
  report_tray_icon_event(TrayIconClick{button, TrayButtonState::Pressed});
  report_tray_icon_event(TrayIconClick{button, TrayButtonState::Released});
}

void RecordingMenuLibrary::double_click_icon(std::uint8_t button) {
  if (!has_live_item()) return;
  report_tray_icon_event(TrayIconDoubleClick{button});
}

void RecordingMenuLibrary::hover_icon() {
  if (!has_live_item()) return;
  report_tray_icon_event(TrayIconEntered{});
  report_tray_icon_event(TrayIconMoved{});
  report_tray_icon_event(TrayIconLeft{});
}

}  // namespace vesk_app
