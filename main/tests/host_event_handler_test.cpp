/*
 * Feeds host events to `host_event_handler` and compares everything it causes with an exact list
 * of strings. A rig holds the handler's state together with the receiving end of the service
 * inbox, and turns callbacks, log lines, sent service events and posted app events into entries of
 * one `effects` vector. Each test builds a rig, may prepare UI state or end the service first,
 * then hands in an event and checks the effects, the reply or the published UI snapshot. Because
 * whole vectors are compared, an extra effect fails a test just as a lacking one does.
 */
#include "main/host_event_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/tray/menu_command.h"
#include "main/tests/window_commands.h"

namespace murmel_main {
namespace {

using murmel_app::ServiceEvent;
using murmel_app::state::UiState;
using murmel_app::ui::tray::MenuCommand;

std::string describe_event(const ServiceEvent& event) {
  if (std::holds_alternative<ServiceEvent::Quit>(event.kind)) return "Quit";
  if (std::holds_alternative<ServiceEvent::StartSignIn>(event.kind)) return "StartSignIn";
  // The number is kept in the text so a test can tell which history item was copied: utterance 7
  // gives "CopyText 7".
  if (const auto* copy = std::get_if<ServiceEvent::CopyText>(&event.kind)) {
    return "CopyText " + std::to_string(copy->utterance);
  }
  return "other";
}

// One handler over a recording sink, inbox and log; the handle's callbacks record their calls.
struct HandlerRig {
  explicit HandlerRig(UiState initial = {}) {
    auto [sender, receiver] = murmel_app::service_inbox();
    // The rig keeps the receiving end, so whatever the handler sends can be read back after the
    // call.
    inbox = std::move(receiver);
    state.handle = {sender, std::make_shared<murmel_app::state::SharedUiState>(std::move(initial)), {}, {}, {}};
    state.system = state.handle;
    state.finished = std::make_shared<ServiceFinished>();
    state.sink = vesk_app::new_app_event_sink();
    // These callbacks capture `this`, so a rig must stay where it was built; a copy or a moved-to
    // rig would still record into the old object.
    state.handle.quit.replace([this] { effects.push_back("quit callback"); });
    state.handle.show_main_window.replace([this] { effects.push_back("show_main_window"); });
  }

  void handle(const vesk_app::AppEvent& event) {
    // Log lines and callbacks land in `effects` while the handler runs, in true call order. Sent
    // and posted events are drained only afterwards, sent before posted, so their place in the
    // list says nothing about when the handler issued them.
    host_event_handler(state, event, [this](std::string_view line) { effects.push_back("log " + std::string(line)); });
    for (auto event = inbox.try_recv(); event; event = inbox.try_recv()) effects.push_back("sent " + describe_event(*event));
    for (const auto& posted : drain_described(state.sink)) effects.push_back("posted " + posted);
  }

  // The reply the handler gave to a close of `window`.
  std::uint8_t close(const std::string& window) {
    auto reply = vesk_app::new_reply_cell();
    // Seeded so that a handler which leaves the cell alone yields 255. The value is read as soon
    // as `handle` returns, so the answer has to be stored during the call.
    reply->store(255);
    handle({vesk_app::WindowCloseRequested{window, reply}});
    return reply->load();
  }

