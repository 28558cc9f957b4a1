/*
 * Calls host operations and UI callbacks against a new event sink and compares the commands left
 * in it, described as text, with the exact list expected. A fresh sink for each table row keeps
 * one operation's commands out of the next comparison. The second test is about order: a handle
 * copied before the callbacks are installed must reach them afterwards, while a call made before
 * the install posts nothing.
 */
#include "main/sink_host_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/handle_callbacks.h"
#include "main/tests/window_commands.h"

namespace murmel_main {
namespace {

TEST(SinkHostControl, EachOperationPostsItsWindowCommands) {
  struct Row {
    std::string operation;
    std::function<void(SinkHostControl&)> call;
    std::vector<std::string> posted;
  };
  // An empty list is an expectation too: changing the interface language and refreshing the menu
  // must leave no window command in the sink.
  const std::vector<Row> rows = {
      {"show_overlay", [](SinkHostControl& h) { h.show_overlay(); }, {"SetVisible overlay true"}},
      {"hide_overlay", [](SinkHostControl& h) { h.hide_overlay(); }, {"SetVisible overlay false"}},
      {"open_main_window", [](SinkHostControl& h) { h.open_main_window(); }, {"BringToFront main"}},
      {"set_interface_language",
       [](SinkHostControl& h) { h.set_interface_language(murmel::InterfaceLanguage::ZhTw); },
       {}},
      {"set_dock_icon_visible true", [](SinkHostControl& h) { h.set_dock_icon_visible(true); }, {"SetDockVisible true"}},
      {"set_dock_icon_visible false", [](SinkHostControl& h) { h.set_dock_icon_visible(false); },
       {"SetDockVisible false"}},
      {"refresh_menu", [](SinkHostControl& h) { h.refresh_menu(true, murmel::InterfaceLanguage::EnGb); }, {}},
      {"service_ended", [](SinkHostControl& h) { h.service_ended(); }, {"Exit"}},
  };
  for (const auto& row : rows) {
    const auto sink = vesk_app::new_app_event_sink();
    SinkHostControl host(sink);
    EXPECT_TRUE(host.attached()) << row.operation;
    row.call(host);
    EXPECT_EQ(drain_described(sink), row.posted) << row.operation;
  }
}

TEST(SinkCallbacks, AHandleMadeEarlierReachesTheRealCallbacksOnceInstalled) {
  auto [sender, inbox] = murmel_app::service_inbox();
  const murmel_app::UiHandle handle{sender, nullptr, {}, {}, {}};
  const murmel_app::UiHandle earlier = handle;
  const auto sink = vesk_app::new_app_event_sink();
  earlier.show_main_window();  // nothing to reach yet
  EXPECT_TRUE(drain_described(sink).empty());

  int watchdogs = 0;
  install_sink_callbacks(handle, sink, [&](const vesk_app::AppEventSink& given) {
    EXPECT_EQ(given, sink);
    ++watchdogs;
  });
  earlier.show_main_window();
  earlier.resize_main_window(560, 440);
  earlier.quit();
  // The list is exact, so neither quit() nor the call made before the install may add a command.
  // The function passed to the install must have run once by now, with this same sink.
  EXPECT_EQ(drain_described(sink), (std::vector<std::string>{"BringToFront main", "Resize main 560x440"}));
  EXPECT_EQ(watchdogs, 1);
}

}  // namespace
}  // namespace murmel_main
