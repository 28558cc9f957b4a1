/*
 * Drives the updater's shared state directly and reads back its phase and event log, with a manual
 * clock and no network. Errors, raw events and download progress all end up in the same bounded
 * log, so the tests judge them by copying that log and comparing its order and contents. Progress
 * passes through a reporter that thins out the calls before anything is logged. Most cases build a
 * new shared state, because leftover events would upset the exact comparisons.
 */
#include "framework/update/update_shared.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/update/download_progress.h"
#include "framework/update/tests/update_test_support.h"

namespace vesk_update {
namespace {

using vesk_update_testing::key_pair;
using vesk_update_testing::make_shared_state;
using vesk_update_testing::test_config;

// Copies the log while holding `state_mutex`, so callers can inspect the result without the lock
// even if other threads are still pushing events.
std::vector<UpdateEvent> events_of(UpdateShared& shared) {
  std::lock_guard lock(shared.state_mutex);
  return {shared.state.events.begin(), shared.state.events.end()};
}

TEST(UpdateStatusTest, EveryErrorIsLoggedAsFailedThenItsShownText) {
  using E = UpdateError;
  const std::vector<std::pair<UpdateError, std::string>> cases = {
      {E{E::Key{"public key must be 32 bytes"}}, "update key: public key must be 32 bytes"},
      {E{E::NotSigned{"a.pkg"}}, "a.pkg is not signed by this app's update key; it was not installed"},
      {E{E::Invalid{"a.pkg does not match its hash"}}, "a.pkg does not match its hash"},
      {E{E::NeedsFull{"bin/murmel differs"}}, "bin/murmel differs; the full package is needed"},
      {E{E::Feed{"missing field `version`"}}, "update feed: missing field `version`"},
      {E{E::Download{"http://h/u/feed.json: timed out"}}, "download failed: http://h/u/feed.json: timed out"},
      {E{E::Io{"/u/new: Permission denied", "apply"}}, "/u/new: Permission denied"},
      {E{E::Install{"/opt/Murmel: Read-only file system"}}, "install: /opt/Murmel: Read-only file system"},
  };
  // Ties the table to the variant: a new error kind without a row here stops the test before the
  // loop.
  ASSERT_EQ(cases.size(), std::variant_size_v<UpdateError::Kind>);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [error, shown] = cases[i];
    SCOPED_TRACE(shown);
    EXPECT_EQ(error.kind.index(), i);  // the table's order is the variants' order
    auto shared = make_shared_state(test_config(key_pair().public_key));
    report_update_error(*shared, error);
    // The whole log is compared, so the order counts: the phase change comes first, then the text,
    // and nothing else is added.
    EXPECT_EQ(events_of(*shared), (std::vector<UpdateEvent>{PhaseChanged{UpdatePhase::Failed}, ErrorText{shown}}));
    EXPECT_EQ(shared->state.phase, UpdatePhase::Failed);
    EXPECT_EQ(fmt::format("{}", error), shown);
  }
  // The operation label of an Io error never reaches the text.
  EXPECT_EQ(to_string(E{E::Io{"x", "from_running_app"}}), "x");
}

// A saved staged update is enough to start in `Ready`. The starting phase is not announced as an
// event, so the log is empty in both cases and a reader has to take the phase from the state
// itself.
TEST(UpdateStatusTest, InitialPhaseFollowsTheSavedState) {
  auto fresh = make_shared_state(test_config(key_pair().public_key));
  EXPECT_EQ(fresh->state.phase, UpdatePhase::Initial);
  EXPECT_TRUE(fresh->state.events.empty());

  Saved saved;
  saved.staged = Staged{"1.2.0", {}, ArtifactKind::bundle, "/s"};
  auto staged = make_shared_state(test_config(key_pair().public_key), saved);
  EXPECT_EQ(staged->state.phase, UpdatePhase::Ready);
  EXPECT_TRUE(staged->state.events.empty());
  EXPECT_EQ(staged->state.saved, saved);
  EXPECT_FALSE(staged->state.relaunch_after_install || staged->state.on_trial || staged->state.stop);
  // Pins the numeric value, so adding or moving a phase ahead of `Failed` breaks this line.
  EXPECT_EQ(static_cast<int>(UpdatePhase::Failed), 5);
}

TEST(UpdateStatusTest, LastInputAndNotifierComeFromTheirOwnRecords) {
  auto clock = std::make_shared<vesk::ManualClock>();
  const auto started = clock->now();
  UpdateShared shared(test_config(key_pair().public_key), {}, clock);
  // Before any input is recorded, the last input equals the clock's time at construction. The
  // manual clock moves only when advanced, so exact equality is fair here.
  EXPECT_EQ(shared.last_input(), started);
  clock->advance(std::chrono::seconds(5));
  shared.set_last_input(clock->now());
  EXPECT_EQ(shared.last_input(), started + std::chrono::seconds(5));

  // The notifier is null until one is set, so callers have to check it before calling through it.
  EXPECT_EQ(shared.notifier(), nullptr);
  int calls = 0;
  shared.set_notifier(std::make_shared<std::function<void()>>([&] { ++calls; }));
  (*shared.notifier())();
  EXPECT_EQ(calls, 1);
}

TEST(UpdateStatusTest, StatusLogKeepsTheLatestEvents) {
  auto shared = make_shared_state(test_config(key_pair().public_key));
  // Pushes ten events more than the log holds. The counts start at 1, so events 1 to 10 fall out
  // and 11 becomes the oldest left.
  for (std::uint64_t i = 1; i <= max_update_events + 10; ++i) push_update_event(*shared, DownloadProgress{i, 0});
  const auto events = events_of(*shared);
  ASSERT_EQ(events.size(), max_update_events);
  EXPECT_EQ(events.front(), UpdateEvent(DownloadProgress{11, 0}));
  EXPECT_EQ(events.back(), UpdateEvent(DownloadProgress{max_update_events + 10, 0}));
}

// Four threads with 100 reports each push 800 events, two per report. Interleaving makes their
// order unpredictable, so only the capped size and the final phase are checked.
TEST(UpdateStatusTest, ReportsFromSeveralThreadsKeepTheLogWhole) {
  auto shared = make_shared_state(test_config(key_pair().public_key));
  constexpr int kThreads = 4;
  constexpr int kReports = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < kReports; ++i) {
        report_update_error(*shared, UpdateError{UpdateError::Download{"u: gone"}});
        // Touches the last input and the notifier while reports are running, to mix these accesses
        // with the locked ones. Their values are not checked.
        shared->set_last_input(shared->clock->now());
        (void)shared->notifier();
      }
    });
  }
  // Joining first means no writer is left, which is why the phase can be read below without the
  // lock.
  for (auto& thread : threads) thread.join();
  const auto events = events_of(*shared);
  EXPECT_EQ(events.size(), max_update_events);
  EXPECT_EQ(shared->state.phase, UpdatePhase::Failed);
}

