/*
 * Checks window fades in two parts: current_alpha, which computes an opacity from a fade record
 * and a time, and start_fade, which either sends the target opacity at once or stores a record in
 * the slot. The record has no start time until a first tick sets it, and its setter shares
 * ownership of the native window, so replacing or clearing the slot must release that window.
 */
#include "framework/app/host_window/window_fade.h"

#include <gtest/gtest.h>

#include "framework/app/shell/fake_shell.h"
#include "framework/base/clock.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<FakeShellWindow> fake_window() {
  return std::make_shared<FakeShellWindow>(std::make_shared<FakeShellState>(), 7, WindowRequest{});
}

TEST(WindowFadeTest, CurrentAlphaFollowsAStraightLineFromItsFirstTick) {
  vesk::ManualClock clock;
  const auto start = clock.now();
  // Fading out, the alpha after 50 of 200 ms is 1 - 50 / 200 = 0.75. The other fade climbs from
  // 0.5 to 1, so halfway it is at 0.5 + 0.5 * 0.5 = 0.75.
  const RunningFade fade_out{200ms, start, 1.0F, false, {}};
  const RunningFade reversed{200ms, start, 0.5F, true, {}};
  const struct {
    const RunningFade& fade;
    std::chrono::nanoseconds at;
    float alpha;
  } cases[] = {
      {fade_out, 0ms, 1.0F},   {fade_out, 50ms, 0.75F}, {fade_out, 200ms, 0.0F},
      {fade_out, 5s, 0.0F},    {fade_out, -1s, 1.0F},   // a clock reading before the start counts as no time
      {reversed, 100ms, 0.75F}, {reversed, 199ms, 0.5F + 0.995F * 0.5F},
      {reversed, 200ms, 1.0F},  // a reversed fade takes the whole duration from where it starts
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(current_alpha(c.fade, start + c.at), c.alpha) << c.at.count();
  }
  // Without a start time the alpha stays at its first value, however late the clock reads.
  const RunningFade not_started{200ms, std::nullopt, 0.3F, true, {}};
  EXPECT_FLOAT_EQ(current_alpha(not_started, start + 1s), 0.3F);
}

TEST(WindowFadeTest, StartFadeAppliesAtOnceOrRecordsTheFade) {
  const struct {
    std::chrono::nanoseconds duration;
    float from;
    bool fading_in;
    bool running;
    float alpha_sent;
  } cases[] = {
      {0ms, 0.0F, true, false, 1.0F},                      // zero duration: the target at once
      {200ms, 1.0F - kFadeAlphaEpsilon, true, false, 1.0F},  // already at the target within 2^-23
      {200ms, kFadeAlphaEpsilon, false, false, 0.0F},
      {200ms, 0.5F, false, true, 0.5F},  // a running fade first shows its start
      {200ms, 1.5F, false, true, 1.0F},  // clamped when sent
  };
  for (const auto& c : cases) {
    const auto window = fake_window();
    WindowFadeSlot fade;
    start_fade(fade, window, c.fading_in, c.duration, c.from);
    EXPECT_EQ(fade.has_value(), c.running) << c.from;
    EXPECT_FLOAT_EQ(window->opacity(), c.alpha_sent) << c.from;
    if (fade) {
      EXPECT_FALSE(fade->started_at);
      // The record keeps the value as given, 1.5 in the last row, although 1.0 was sent to the
      // window.
      EXPECT_FLOAT_EQ(fade->from_alpha, c.from);
    }
  }
}

TEST(WindowFadeTest, NoNativeWindowLeavesTheRecordAndAReplacedFadeReleasesItsSetter) {
  WindowFadeSlot fade = RunningFade{200ms, std::nullopt, 1.0F, false, {}};
  start_fade(fade, nullptr, true, 200ms, 0.0F);
  ASSERT_TRUE(fade);
  // The call asked for a fade in; false shows that the old record was not touched.
  EXPECT_FALSE(fade->fading_in);

  auto window = fake_window();
  const std::weak_ptr<FakeShellWindow> watch = window;
  start_fade(fade, window, true, 200ms, 0.0F);
  start_fade(fade, fake_window(), false, 0ms, 0.0F);
  // The test's own reference has to go first. After that the window lives on just if the replaced
  // fade's setter still holds it.
  window.reset();
  EXPECT_TRUE(watch.expired()) << "the replaced fade's setter still owns its window";
  EXPECT_FALSE(fade);
}

}  // namespace
}  // namespace vesk_app
