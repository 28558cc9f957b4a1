#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/service/dictation_service.h"
#include "core/history/journal.h"
#include "framework/runtime/deadline.h"
#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/device/in_process_host.h"
#include "app/service/tests/service_harness.h"

namespace murmel_app {
namespace {

using vesk_platform::PermissionState;

// Everything open_service needs, with stand-ins a test adjusts before `open`.
struct Harness : testing::ServiceRig {
  Harness() : ServiceRig("murmel-service") {}

  // When set, the token goes into the secret map as AccountRefresh; when empty, the map has no
  // entry and no refresh is scheduled.
  std::optional<murmel::SharedTokenCell> stored_refresh;
  // An empty optional makes the start go without an engine. A SpeechServices that lists problems
  // is different: the engine is still built, with a notice.
  std::optional<murmel::SpeechServices> speech = murmel::SpeechServices{};
  bool first_run = false;
  // Moved into the start by open(), so it is null again afterwards.
  std::unique_ptr<vesk_audio::CaptureBackend> capture;
  // Held by the relay callback and by the test body whenever they touch `relayed`, so the callback
  // may run on another thread.
  std::mutex relayed_mutex;
  std::vector<murmel::EngineEvent> relayed;

  // The callbacks set here capture this harness, so it has to outlive the service. The tests get
  // that by declaring the harness before the result of open().
  std::expected<std::unique_ptr<DictationService>, std::string> open() {
    ServiceStart start = in_process_start();
    // Addresses as a hand-written setting may give them; the service takes the slashes off.
    start.ports.auth_base_url = "http://127.0.0.1:9/";
    // Two slashes here and one above: taking off a single character would pass for the first
    // address and fail for this one.
    start.ports.api_base_url = "http://127.0.0.1:9//";
    start.ports.capture = std::move(capture);
    SecretMap map;
    if (stored_refresh) map[SecretKind::AccountRefresh] = *stored_refresh;
    start.ports.keys.emplace(nullptr, std::move(map));
    start.ports.speech_services = [this](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                         const vesk_runtime::Handle&) { return speech; };
    start.first_run = first_run;
    start.relay = [this](murmel::EngineEvent event) {
      {
        // The event is copied for the test before it is moved on, and the inner block releases the
        // lock before the forwarding call.
        std::lock_guard lock(relayed_mutex);
        relayed.push_back(event);
      }
      return relay_engine_event(std::move(event));
    };
    return open_service(std::move(start));
  }

