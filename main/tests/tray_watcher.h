#pragma once
// The desktop's tray for a windowed run of the program: the test's StatusNotifierWatcher and host
// on the run's private session bus, so that the menu-bar item registers and the main window stays
// closed, as on a desktop with a tray.
#include <algorithm>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/status_item_linux/tests/fake_tray_host.h"
#include "framework/app/status_item_linux/tests/tray_panel.h"

namespace murmel_main::testing {

inline std::expected<std::unique_ptr<vesk_app::FakeTrayHost>, std::string> start_tray_host(const std::string& bus) {
  auto host = std::make_unique<vesk_app::FakeTrayHost>(bus);
  if (!host->owns_watcher_name()) {
    return std::unexpected("the test tray host could not own org.kde.StatusNotifierWatcher on " + bus);
  }
  return host;
}

// Clicks the row labelled `label` in the menu of the first item that registered with `tray`, as a
// panel on `bus` would; the menu's rows ("id label state", see `layout_rows`) as it read them.
inline std::expected<std::vector<std::string>, std::string> click_tray_row(const std::string& bus,
                                                                           vesk_app::FakeTrayHost& tray,
                                                                           std::string_view label) {
  const std::vector<std::string> items = tray.wait_for_registrations(1);
  if (items.empty()) return std::unexpected(std::string("no menu-bar item registered"));
  vesk_app::Panel panel(bus, items.front());
  std::vector<std::string> rows = vesk_app::layout_rows(panel);
  const std::string spaced = " " + std::string(label) + " ";
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const std::string& shown) { return shown.find(spaced) != std::string::npos; });
  if (row == rows.end()) return std::unexpected("the menu has no row " + std::string(label));
  std::string error;
  if (!panel.click(std::stoi(*row), &error)) return std::unexpected("clicking " + std::string(label) + ": " + error);
  return rows;
}

}  // namespace murmel_main::testing
