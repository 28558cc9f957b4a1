// The application's side of the update client in the windowed run: the drawable-window count, the
// extension's launch notifier and the activity that holds off installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/update_test_support.h"
#include "main/update_setup.h"

namespace murmel_main {
namespace {

std::shared_ptr<vesk_update::UpdateShared> client_in(const std::filesystem::path& updates_dir) {
  auto config = vesk_update_testing::test_config(vesk_update_testing::key_pair().public_key);
  config.updates_dir = updates_dir;
  return vesk_update_testing::make_shared_state(std::move(config));
}

TEST(UpdateRunParts, WithoutAClientThereIsNothingToAdd) {
  const UpdateRunParts parts = update_run_parts(nullptr, {});
  EXPECT_FALSE(parts.extension);
  EXPECT_FALSE(parts.adapter);
}

TEST(UpdateLifecycleAdapter, TheIdleInstallWaitsOnTheLoopsDrawableCount) {
  vesk_testing::ScratchDir dir;
  const auto client = client_in(dir.path());
  const UpdateRunParts parts = update_run_parts(client, {});
  UpdateLifecycleAdapter& adapter = *parts.adapter;
  // Two windows drawn, one of them then covered by another application's window, then uncovered,
  // then both hidden: the count the worker reads follows each report.
  for (const std::uint64_t drawable : {2u, 1u, 2u, 0u}) {
    adapter.drawable_windows_changed(drawable);
    EXPECT_EQ(client->visible_windows.load(), drawable);
  }
}

TEST(UpdateLaunchExtension, TheFlagIsRaisedEachTimeAndItsArrivalLoggedOnce) {
  vesk_testing::ScratchDir dir;
  const auto client = client_in(dir.path());
  std::vector<std::string> lines;
  const UpdateRunParts parts = update_run_parts(client, [&](std::string_view line) { lines.emplace_back(line); });
  parts.extension->launched({});
  const auto notifier = client->notifier();
  ASSERT_TRUE(notifier) << "the launch hook stores the application's notifier";
  EXPECT_FALSE(parts.extension->update_flag()->load());
  (*notifier)();
  EXPECT_TRUE(parts.extension->update_flag()->load());
  parts.extension->update_flag()->store(false);
  (*notifier)();
  EXPECT_TRUE(parts.extension->update_flag()->load());
  EXPECT_EQ(lines, std::vector<std::string>{std::string(kUpdateReadyLine)});
}

TEST(UpdateHoldingActivity, EveryActivityTokenHoldsOffInstallsUntilItsRelease) {
  vesk_testing::ScratchDir dir;
  const auto client = client_in(dir.path());
  auto counter = murmel_app::ActivityCounter::create();
  UpdateHoldingActivity activity(counter, vesk_update::hold_updates(client));
  auto first = activity.begin_activity();
  {
    auto second = activity.begin_activity();
    EXPECT_EQ(client->activity_holds.load(), 2u);
    EXPECT_EQ(counter->live_tokens(), 2u);
  }
  EXPECT_EQ(client->activity_holds.load(), 1u);
  first.reset();
  EXPECT_EQ(client->activity_holds.load(), 0u);
  EXPECT_EQ(counter->live_tokens(), 0u);

  // Without a client the tokens still count the service's activity.
  UpdateHoldingActivity inert(counter, vesk_update::hold_updates(nullptr));
  auto token = inert.begin_activity();
  EXPECT_EQ(counter->live_tokens(), 1u);
}

}  // namespace
}  // namespace murmel_main
