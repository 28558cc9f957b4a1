#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "framework/app/product_root/tests/mount_fixture.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/loop_waker.h"
#include "framework/app/window_loop/tests/loop_fixture.h"
#include "framework/base/future.h"
#include "framework/ui/kit/kit_context.h"
#include "framework/ui/setup_work.h"
#include "framework/ui/signal.h"

namespace vesk_app {
namespace {

// A result that another thread hands over: the future keeps the waker of its last poll, and
// opening the gate wakes it, as work finishing on a worker thread does.
struct Gate {
  std::mutex mutex;
  std::optional<std::string> value;
  vesk::Waker waker;
  int polls = 0;

  void open(std::string result) {
    vesk::Waker to_wake;
    {
      std::lock_guard lock(mutex);
      value = std::move(result);
      to_wake = waker;
    }
    to_wake.wake();
  }
  int poll_count() {
    std::lock_guard lock(mutex);
    return polls;
  }
};

class GateFuture final : public vesk::Future<std::string> {
 public:
  explicit GateFuture(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  std::optional<std::string> poll(const vesk::Waker& waker) override {
    std::lock_guard lock(gate_->mutex);
    ++gate_->polls;
    if (gate_->value) return std::exchange(gate_->value, std::nullopt);
    gate_->waker = waker;
    return std::nullopt;
  }

 private:
  std::shared_ptr<Gate> gate_;
};

// A view that starts loading in its setup and shows what it has through a reactive element: the
// element's tracking closure reads the shown text, its builder names an element after it.
vesk_ui::Element loading_view(std::shared_ptr<Gate> gate) {
  return testing::owned_component("Loader", [gate] {
    const vesk_ui::Signal<std::string> shown(std::string("waiting"));
    vesk_ui::start_setup_work<std::string>("load", std::make_unique<GateFuture>(gate),
                                           [shown](std::string loaded) { shown.set("shown: " + loaded); });
    auto tracking = std::make_shared<const vesk_ui::kit::TrackingClosure>([shown] { (void)shown.get(); });
    auto builder = std::make_shared<const vesk_ui::kit::ElementBuilder>(
        [shown] { return vesk_ui::Element::with_name(shown.get_untracked()); });
    return testing::node("loader", vesk_ui::kit::element_with_handlers(std::move(tracking), std::move(builder)));
  });
}

bool shows(const vesk_ui::Element& element, std::string_view name) {
  if (element.name_text() == name) return true;
  for (const vesk_ui::Element& child : element.children) {
    if (shows(child, name)) return true;
  }
  return false;
}

bool window_shows(HostWindow& window, std::string_view name) {
  const std::optional<vesk_ui::Element>& root = window.product_root.ui_host.root_element;
  return root.has_value() && shows(*root, name);
}

// The main window has no native window yet, so nothing keeps it busy: it ticks at its idle pace
// unless something wakes it.
TEST(SetupWork, AViewsWorkIsPolledWhenWokenAndItsResultShowsInTheRunningLoop) {
  loop_testing::LoopFixture fixture;
  const LoopRegistrations registrations(fixture.app().proxy, fixture.app().command_queue);
  HostWindow& window = fixture.window(0);
  auto gate = std::make_shared<Gate>();
  window.product_root.root_element = loading_view(gate);
  const auto pass = [&] { about_to_wait(*fixture.loop, fixture.shell); };

  pass();
  ASSERT_TRUE(window.product_root.mounted);
  EXPECT_TRUE(window_shows(window, "waiting"));
  EXPECT_EQ(gate->poll_count(), 0) << "started by the mount, at the end of the tick";

  fixture.clock->advance(kBusyTickInterval);
  pass();
  EXPECT_EQ(gate->poll_count(), 1) << "started work is woken, and polled at the next busy tick";

  fixture.clock->advance(kBusyTickInterval);
  pass();
  EXPECT_EQ(gate->poll_count(), 1) << "pending work that no waker woke is left alone";

  const int wakes_before = fixture.shell.counting->wakes.load();
  std::thread([gate] { gate->open("42 entries"); }).join();
  EXPECT_EQ(fixture.shell.counting->wakes.load(), wakes_before + 1) << "the wake hook woke the loop";

  // Well before the idle tick: the woken work brings the window's tick forward.
  fixture.clock->advance(kBusyTickInterval);
  const std::size_t redraws_before = fixture.shell.redraws();
  pass();
  EXPECT_EQ(gate->poll_count(), 2);
  EXPECT_TRUE(window_shows(window, "shown: 42 entries"));
  EXPECT_FALSE(window_shows(window, "waiting"));
  EXPECT_EQ(fixture.shell.redraws(), redraws_before) << "no native window to redraw yet";
}

// Work whose waker fires from inside its own poll is polled again at the busy pace, not at every
// pass of the loop.
TEST(SetupWork, WorkThatWakesItselfIsPolledOncePerBusyTick) {
  class Restless final : public vesk::Future<int> {
   public:
    explicit Restless(std::shared_ptr<int> polls) : polls_(std::move(polls)) {}
    std::optional<int> poll(const vesk::Waker& waker) override {
      ++*polls_;
      waker.wake();
      return std::nullopt;
    }

   private:
    std::shared_ptr<int> polls_;
  };
  loop_testing::LoopFixture fixture;
  const LoopRegistrations registrations(fixture.app().proxy, fixture.app().command_queue);
  HostWindow& window = fixture.window(0);
  auto polls = std::make_shared<int>(0);
  window.product_root.root_element = testing::owned_component("Restless", [polls] {
    vesk_ui::start_setup_work<int>("restless", std::make_unique<Restless>(polls), [](int) {});
    return vesk_ui::Element::with_name("restless");
  });
  const auto pass = [&] { about_to_wait(*fixture.loop, fixture.shell); };
  pass();
  for (int tick = 1; tick <= 3; ++tick) {
    fixture.clock->advance(kBusyTickInterval);
    for (int woken_pass = 0; woken_pass < 5; ++woken_pass) pass();
    EXPECT_EQ(*polls, tick);
  }
}

TEST(SetupWorkDeathTest, WorkStartedOutsideASetupStopsWithWhatToDo) {
  EXPECT_DEATH(vesk_ui::start_setup_work<std::string>("stray", std::make_unique<GateFuture>(std::make_shared<Gate>()),
                                                     [](std::string) {}),
               "start work from a Component's setup");
}

}  // namespace
}  // namespace vesk_app