  HostEventState state;
  murmel_app::ServiceInbox inbox;
  // Grows across calls to `handle`; a test with several steps clears it between them.
  std::vector<std::string> effects;
};

vesk_app::AppEvent menu(MenuCommand command) {
  return {vesk_app::MenuActionChosen{murmel_app::ui::tray::tray_menu_action(command)}};
}

TEST(HostEventHandler, CloseHidesWhileTheMenuBarItemIsThereAndQuitsOnceItFailed) {
  HandlerRig rig;
  rig.state.handle.state->publish([](UiState& s) { s.notices = {"a", "b"}; });
  const auto revision = rig.state.handle.state->revision();

  // The tray has not failed yet, so the window is hidden and nothing is sent to the service.
  EXPECT_EQ(rig.close("main"), vesk_app::CLOSE_REPLY_HIDE);
  EXPECT_EQ(rig.effects, std::vector<std::string>{"log window: close of main hides it"});

  rig.effects.clear();
  rig.handle({vesk_app::TrayNotice{vesk_app::TrayFailed{"x"}}});
  EXPECT_EQ(rig.effects, (std::vector<std::string>{"log tray: unavailable: x", "posted BringToFront main"}));
  EXPECT_FALSE(rig.state.menu_bar_item);
  EXPECT_EQ(rig.state.handle.state->snapshot().notices, (std::vector<std::string>{"no menu-bar item: x", "a", "b"}));
  EXPECT_EQ(rig.state.handle.state->snapshot().no_menu_bar_item, "no menu-bar item: x");
  // One step for both changes: the notice put ahead of "a" and "b", and `no_menu_bar_item`, arrive
  // in a single publish.
  EXPECT_EQ(rig.state.handle.state->revision(), revision + 1);

  rig.effects.clear();
  EXPECT_EQ(rig.close("main"), vesk_app::CLOSE_REPLY_CLOSE);
  EXPECT_EQ(rig.effects, (std::vector<std::string>{"log quit: requested", "quit callback", "sent Quit"}));
}

TEST(HostEventHandler, TheTrayFailureNoticeIsNotCutToTheNoticeLimit) {
  UiState initial;
  // Fills the list exactly to the limit, with "0" at the front and the limit minus one at the
  // back. The failure notice must then go in front without pushing that last entry out.
  for (std::size_t i = 0; i < murmel_app::state::MAX_NOTICES; ++i) initial.notices.push_back(std::to_string(i));
  HandlerRig rig(initial);
  rig.handle({vesk_app::TrayNotice{vesk_app::TrayFailed{"no watcher"}}});
  const auto notices = rig.state.handle.state->snapshot().notices;
  ASSERT_EQ(notices.size(), murmel_app::state::MAX_NOTICES + 1);
  EXPECT_EQ(notices.front(), "no menu-bar item: no watcher");
  EXPECT_EQ(notices.back(), std::to_string(murmel_app::state::MAX_NOTICES - 1));
}

TEST(HostEventHandler, MenuCommands) {
  murmel::HistoryItem newest;
  newest.id = 7;
  murmel::HistoryItem older;
  older.id = 3;
  struct Row {
    std::string name;
    UiState initial;
    vesk_app::AppEvent event;
    std::vector<std::string> effects;
    // `page` and `welcome` are the values expected after the event; a row that omits them expects
    // 0 and false.
    std::uint8_t page = 0;
    bool welcome = false;
  };
  UiState with_history;
  // The newest item comes first, and CopyLast is expected to take that one, id 7.
  with_history.history = {newest, older};
  UiState signed_in;
  signed_in.account.status = murmel_app::state::SignedIn{};
  UiState signing_in;
  signing_in.account.status = murmel_app::state::SigningIn{"CODE", "https://example.invalid/device"};
  // Shares the action name "CopyLast" but carries another type name. Its row uses a filled
  // history, so accepting it by name alone would show up as a sent CopyText.
  const auto foreign = std::make_shared<const vesk_app::MenuActionValue>(
      vesk_app::MenuActionValue{"other::Command", "CopyLast", std::any(std::uint8_t{4})});

  // OpenAccount shows page 6 in all three account states, but sends StartSignIn only when signed
  // out; a sign-in already under way is not started again.
  std::vector<Row> rows = {
      {"CopyLast, empty history", {}, menu(MenuCommand::CopyLast), {}},
      {"CopyLast, history", with_history, menu(MenuCommand::CopyLast), {"sent CopyText 7"}},
      {"OpenAccount signed out", {}, menu(MenuCommand::OpenAccount), {"show_main_window", "sent StartSignIn"}, 6},
      {"OpenAccount signed in", signed_in, menu(MenuCommand::OpenAccount), {"show_main_window"}, 6},
      {"OpenAccount signing in", signing_in, menu(MenuCommand::OpenAccount), {"show_main_window"}, 6},
      {"OpenHistory", {}, menu(MenuCommand::OpenHistory), {"show_main_window"}, 4},
      {"OpenSettings", {}, menu(MenuCommand::OpenSettings), {"posted BringToFront main"}},
      {"HowToDictate", {}, menu(MenuCommand::HowToDictate), {"show_main_window"}, 0, true},
      {"QuitApp", {}, menu(MenuCommand::QuitApp), {"log quit: requested", "quit callback", "sent Quit"}},
      {"StatusRow", {}, menu(MenuCommand::StatusRow), {}},
      {"DictateRow", {}, menu(MenuCommand::DictateRow), {}},
      {"TranslateRow", {}, menu(MenuCommand::TranslateRow), {}},
      {"AskRow", {}, menu(MenuCommand::AskRow), {}},
      {"another payload type", with_history, {vesk_app::MenuActionChosen{foreign}}, {}},
  };
  for (auto& row : rows) {
    HandlerRig rig(row.initial);
    // Read after the rig is built, so seeding the initial state does not count as a change.
    const auto revision = rig.state.handle.state->revision();
    rig.handle(row.event);
    EXPECT_EQ(rig.effects, row.effects) << row.name;
    const auto after = rig.state.handle.state->snapshot();
    EXPECT_EQ(after.page, row.page) << row.name;
    EXPECT_EQ(after.welcome, row.welcome) << row.name;
    // A command with no effects must not publish either, even if the published values would be the
    // same.
    if (row.effects.empty()) {
      EXPECT_EQ(rig.state.handle.state->revision(), revision) << row.name;
    }
  }
}

TEST(HostEventHandler, ASystemQuitAfterTheServiceEndedReportsItStoppedAtOnceAndIsAnsweredOnce) {
  HandlerRig rig;
  // Marked before the request arrives, so "service stopped" is expected within the same `handle`
  // call.
  rig.state.finished->mark();
  rig.inbox.close();  // the service is gone: the Quit is dropped
  rig.handle({vesk_app::QuitRequested{vesk_app::new_reply_cell()}});
  // No "sent Quit" here, as the inbox is closed. The callback comes before the log line, the
  // reverse of the menu's QuitApp.
  EXPECT_EQ(rig.effects, (std::vector<std::string>{"quit callback", "log quit: requested by the system",
                                                   "log quit: service stopped"}));
  // A second request (the display ending right after a logout's SIGTERM) is the same quit.
  rig.effects.clear();
  // Carries a fresh reply cell, yet must neither log nor run the quit callback again.
  rig.handle({vesk_app::QuitRequested{vesk_app::new_reply_cell()}});
  EXPECT_EQ(rig.effects, std::vector<std::string>{});
}

}  // namespace
}  // namespace murmel_main
