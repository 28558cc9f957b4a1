/*
 * Creates the menu-bar item from the stored options and hands it on as a plain StatusItem, or
 * passes the creation error through unchanged.
 */
#include "framework/app/status_item_linux/status_notifier_library.h"

namespace vesk_app {

std::expected<std::unique_ptr<StatusItem>, std::string> StatusNotifierLibrary::create_status_item(
    StatusItemSetup setup) {
  auto item = StatusNotifierItem::create(options_, std::move(setup));
  if (!item) return std::unexpected(std::move(item).error());
  return std::unique_ptr<StatusItem>(std::move(*item));
}

}  // namespace vesk_app
