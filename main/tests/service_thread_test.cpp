/*
 * Runs the dictation service thread inside the test, and the real program in the last two tests,
 * to check how a run starts, fails and ends. ThreadHarness fills a ServiceThreadStart with
 * in-process parts and keeps shared pointers to the state, the host and the finished flag, so a
 * test can read what the thread told each. A start bound to fail is called directly, while one
 * that serves runs on its own std::thread, gets Quit through the probe sender and sets the
 * finished flag before the join. The tests of the real program judge it by its exit status, its
 * lines and its journal folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/secrets/load_secrets.h"
#include "core/speech/endpoint.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_secret_store.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/scratch_dir.h"
#include "app/secrets/load_secrets.h"
#include "main/service_thread.h"
#include "main/tests/program_runner.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

using Lines = vesk_testing::LineRecorder;

// The test's side of one service thread. It has to outlive that thread, which may still use the
// data folder and the log.
struct ThreadHarness {
  vesk_testing::ScratchDir data{"murmel-service-thread"};
  std::shared_ptr<murmel_app::state::SharedUiState> shared = std::make_shared<murmel_app::state::SharedUiState>();
  std::shared_ptr<murmel_app::InProcessHostControl> host = std::make_shared<murmel_app::InProcessHostControl>(true);
  std::shared_ptr<ServiceFinished> finished = std::make_shared<ServiceFinished>();
  std::pair<murmel_app::ServiceSender, murmel_app::ServiceInbox> inbox = murmel_app::service_inbox();
  // A copy of the sender, taken while inbox.first still holds it: start() moves the original away.
  // It must stay declared after inbox, since members are initialised in declaration order.
  murmel_app::ServiceSender probe = inbox.first;
  Lines log;

  // Call it once for each harness, because it moves both ends of the inbox out. A loop passed in
  // replaces serve_until_quit, so it has to call that itself if the run is to last until Quit.
  ServiceThreadStart start(murmel_main::ServiceLoop loop = murmel_app::serve_until_quit) {
    ServiceThreadStart s;
    s.shared = shared;
    s.inbox = std::move(inbox.second);
    s.sender = std::move(inbox.first);
    // The receiving end goes with the temporary pair when this statement ends, so nobody takes the
    // shortcuts this service sends.
    s.shortcuts = vesk::unbounded_channel<murmel::Shortcuts>().first;
    s.data_folder = data.path();
    s.host = host;
    s.finished = finished;
    s.platform = in_process_service_platform();
    // Each call makes a new store, so a sign-in cannot carry over from one harness to the next.
    s.platform.secret_store = [] { return std::make_unique<vesk_platform::InProcessSecretStore>(); };
    s.platform.speech_services = [](const murmel::Settings&, const std::optional<murmel_app::ServiceAccess>&,
                                    const vesk_runtime::Handle&) { return std::nullopt; };
    s.loop = std::move(loop);
    s.log = log.sink();
    return s;
  }
};

TEST(ServiceThread, AStartThatFailsTellsTheUserAndClosesTheInbox) {
  ThreadHarness h;
  // A plain file takes the name of the folder the service needs, so creating the folder fails with
  // the "Not a directory" text that the message below expects.
  std::ofstream(h.data.path() / "journal") << "not a folder";
  const std::string message = "cannot create " + (h.data.path() / "journal").string() + ": Not a directory";
  // The failure notice is already there, but second. The thread must move it to the front: adding
  // it again would leave three entries.
  h.shared->publish([&](murmel_app::state::UiState& state) {
    state.notices = {"older notice", "dictation is unavailable: " + message};
  });
  // Runs on the test's own thread: a start that fails returns without serving, so no Quit is
  // needed to end it.
  dictation_service_thread(h.start());

  EXPECT_EQ(h.log.lines(), (std::vector<std::string>{murmel_app::no_stored_sign_in_line(),
                                                     "startup: dictation service starting",
                                                     "startup: dictation service failed: " + message}));
  EXPECT_EQ(h.shared->snapshot().notices,
            (std::vector<std::string>{"dictation is unavailable: " + message, "older notice"}));
  EXPECT_TRUE(h.finished->finished());
  // A refused send shows that the receiving end is gone, so whoever still holds a sender learns
  // that nobody will answer.
  EXPECT_FALSE(h.probe.send(murmel_app::ServiceEvent{murmel_app::ServiceEvent::Quit{}}));
  // The host is not told the service ended: there was never one to end.
  const auto calls = h.host->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), murmel_app::HostCall{murmel_app::HostCall::ServiceEnded{}}), 0);
}

TEST(ServiceThread, TheFailureNoticeStandsFirstOnceAndTheRevisionMovesOnlyOnAChange) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool moved;
  };
  const std::string failure = "dictation is unavailable: boom";
  // Distinct texts, "notice 0", "notice 1" and so on, fill the list to MAX_NOTICES. The expected
  // list is one longer, so an entry dropped from the end would show.
  std::vector<std::string> full(murmel_app::state::MAX_NOTICES, "");
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = "notice " + std::to_string(i);
  std::vector<std::string> longer = full;
  longer.insert(longer.begin(), failure);
  const std::vector<Case> cases = {
      {"empty", {}, {failure}, true},
      {"already first", {failure, "a"}, {failure, "a"}, false},
      {"further down", {"a", failure}, {failure, "a"}, true},
      {"a full list is not shortened", full, longer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    murmel_app::state::SharedUiState shared;
    shared.publish([&](murmel_app::state::UiState& state) { state.notices = c.before; });
    // Read after the publish that sets the starting list, so only a change made by
    // publish_start_failure counts. For {"a", failure} the revision rises by 1; with the failure
    // already first it stays.
    const auto revision = shared.revision();
    publish_start_failure(shared, "boom");
    EXPECT_EQ(shared.snapshot().notices, c.after);
    EXPECT_EQ(shared.revision(), revision + (c.moved ? 1 : 0));
  }
}

TEST(ServiceThread, ARunEndsWithQuitAndTheEndpointsArriveTrimmed) {
  struct Case {
    const char* auth_url;
    std::string expected;
  };
  // The first address loses its outer blanks and its final slash. The second is blank once
  // trimmed, which counts as not set, so the default address is used.
  const std::vector<Case> cases = {
      {"  http://127.0.0.1:7001/  ", "http://127.0.0.1:7001"},
      {" \t ", std::string(murmel::DEFAULT_AUTH_BASE_URL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auth_url);
    // Set before the thread exists, because the service takes the address while it starts. The
    // last argument lets the second case overwrite the first.
    setenv("MURMEL_AUTH_URL", c.auth_url, 1);
    ThreadHarness h;
    std::string seen;
    // This loop runs on the service thread once the service is built, which is the one place where
    // the test can look at its oauth_client.
    auto start = h.start([&](murmel_app::DictationService& service, murmel_app::ServiceInbox& inbox) {
      seen = service.oauth_client ? service.oauth_client->base_url : "<none>";
      murmel_app::serve_until_quit(service, inbox);
    });
    std::thread service_thread(dictation_service_thread, std::move(start));
    // Quit may be sent before the loop runs: it waits in the channel until serve_until_quit takes
    // it.
    ASSERT_TRUE(h.probe.send(murmel_app::ServiceEvent{murmel_app::ServiceEvent::Quit{}}));
    h.finished->wait();
    // The service thread writes seen, so the test reads it only after the join.
    service_thread.join();
    EXPECT_EQ(seen, c.expected);
    const auto lines = h.log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "startup: dictation service running"), 1);
    EXPECT_EQ(lines.back(), "exit: quit requested");
    EXPECT_EQ(h.host->calls().back(), murmel_app::HostCall{murmel_app::HostCall::ServiceEnded{}});
  }
  unsetenv("MURMEL_AUTH_URL");
}

// Stands in for the desktop's clipboard, whose end hands its contents to a clipboard manager:
// notes what the rest of the run had been told by then.
class HandOverClipboard final : public vesk_platform::ClipboardAccess {
 public:
  HandOverClipboard(std::shared_ptr<ServiceFinished> finished, std::shared_ptr<murmel_app::InProcessHostControl> host,
                    std::shared_ptr<std::optional<std::pair<bool, bool>>> seen)
      : finished_(std::move(finished)), host_(std::move(host)), seen_(std::move(seen)) {}
  // Runs when the last owner lets the clipboard go. It notes the state at that moment; a look from
  // the test afterwards could not tell which came first.
  ~HandOverClipboard() override {
    const auto calls = host_->calls();
    const bool told = std::count(calls.begin(), calls.end(),
                                 murmel_app::HostCall{murmel_app::HostCall::ServiceEnded{}}) > 0;
    *seen_ = std::pair{finished_->finished(), told};
  }
  std::expected<std::string, vesk_platform::ClipboardError> read_text() override { return inner_.read_text(); }
  std::expected<void, vesk_platform::ClipboardError> write_text(std::string_view text) override {
    return inner_.write_text(text);
  }
  std::expected<std::optional<vesk_platform::ClipboardImage>, vesk_platform::ClipboardError> read_image() override {
    return inner_.read_image();
  }
  std::expected<void, vesk_platform::ClipboardError> write_image(const vesk_platform::ClipboardImage& image) override {
    return inner_.write_image(image);
  }

 private:
  vesk_platform::InProcessClipboard inner_;
  std::shared_ptr<ServiceFinished> finished_;
  std::shared_ptr<murmel_app::InProcessHostControl> host_;
  // Empty until the destructor has run. Then the first value says whether the finished flag was
  // set, the second whether the host had heard ServiceEnded. It is shared because the test reads
  // it after the clipboard is gone.
  std::shared_ptr<std::optional<std::pair<bool, bool>>> seen_;
};

// The program exits as soon as it hears that the service ended or finished: by then the service
// record must be gone, the clipboard handed over and the journal closed with nothing to replay.
TEST(ServiceThread, TheServiceIsLetGoBeforeTheRunHearsThatItEnded) {
  ThreadHarness h;
  // What the clipboard saw at its end: whether the run had been told it finished, or ended.
  auto seen = std::make_shared<std::optional<std::pair<bool, bool>>>();
  auto start = h.start([&](murmel_app::DictationService& service, murmel_app::ServiceInbox& inbox) {
    // While the service runs, the journal has its write-ahead log open.
    EXPECT_TRUE(std::filesystem::exists(h.data.path() / "journal" / "journal.sqlite3-wal"));
    murmel_app::serve_until_quit(service, inbox);
  });
  // The lambda refers to h and seen, so both must live until the thread is joined.
  start.platform.clipboard = [&] { return std::make_shared<HandOverClipboard>(h.finished, h.host, seen); };
  std::thread service_thread(dictation_service_thread, std::move(start));
  ASSERT_TRUE(h.probe.send(murmel_app::ServiceEvent{murmel_app::ServiceEvent::Quit{}}));
  h.finished->wait();
  // Checked at once, before the thread is joined: the program's exit would come now.
  ASSERT_TRUE(seen->has_value()) << "the clipboard was not let go before the service finished";
  // Both false: the clipboard went before the flag was set and before the host was told. Letting
  // go of the service after either step would turn a value true.
  EXPECT_EQ(**seen, (std::pair{false, false}));
  std::vector<std::string> journal_files;
  for (const auto& entry : std::filesystem::directory_iterator(h.data.path() / "journal")) {
    if (entry.is_regular_file()) journal_files.push_back(entry.path().filename().string());
  }
  // SQLite removes its -wal and -shm files when the last connection closes cleanly, so the
  // database file alone shows that the journal was closed.
  EXPECT_EQ(journal_files, std::vector<std::string>{"journal.sqlite3"});
  service_thread.join();
}

// The same order seen from outside: the real program asked to quit by SIGTERM leaves its journal
// closed, with no write-ahead log or shared-memory file beside it.
TEST(ServiceThread, AfterSigtermOnlyTheJournalFileRemains) {
  testing::TempFolder home;
  // The bus address names a socket that does not exist in the new folder, so the run cannot reach
  // the desktop's session bus.
  const testing::ProgramRun run = testing::run_program(
      {"HOME=" + home.path().string(), "LANG=en_US.UTF-8",
       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.path() / "no-bus").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(testing::count_of(run.lines, "murmel: startup: dictation service running"), 1u)
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(testing::count_of(run.lines, "murmel: quit: service stopped"), 1u) << ::testing::PrintToString(run.lines);
  std::vector<std::string> journal_files;
  // The data folder follows HOME. If the program never made the journal folder, the iterator
  // throws and the test fails.
  for (const auto& entry : std::filesystem::directory_iterator(home.path() / ".local/share/ai.murmel.app/journal")) {
    if (entry.is_regular_file()) journal_files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(journal_files, std::vector<std::string>{"journal.sqlite3"});
}

// Service addresses the program refuses at start, each said in one line that names the variable:
// an address without a scheme would otherwise be spoken as plain http.
TEST(ServiceThread, TheProgramRefusesAnAccountServiceAddressWithoutAScheme) {
  // The second address contains a colon, so a check that only looked for one could take "user" for
  // a scheme.
  for (const char* address : {"auth.example.com", "user:pw@auth.example.com"}) {
    SCOPED_TRACE(address);
    testing::TempFolder home;
    const testing::ProgramRun run = testing::run_program(
        {"HOME=" + home.path().string(), "LANG=en_US.UTF-8", std::string("MURMEL_AUTH_URL=") + address,
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.path() / "no-bus").string()});
    // A refused address is ignored and does not stop the program: the run still ends normally.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(testing::count_of(run.lines,
                                "murmel: startup: MURMEL_AUTH_URL ignored: the address is not an absolute https URL"),
              1u)
        << ::testing::PrintToString(run.lines);
    // The refusal may name the variable but not repeat its value, which can carry a password as in
    // the second case.
    for (const std::string& line : run.lines) EXPECT_EQ(line.find("auth.example.com"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace murmel_main
