/*
 * Turns host events into changes of the shared state, requests to the host's sink or messages to
 * the service. host_event_handler picks a branch by the event's kind and passes chosen menu
 * commands on to run_menu_command; kinds without a branch are ignored. Two flags in HostEventState
 * carry over between events: menu_bar_item decides whether closing a window hides it or quits, and
 * quitting lets the system's quit request through only once.
 */
#include "main/host_event_handler.h"

#include <fmt/format.h>

#include "app/log/log_writer.h"
#include "app/state/ui_changes.h"
#include "app/ui/host/shared_handlers.h"
#include "app/ui/tray/menu_command.h"
#include "framework/app/app_loop/host_event_adapter.h"
#include "framework/base/overloaded.h"
#include "main/run_end.h"

namespace murmel_main {
namespace {

using murmel_app::ServiceEvent;
using murmel_app::ui::tray::MenuCommand;

// Passed to set_ui_page as the page to open, so it must stay equal to the history page's number
// there.
constexpr std::uint8_t kHistoryPage = 4;

void show_main(const vesk_app::AppEventSink& sink) {
  vesk_app::post_host_request(sink, vesk_app::ShowWindowRequest{"main"});
}

void run_menu_command(HostEventState& state, MenuCommand command, const LogLine& log) {
  auto& shared = *state.handle.state;
  switch (command) {
    case MenuCommand::StatusRow:
    case MenuCommand::DictateRow:
    case MenuCommand::TranslateRow:
    case MenuCommand::AskRow:
      return;  // these rows only inform
    case MenuCommand::CopyLast: {
      // One snapshot serves both steps, so the test for an empty history and the id taken from its
      // front come from the same state. Only the id is sent, not the text.
      const auto snapshot = shared.snapshot();
      if (snapshot.history.empty()) return;
      murmel_app::send_service_event(state.handle.inbox,
                                     ServiceEvent{ServiceEvent::CopyText{snapshot.history.front().id}});
      return;
    }
    case MenuCommand::OpenAccount:
      // Sign-in is started only from the signed-out state, while open_account runs in every case
      // and its result is dropped.
      if (std::holds_alternative<murmel_app::state::SignedOut>(shared.snapshot().account.status)) {
        murmel_app::send_service_event(state.handle.inbox, ServiceEvent{ServiceEvent::StartSignIn{}});
      }
      (void)murmel_app::ui::open_account(state.handle);
      return;
    case MenuCommand::OpenHistory:
      // The page is switched before the window is asked for, so a window coming up finds the
      // history already chosen.
      murmel_app::state::set_ui_page(shared, kHistoryPage);
      state.handle.show_main_window();
      return;
    case MenuCommand::OpenSettings:
      show_main(state.sink);  // the page is left as it is
      return;
    case MenuCommand::HowToDictate:
      murmel_app::state::open_dictation_guide(shared);
      state.handle.show_main_window();
      return;
    case MenuCommand::QuitApp:
      murmel_app::request_quit(state.handle, log);
      return;
  }
}

}  // namespace

void host_event_handler(HostEventState& state, const vesk_app::AppEvent& event, const LogLine& log) {
  std::visit(vesk::Overloaded{
                 [&](const vesk_app::WindowCloseRequested& close) {
                   if (state.menu_bar_item) {
                     log(fmt::format("window: close of {} hides it", close.window));
                     if (close.reply) close.reply->store(vesk_app::CLOSE_REPLY_HIDE);
                     return;
                   }
                   // Without a menu-bar item, closing the window is the way to quit.
                   if (close.reply) close.reply->store(vesk_app::CLOSE_REPLY_CLOSE);
                   murmel_app::request_quit(state.handle, log);
                 },
                 [&](const vesk_app::TrayNotice& notice) {
                   const auto* failed = std::get_if<vesk_app::TrayFailed>(&notice.kind);
                   if (failed == nullptr) return;
                   log(fmt::format("tray: unavailable: {}", failed->message));
                   // From here on a close request takes the quitting branch above, since a hidden
                   // window could no longer be brought back from the tray.
                   state.menu_bar_item = false;
                   murmel_app::state::publish_no_menu_bar_item(*state.handle.state, failed->message);
                   // The main window is then the only way in.
                   show_main(state.sink);
                 },
                 [&](const vesk_app::MenuActionChosen& chosen) {
                   if (!chosen.action) return;
                   // The pointer form of any_cast gives null for a value of another type instead
                   // of throwing, so an action that carries no MenuCommand is ignored.
                   const auto* command = std::any_cast<MenuCommand>(&chosen.action->value);
                   if (command != nullptr) run_menu_command(state, *command, log);
                 },
                 [&](const vesk_app::QuitRequested&) {
                   if (state.quitting) return;
                   // No other branch sets this: a quit chosen from the menu leaves it false, so a
                   // system request that follows one is still handled.
                   state.quitting = true;
                   // The same watchdog as a quit from the interface: a logout ends the server
                   // right after its SIGTERM, and nothing after that may hold the process.
                   state.handle.quit();
                   quit_requested_by_system(state.system.inbox, *state.finished, log);
                 },
                 [](const auto&) {},
             },
             event.kind);
}

void host_event_handler(HostEventState& state, const vesk_app::AppEvent& event) {
  host_event_handler(state, event, murmel_app::log_line);
}

}  // namespace murmel_main
