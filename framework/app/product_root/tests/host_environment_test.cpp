/*
 * Checks how locale tags are parsed and joined, and how a change of the reduced motion setting
 * reaches the frame through a process-wide state and a waker. The locale slot and the motion state
 * outlive a single test, so the tests that touch them put them back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/product_root/host_locale.h"
#include "framework/app/product_root/reduced_motion.h"

namespace vesk_app {
namespace {

TEST(HostLocale, TagsParseIntoLanguageScriptRegionAndDirection) {
  struct Case {
    const char* tag;
    const char* language;
    const char* script;
    const char* region;
    bool right_to_left;
  };
  const std::vector<Case> cases = {
      {"en_US.UTF-8", "en", "", "ZZ", false}, {"zh-Hant-HK", "zh", "hant", "HK", false},
      {"es-419", "es", "", "419", false},     {"ar", "ar", "", "ZZ", true},
      {"sr-Latn", "sr", "latn", "ZZ", false}, {"az-Arab", "az", "arab", "ZZ", true},
      {"en-US-Latn", "en", "", "US", false},  {"", "und", "", "ZZ", false},
      {"--he__", "he", "", "ZZ", true},       {"EN-gb", "en", "", "GB", false},
  };
  // The table fixes these rules: `_` and `-` both separate, empty parts are skipped, and an
  // encoding suffix is dropped. Language and script come out in lower case and the region in upper
  // case. A script after the region is ignored, and a script can decide the direction, as Arab
  // does for `az`.
  for (const Case& c : cases) {
    const HostLocaleValue value = parse_locale_tag(c.tag);
    EXPECT_EQ(value.language, c.language) << c.tag;
    EXPECT_EQ(value.script, c.script) << c.tag;
    EXPECT_EQ(value.region, c.region) << c.tag;
    EXPECT_EQ(value.right_to_left, c.right_to_left) << c.tag;
    EXPECT_EQ(value.calendar, "iso8601") << c.tag;
    EXPECT_EQ(value.numbering_system, "latn") << c.tag;
  }
}

TEST(HostLocale, TheHostTagJoinsLanguageAndARealRegion) {
  EXPECT_EQ(host_locale_tag("en", "US"), "en-US");
  EXPECT_EQ(host_locale_tag("en", "ZZ"), "en");
  EXPECT_EQ(host_locale_tag("en", ""), "en");
  // Without a known language there is no tag at all, even when the region is real.
  EXPECT_EQ(host_locale_tag("und", "US"), "");
  EXPECT_EQ(host_locale_tag("", "US"), "");
}

TEST(HostLocale, TheSystemSlotStartsEmptyAndKeepsWhatIsSet) {
  EXPECT_FALSE(system_locale().has_value());
  set_system_locale("de-CH");
  EXPECT_EQ(system_locale(), "de-CH");
  set_system_locale(std::nullopt);
  EXPECT_FALSE(system_locale().has_value());
}

TEST(ReducedMotion, OnlyAChangeWakesTheWakerOnce) {
  reset_reduced_motion_state_for_test();
  std::atomic<int> wakes{0};
  // The waker holds a reference to the local counter, so it has to be cleared before the test
  // returns.
  set_reduced_motion_waker(vesk::Waker([&] { wakes.fetch_add(1); }));
  auto source = std::make_shared<InProcessReducedMotionSource>();
  observe_reduced_motion(source);
  // The first read moves "not yet read" to "off": a change.
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::Off);
  EXPECT_EQ(wakes.load(), 1);

  source->set(true);
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::On);
  EXPECT_EQ(wakes.load(), 2);
  source->set(true);  // no change, no wake
  EXPECT_EQ(wakes.load(), 2);
  source->set(false);
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::Off);
  EXPECT_EQ(wakes.load(), 3);

  clear_reduced_motion_waker();
  source->set(true);
  // The source still reports the change, but with the waker cleared the count stays at 3.
  EXPECT_EQ(wakes.load(), 3);
  reset_reduced_motion_state_for_test();
}

// The system reports changes on a thread of its own; the frame reads the byte on the main thread.
TEST(ReducedMotion, AChangeReportedOnAnotherThreadReachesTheMainThread) {
  reset_reduced_motion_state_for_test();
  std::atomic<int> wakes{0};
  set_reduced_motion_waker(vesk::Waker([&] { wakes.fetch_add(1); }));
  auto source = std::make_shared<InProcessReducedMotionSource>();
  observe_reduced_motion(source);
  std::thread system([&] { source->set(true); });
  // Joining first makes the change complete before the state is read, so the test needs no waiting
  // loop.
  system.join();
  EXPECT_EQ(reduced_motion_state(), ReducedMotionState::On);
  // One wake is the first read when observing began, the other is the change from the thread.
  EXPECT_EQ(wakes.load(), 2);
  clear_reduced_motion_waker();
  reset_reduced_motion_state_for_test();
}

}  // namespace
}  // namespace vesk_app
