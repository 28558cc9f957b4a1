/*
 * Checks the thin layers between the dictation engine, the interface and the service: the text a
 * notice is shown as, the in-process host's record of its calls, and the events that a quit
 * request or an account update puts into the service inbox. The inbox tests use the receiving end
 * directly and run no service, so they can count queued events and take them out by hand. Two
 * tests also close the inbox, the state a sender meets once the service has gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/service/engine_update.h"
#include "app/service/host_control.h"
#include "app/service/ui_handle.h"

namespace murmel_app {
namespace {

TEST(EngineNoticeText, EachKindsNotice) {
  using N = EngineNotice;
  struct Case {
    EngineNotice notice;
    // Empty for a kind that is not shown to the user at all, as the Fallback row expects.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{N::Unfinished{3}}, "3 unfinished dictation(s) from last time are in History"},
      {{N::OnClipboard{"the field refused the text"}},
       "the field refused the text: the text is on the clipboard and in History"},
      {{N::KeptInHistory{"no text field had the focus"}}, "kept in History: no text field had the focus"},
      {{N::WithoutCleanup{"deadline passed"}}, "inserted without the cleanup model (deadline passed)"},
      {{N::LiveTextUsed{"timed out"}}, "inserted the live text; the accurate text did not arrive: timed out"},
      {{N::Fallback{"http_503", murmel::SpeechError{}}}, std::nullopt},
      {{N::ServiceUnavailable{SpeechServiceKind::Accurate, "soniox"}},
       "The accurate speech service isn't available right now: dictating with the live text for a while"},
      {{N::ServiceUnavailable{SpeechServiceKind::Backup, "openai"}},
       "The backup speech service isn't available right now: a failed dictation stays in History to retry"},
      {{N::HistoryReplaced{"history was damaged; moved to journal.broken"}}, "history was damaged; moved to journal.broken"},
  };
  for (const Case& c : cases) EXPECT_EQ(notice_text(c.notice), c.text);
  // Live text belongs to one utterance and reports its id, here 42; a notice about unfinished
  // dictations belongs to none.
  EXPECT_EQ((EngineUpdate{EngineUpdate::LiveText{42, "hello"}}.utterance()), std::optional<std::int64_t>(42));
  EXPECT_EQ((EngineUpdate{EngineNotice{N::Unfinished{1}}}.utterance()), std::nullopt);
}

TEST(InProcessHostControl, RecordsCallsInOrderAndAnswersAsTold) {
  InProcessHostControl detached(false);
  EXPECT_FALSE(detached.attached());
  InProcessHostControl host(true);
  EXPECT_TRUE(host.attached());
  host.show_overlay();
  host.set_dock_icon_visible(true);
  host.refresh_menu(true, murmel::InterfaceLanguage::ZhHk);
  host.service_ended();
  // Asking attached() is itself recorded, so five calls give five entries and the question comes
  // first.
  EXPECT_EQ(host.calls(), (std::vector<HostCall>{{HostCall::Attached{}},
                                                 {HostCall::ShowOverlay{}},
                                                 {HostCall::SetDockIconVisible{true}},
                                                 {HostCall::RefreshMenu{true, murmel::InterfaceLanguage::ZhHk}},
                                                 {HostCall::ServiceEnded{}}}));
}

TEST(RequestQuit, LogsThenSendsQuitThenCallsQuit) {
  auto [sender, inbox] = service_inbox();
  const UiHandle handle{sender, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  const UiHandle copy = handle;  // made before the real callback: it must reach it too

  std::vector<std::string> steps;
  // This first request still logs and queues one Quit event, which is why the second request
  // starts with one queued.
  request_quit(copy, [&](std::string_view line) { steps.emplace_back(line); });  // quit does nothing yet
  handle.quit.replace([&, &inbox = inbox] { steps.push_back("quit with " + std::to_string(inbox.queued()) + " queued"); });
  request_quit(copy, [&, &inbox = inbox](std::string_view line) {
    steps.push_back(std::string(line) + " with " + std::to_string(inbox.queued()) + " queued");
  });
  // The counts prove the order. The second request logs while only the first event is queued (1),
  // then sends its own, so the callback sees 2. Calling quit before sending would show 1 there.
  EXPECT_EQ(steps, (std::vector<std::string>{"quit: requested", "quit: requested with 1 queued", "quit with 2 queued"}));
  for (int i = 0; i < 2; ++i) {
    auto event = inbox.try_recv();
    ASSERT_TRUE(event);
    EXPECT_TRUE(std::holds_alternative<ServiceEvent::Quit>(event->kind));
  }
}

TEST(RequestQuit, AClosedInboxIsIgnored) {
  auto [sender, inbox] = service_inbox();
  // With the inbox closed the send cannot succeed, yet the request must still log once and run the
  // quit callback once.
  inbox.close();
  const UiHandle handle{sender, nullptr, {}, {}, {}};
  int quits = 0;
  handle.quit.replace([&] { ++quits; });
  std::vector<std::string> lines;
  request_quit(handle, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, std::vector<std::string>{"quit: requested"});
  EXPECT_EQ(quits, 1);
}

TEST(AccountReporter, UpdatesReachTheInboxAsAccountReports) {
  auto [sender, inbox] = service_inbox();
  const murmel::AccountReporter report = account_reporter(sender);
  const murmel::AccountUpdate update{murmel::AccountUpdate::DeletionResult{{}}};
  report(update);
  auto event = inbox.try_recv();
  ASSERT_TRUE(event);
  const auto* received = std::get_if<ServiceEvent::AccountReport>(&event->kind);
  // Stops the test here if the event is of another kind, because the next line dereferences the
  // pointer.
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->update, update);
  inbox.close();
  report(update);  // the service is gone: dropped
}

}  // namespace
}  // namespace murmel_app