  // Rows an earlier run left unfinished; the first is still recording, with its audio on disk, and
  // the second already has an error text.
  std::vector<std::int64_t> unfinished_rows() {
    // Runs before open(), so the folder has to be made here. The journal opened below is a local
    // and is released on return, before the service opens the same folder.
    std::filesystem::create_directories(journal_folder());
    auto journal = murmel::open_journal(journal_folder(), clock);
    EXPECT_TRUE(journal.has_value());
    const murmel::UtteranceMode dictate{murmel::UtteranceMode::Dictate{}};
    const auto first = *murmel::insert_utterance(**journal, dictate, std::nullopt);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the service looks for the recording.
    std::ofstream((*journal)->recording_path(first), std::ios::binary) << std::string(3200, '\0');
    const auto second = *murmel::insert_utterance(**journal, dictate, std::nullopt);
    EXPECT_TRUE(murmel::set_stage(**journal, second, murmel::UtteranceStage::Cleaning));
    // With a text already stored, the test can tell that recovery keeps it. The first row has none
    // and gets "interrupted before finishing" instead.
    EXPECT_TRUE(murmel::journal_update(**journal, second, "error = ?3", {"the network went away"}));
    // Oldest first; the history check relies on this order and reads it backwards.
    return {first, second};
  }
};

// Calls are compared as whole values, so other calls the host recorded do not count.
long main_window_openings(const InProcessHostControl& host) {
  const auto calls = host.calls();
  return std::count(calls.begin(), calls.end(), HostCall{HostCall::OpenMainWindow{}});
}

// Loading can fail, or succeed and find no row. Both fail the test, and both return an empty row
// so that the caller's comparisons still have something to read.
murmel::UtteranceRow row(DictationService& service, std::int64_t id) {
  auto loaded = murmel::journal_load_utterance(*service.journal, id);
  EXPECT_TRUE(loaded.has_value() && loaded->has_value());
  return loaded && *loaded ? **loaded : murmel::UtteranceRow{};
}

TEST(OpenService, AJournalFolderThatIsAFileStopsTheStart) {
  Harness h;
  // A regular file in the folder's place makes creating the directory fail, and the error must
  // carry both the path and the system's reason.
  std::ofstream(h.journal_folder()) << "not a folder";
  auto opened = h.open();
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "cannot create " + h.journal_folder().string() + ": Not a directory");
}

TEST(OpenService, TheJournalFolderIsOwnerOnly) {
  Harness h;
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // The mask keeps the nine read, write and execute bits and drops set-id and sticky bits, so the
  // comparison is with 0700 exactly.
  const auto perms = std::filesystem::status(h.journal_folder()).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// A start that cannot build an engine (no sign-in yet) recovers the rows as well: otherwise they
// stay "active" in History, with no retry for their recordings.
TEST(OpenService, UnfinishedRowsAreInterruptedOfferedForRetryAndReportedOnceWithOrWithoutAnEngine) {
  for (const bool engine : {true, false}) {
    SCOPED_TRACE(engine ? "with an engine" : "without an engine");
    // A new harness for each pass, so the second start finds only its own two rows and an inbox
    // with nothing left in it.
    Harness h;
    const auto ids = h.unfinished_rows();
    if (!engine) h.speech = std::nullopt;
    auto opened = h.open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    DictationService& service = **opened;
    EXPECT_EQ(service.engine != nullptr, engine);
    EXPECT_EQ(row(service, ids[0]).stage, murmel::UtteranceStage::Interrupted);
    EXPECT_EQ(row(service, ids[0]).error, "interrupted before finishing");
    EXPECT_EQ(row(service, ids[1]).stage, murmel::UtteranceStage::Interrupted);
    EXPECT_EQ(row(service, ids[1]).error, "the network went away");
    EXPECT_TRUE(std::filesystem::exists(service.journal->recording_path(ids[0])));

    // The history the page reads, newest first, already shows them finished, with Retry.
    const auto history = h.shared->snapshot().history;
    // Stops the test here on a wrong size, since the loop below indexes `ids` with 1 - index:
    // entry 0 must be ids[1], the newer row, and entry 1 must be ids[0].
    ASSERT_EQ(history.size(), 2u);
    for (std::size_t index = 0; index < history.size(); ++index) {
      EXPECT_EQ(history[index].id, ids[1 - index]);
      EXPECT_EQ(history[index].status, "interrupted");
      EXPECT_TRUE(history[index].retryable);
    }

    // The relay hands it to the inbox as the service's notice.
    auto report = h.inbox.second.recv_for(std::chrono::seconds(60));
    ASSERT_TRUE(report.has_value()) << "no notice of the recovered rows";
    const auto* engine_report = std::get_if<ServiceEvent::EngineReport>(&report->kind);
    ASSERT_NE(engine_report, nullptr);
    // Both rows share one notice, which carries their count, 2. The engine's own event, checked
    // below, carries their ids.
    EXPECT_EQ(engine_report->update, (EngineUpdate{EngineNotice{EngineNotice::Unfinished{2}}}));
    // An empty inbox now shows that no second notice followed, for example one for each row.
    EXPECT_FALSE(h.inbox.second.try_recv().has_value());
    std::lock_guard lock(h.relayed_mutex);
    EXPECT_EQ(h.relayed, (std::vector<murmel::EngineEvent>{
                             {murmel::EngineNotice{murmel::EngineNotice::InterruptedFound{ids}}}}));
  }
}

// Without an engine the start still succeeds. The reason is published as `blocked`, and with no
// unfinished rows nothing reaches the inbox.
TEST(OpenService, WithoutSpeechServicesItWaitsForSignIn) {
  Harness h;
  h.speech = std::nullopt;
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  DictationService& service = **opened;
  EXPECT_TRUE(h.log.has("engine: waiting for sign-in"));
  EXPECT_EQ(service.engine, nullptr);
  EXPECT_EQ(service.engine_state, 0);
  EXPECT_EQ(h.shared->snapshot().blocked, "Sign in to start dictating");
  EXPECT_FALSE(h.inbox.second.try_recv().has_value());
}

TEST(OpenService, AnUnavailableServiceGivesOneNoticeAndStillAnEngine) {
  Harness h;
  // Only a problem is added and the services stay present, so the result is a notice with an
  // engine rather than a blocked state.
  h.speech->problems = {murmel::PROBLEM_NOT_SIGNED_IN};
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_NE((*opened)->engine, nullptr);
  EXPECT_EQ((*opened)->engine_state, 2);
  const auto state = h.shared->snapshot();
  EXPECT_EQ(state.notices, std::vector<std::string>{"running a simpler speech mode: sign in for the full one"});
  EXPECT_EQ(state.blocked, std::nullopt);
  // A run without windows reads the same notice in the log.
  EXPECT_EQ(h.log.count("notice: running a simpler speech mode: sign in for the full one"), 1u);
}

TEST(OpenService, PermissionsFirstRunAndAStoredSignIn) {
  Harness h;
  // Only this permission is denied. One missing permission is enough to schedule the repeated
  // check.
  h.permissions->input_monitoring = PermissionState::Denied;
  h.first_run = true;
  h.stored_refresh = murmel::make_token_cell("rt-1");
  // Read from the harness's clock before the start, so the deadlines below can be compared exactly
  // instead of within a tolerance.
  const auto start = h.clock->now();
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  DictationService& service = **opened;
  EXPECT_TRUE(h.log.has("startup: accessibility granted: true, input monitoring granted: false"));
  // The permission check is due a second after the start, while the refresh of a stored token is
  // due at once.
  EXPECT_EQ(service.permission_check_at, start + std::chrono::seconds(1));
  EXPECT_EQ(service.token_refresh_at, start);
  EXPECT_EQ(main_window_openings(*h.host), 1);
  const auto state = h.shared->snapshot();
  EXPECT_TRUE(state.welcome);
  EXPECT_TRUE(state.permissions.accessibility);
  EXPECT_FALSE(state.permissions.input_monitoring);
  EXPECT_EQ(state.login_item, "Unavailable");
  // Stays false although a refresh token was stored.
  EXPECT_FALSE(state.stored_credential);
  // The product API's base loses its trailing "/"s; the shortcuts went to the listener.
  EXPECT_EQ(service.account_api->base_url, "http://127.0.0.1:9");
  EXPECT_EQ(service.oauth_client->base_url, "http://127.0.0.1:9");
  EXPECT_TRUE(h.shortcuts.second.try_recv().has_value());
}

TEST(OpenService, TheMicrophoneListIsPublishedAndThePreRollFollowsAttached) {
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached);
    Harness h;
    // Replaced before open(), because the start takes its host from the harness.
    h.host = std::make_shared<InProcessHostControl>(attached);
    auto host = std::make_shared<vesk_audio::InProcessHost>();
    host->add_device({"mic-1", std::string("Desk microphone")});
    h.capture = std::make_unique<vesk_audio::DeviceCaptureBackend>(host);
    auto opened = h.open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const auto microphones = h.shared->snapshot().microphones;
    ASSERT_EQ(microphones.size(), 1u);
    EXPECT_EQ(microphones[0].name, "Desk microphone");
    // An attached host gets 300 ms of sound from before the key press; a detached one gets none,
    // and its engine runs headless.
    EXPECT_EQ((*opened)->microphone.pre_roll, std::chrono::milliseconds(attached ? 300 : 0));
    EXPECT_EQ((*opened)->engine->headless, !attached);
  }
}

