#include "framework/app/menus/menu_events.h"

#include "framework/base/poison_mutex.h"

namespace vesk_app {
namespace {

vesk::PoisonMutex<std::shared_ptr<const MenuEventHandler>>& handler_cell() {
  static vesk::PoisonMutex<std::shared_ptr<const MenuEventHandler>> cell;
  return cell;
}

// The handler is called after the cell's lock is released, so it may take locks of its own (the
// mailbox's) without ever ordering them after this one.
std::shared_ptr<const MenuEventHandler> installed_handler() {
  auto locked = handler_cell().lock();
  return *locked.guard;
}

}  // namespace

bool install_menu_event_handler(std::shared_ptr<const MenuEventHandler> handler) {
  auto locked = handler_cell().lock();
  if (*locked.guard || !handler) return false;
  *locked.guard = std::move(handler);
  return true;
}

void report_menu_item_activated(std::string id) {
  if (auto handler = installed_handler()) handler->menu_item_activated(std::move(id));
}

void report_tray_icon_event(const TrayIconEvent& event) {
  if (auto handler = installed_handler()) handler->tray_icon_event(event);
}

}  // namespace vesk_app