// `std::get` throws on any other kind of event, so this also checks that the log holds nothing but
// progress.
std::vector<std::uint64_t> reported(UpdateShared& shared) {
  std::vector<std::uint64_t> counts;
  for (const auto& event : events_of(shared)) counts.push_back(std::get<DownloadProgress>(event).received);
  return counts;
}

// The log drops its oldest entries when full, so these exact counts also rely on
// `max_update_events` being at least 125, the larger of the two runs.
TEST(UpdateStatusTest, ProgressIsReportedOncePerPercentAndAtTheEnd) {
  auto shared = make_shared_state(test_config(key_pair().public_key));
  DownloadProgressReporter reporter{true, 1000, 0, shared};
  for (std::uint64_t received = 1; received <= 1000; ++received) report_download_progress(reporter, received);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t at = 10; at <= 1000; at += 10) expected.push_back(at);
  EXPECT_EQ(reported(*shared), expected);
  EXPECT_EQ(std::get<DownloadProgress>(events_of(*shared).back()), (DownloadProgress{1000, 1000}));

  // A total that is not a multiple of a hundred still ends on the full length.
  auto odd = make_shared_state(test_config(key_pair().public_key));
  DownloadProgressReporter odd_reporter{true, 250, 0, odd};
  for (std::uint64_t received = 1; received <= 250; ++received) report_download_progress(odd_reporter, received);
  // One percent of 250 is 2.5, and the expected step is the whole number 2: reports at 2, 4 and so
  // on up to 250 make 125.
  EXPECT_EQ(reported(*odd).size(), 125u);  // every 2 bytes
  EXPECT_EQ(reported(*odd).back(), 250u);
}

TEST(UpdateStatusTest, UnknownTotalReportsEveryCallAndOffReportsNothing) {
  auto shared = make_shared_state(test_config(key_pair().public_key));
  // With a total of 0 there is no percentage to measure against, so each call gets through
  // whatever the gap, here 1 and then 5 bytes. The event carries the 0 on to its reader.
  DownloadProgressReporter unknown{true, 0, 0, shared};
  for (std::uint64_t received : {3u, 4u, 9u}) report_download_progress(unknown, received);
  EXPECT_EQ(reported(*shared), (std::vector<std::uint64_t>{3, 4, 9}));
  EXPECT_EQ(std::get<DownloadProgress>(events_of(*shared).back()).total, 0u);

  auto quiet = make_shared_state(test_config(key_pair().public_key));
  // With a total of 100 each byte is a full percent, so an enabled reporter would have something
  // to log on each call. The silence comes from the leading `false` alone.
  DownloadProgressReporter off{false, 100, 0, quiet};
  for (std::uint64_t received = 1; received <= 100; ++received) report_download_progress(off, received);
  EXPECT_TRUE(events_of(*quiet).empty());
}

}  // namespace
}  // namespace vesk_update