// A session without accessibility leaves every dictation on the clipboard; the start-up line says
// how a Linux session turns it on, and says nothing more when it is on.
TEST(OpenService, TheStartLineSaysHowToTurnAccessibilityOn) {
  // With both permissions granted the line ends after the two values. The hint in parentheses
  // comes only with accessibility off, as in the denied case below.
  EXPECT_EQ(permissions_start_line(true, true), "startup: accessibility granted: true, input monitoring granted: true");
  Harness h;
  h.permissions->accessibility = PermissionState::Denied;
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_TRUE(h.log.has(
      "startup: accessibility granted: false, input monitoring granted: true (turn accessibility on with `gsettings set "
      "org.gnome.desktop.interface toolkit-accessibility true`, or set IsEnabled of org.a11y.Status on the AT-SPI bus)"));
}

// No sound server at start is one line; the empty microphone list alone would say nothing.
TEST(OpenService, AMissingSoundServerIsSaidOnceAtStart) {
  Harness h;
  auto host = std::make_shared<vesk_audio::InProcessHost>();
  // Listing devices fails from the first call. The start must survive that, with an empty list and
  // a single log line.
  host->fail_enumeration(vesk_audio::FacilityError{vesk_audio::FacilityErrorKind::HostUnavailable, "no server"});
  h.capture = std::make_unique<vesk_audio::DeviceCaptureBackend>(host);
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(h.log.count("microphone: the audio system is not running; start it (for example PipeWire) and retry"), 1u);
  EXPECT_TRUE(h.shared->snapshot().microphones.empty());
}

