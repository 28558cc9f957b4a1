/*
 * Feeds frame outcomes and clock readings into a PresentHealth record and checks when it yields a
 * report. Trouble starts with the first failed frame, is reported once it has lasted two whole
 * seconds, and ends with a presented frame, which yields a recovery if a stall was reported
 * before. The record holds the start time, the counters per kind and the last reported kind
 * between calls. The last test checks the text that reports put on stderr.
 */
#include "framework/app/host_window/present_health.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/base/clock.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

// These kinds double as indexes into the skipped counters, whose order is occluded, timeout,
// outdated, lost, zero_size.
constexpr std::uint8_t occluded = 0;
constexpr std::uint8_t outdated = 2;
constexpr std::uint8_t zero_size = 4;

TEST(PresentHealthTest, ShortTroubleGivesNoReportAndIsClearedByAPresentedFrame) {
  vesk::ManualClock clock;
  PresentHealth health;
  health.name = "main";
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(record_present_outcome(health, zero_size, clock.now()));
    clock.advance(150ms);  // the tenth frame lands at 1.35 s: one whole second, not more
  }
  EXPECT_EQ(health.skipped[zero_size], 10U);
  // No stall was reported during these 1.5 s, so the presented frame clears the record silently
  // instead of announcing a recovery.
  EXPECT_FALSE(record_present_outcome(health, presented_kind, clock.now()));
  EXPECT_FALSE(health.trouble_start);
  EXPECT_EQ(health.skipped, SkippedFrames{});
  EXPECT_EQ(health.current_kind, no_failure_kind);
  EXPECT_EQ(health.reported_kind, no_failure_kind);
}

TEST(PresentHealthTest, LongTroubleReportsEachNewKindOnceThenOneRecovery) {
  vesk::ManualClock clock;
  PresentHealth health;
  health.name = "overlay";
  std::vector<PresentHealthReport> reports;
  auto record = [&](std::uint8_t kind) {
    if (auto report = record_present_outcome(health, kind, clock.now())) reports.push_back(*report);
  };
  // 3 s of occluded frames, one every 100 ms: the first frame at 2 s reports.
  for (int i = 0; i <= 30; ++i) {
    // Frame i lands at i * 100 ms. Frame 20 is the 21st and lands at 2000 ms, which gives the 21
    // in the report; the ten frames after it have the same kind and add no report.
    record(occluded);
    if (i == 19) {
      EXPECT_TRUE(reports.empty()) << "no report before two whole seconds";
    }
    clock.advance(100ms);
  }
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0], PresentHealthReport(PresentStalled{"overlay", 2000, {21, 0, 0, 0, 0}, PresentFailure::Occluded}));
  EXPECT_EQ(health.skipped[occluded], 31U);

  // A new kind is reported at once and does not restart the time: 31 steps of 100 ms have passed
  // since the first occluded frame, hence 3100 ms with the older count kept.
  record(outdated);
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[1], PresentHealthReport(PresentStalled{"overlay", 3100, {31, 0, 1, 0, 0}, PresentFailure::Outdated}));

  clock.advance(400ms);
  record(presented_kind);
  ASSERT_EQ(reports.size(), 3U);
  EXPECT_EQ(reports[2], PresentHealthReport(PresentRecovered{"overlay", 3500, {31, 0, 1, 0, 0}}));
  EXPECT_EQ(health.name, "overlay");

  record(presented_kind);
  EXPECT_EQ(reports.size(), 3U) << "a second presented frame has nothing to recover from";
}

TEST(PresentHealthTest, CountersSaturateAndResetKeepsTheName) {
  vesk::ManualClock clock;
  PresentHealth health;
  health.name = "main";
  // The counter is already at its largest value, where a plain increment would wrap to 0.
  health.skipped[occluded] = std::numeric_limits<std::uint64_t>::max();
  record_present_outcome(health, occluded, clock.now());
  EXPECT_EQ(health.skipped[occluded], std::numeric_limits<std::uint64_t>::max());

  clock.advance(3s);
  // The stall is found by the clock alone, with no second frame recorded. A window that stops
  // producing frames can therefore still be reported.
  EXPECT_TRUE(check_present_stall(health, clock.now()));
  // Comes after a reported stall on purpose: if the reported kind survived the reset, the next
  // presented frame would yield a recovery.
  reset_present_health(health);
  EXPECT_EQ(health.name, "main");
  EXPECT_EQ(health.reported_kind, no_failure_kind);
  EXPECT_FALSE(record_present_outcome(health, presented_kind, clock.now())) << "a reset leaves nothing to recover";
}

// The rows also pin the JSON escaping of quotes in a window name, the order of the counters, the
// closing newline, and that an empty report writes nothing.
TEST(PresentHealthTest, ReportLinesAreWrittenByteForByte) {
  const struct {
    std::optional<PresentHealthReport> report;
    std::string line;
  } cases[] = {
      {PresentStalled{"main", 2500, {150, 0, 0, 0, 0}, PresentFailure::Occluded},
       "vesk: present health "
       R"({"stalled":{"window":"main","reason":"Occluded","for_ms":2500,)"
       R"("skipped":{"occluded":150,"timeout":0,"outdated":0,"lost":0,"zero_size":0}}})"
       "\n"},
      {PresentRecovered{"main", 4100, {150, 1, 2, 3, 4}},
       "vesk: present health "
       R"({"recovered":{"window":"main","for_ms":4100,)"
       R"("skipped":{"occluded":150,"timeout":1,"outdated":2,"lost":3,"zero_size":4}}})"
       "\n"},
      {PresentStalled{"say \"hi\"", 2000, {0, 0, 0, 0, 9}, PresentFailure::ZeroSize},
       "vesk: present health "
       R"({"stalled":{"window":"say \"hi\"","reason":"ZeroSize","for_ms":2000,)"
       R"("skipped":{"occluded":0,"timeout":0,"outdated":0,"lost":0,"zero_size":9}}})"
       "\n"},
      {std::nullopt, ""},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    report_present_health(c.report);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
}  // namespace vesk_app