// The counterpart of the first-run test: on an unchanged harness both deadlines stay empty and no
// window is opened.
TEST(OpenService, NoPollWhenEverythingIsGrantedAndNoRefreshWithoutAToken) {
  Harness h;
  auto opened = h.open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ((*opened)->permission_check_at, std::nullopt);
  EXPECT_EQ((*opened)->token_refresh_at, std::nullopt);
  EXPECT_EQ(main_window_openings(*h.host), 0);
}

// Counts this process's threads by their kernel name. Linux keeps at most 15 characters of a
// thread name, and this one has 13, so it is compared whole. A thread that ends during the walk
// leaves `name` empty and is not counted.
std::size_t engine_threads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "murmel-engine") ++count;
  }
  return count;
}

// The parameter lives in the coroutine's frame, so `held` is released when the frame is destroyed,
// whether or not the sleep has finished.
boost::asio::awaitable<void> hold_for_an_hour(std::shared_ptr<int> held) {
  co_await vesk_runtime::sleep_for(std::chrono::hours(1));
  (void)held;
}

TEST(OpenService, TwoEngineWorkersThatEndWithTheService) {
  // Measured first, so the checks are on the difference and do not depend on workers that were
  // already running.
  const std::size_t before = engine_threads();
  std::weak_ptr<int> task_state;
  {
    Harness h;
    auto opened = h.open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(engine_threads(), before + 2);
    // The engine's label: wall-clock nanoseconds, then this process's id, in hex.
    EXPECT_TRUE((*opened)->engine->label.ends_with(fmt::format("{:x}", ::getpid()))) << (*opened)->engine->label;
    auto held = std::make_shared<int>(0);
    // After the move below, the coroutine holds the only strong reference. The weak pointer
    // therefore expires exactly when the task's frame is gone.
    task_state = held;
    (*opened)->runtime->spawn(hold_for_an_hour(std::move(held)));
    // Resets the unique_ptr inside the result, which destroys the service while the harness is
    // still alive. The sleep has nearly an hour left, so only the runtime's shutdown can end the
    // task.
    opened->reset();
    // Releasing the service ended its tasks with the runtime: nothing of them is left to run.
    EXPECT_TRUE(task_state.expired());
  }
  EXPECT_EQ(engine_threads(), before);
}

TEST(EngineLabel, NanosecondsThenTheProcessIdInHex) {
  const auto at = std::chrono::system_clock::time_point{} + std::chrono::nanoseconds(0x1f);
  // 0x1f nanoseconds give "1f" and process id 1234 is 4d2 in hex, joined without a separator or
  // padding.
  EXPECT_EQ(engine_label(at, 1234), "1f4d2");
  // A clock set before 1970 counts as zero nanoseconds, so the label is "0" followed by the
  // process id "1".
  EXPECT_EQ(engine_label(std::chrono::system_clock::time_point{} - std::chrono::seconds(1), 1), "01");
}

// A token counts for as long as it lives: leaving the inner block gives back the second one, and
// resetting the pointer gives back the first.
TEST(Activity, TheCounterFollowsLiveTokens) {
  auto counter = ActivityCounter::create();
  auto first = counter->begin_activity();
  {
    auto second = counter->begin_activity();
    EXPECT_EQ(counter->live_tokens(), 2u);
  }
  EXPECT_EQ(counter->live_tokens(), 1u);
  first.reset();
  EXPECT_EQ(counter->live_tokens(), 0u);
}

}  // namespace
}  // namespace murmel_app

namespace murmel_app {
namespace {

TEST(UrlOpener, ARefusedLinkOpensNothingAndNamesTheCapability) {
  RecordingOpener opener;
  // The second argument makes the opener refuse. The refused link must not be recorded, so after
  // both calls the list holds one entry, from the accepted call.
  auto refused = opener.open_unless_refused("https://murmel.example/device", true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(vesk_platform::to_string(refused.error()),
            "links is not available on this host; install a host adapter that implements it");
  EXPECT_TRUE(opener.open_unless_refused("https://murmel.example/device", false).has_value());
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://murmel.example/device"});
}

}  // namespace
}  // namespace murmel_app
