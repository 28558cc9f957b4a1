// The runtime's thread-locals at thread exit: what is still held is released in an order that
// lets its cleanups run, and a member touched after its teardown stops the program, except where
// doing nothing is the rule.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "framework/ui/factory_build.h"
#include "framework/ui/owner.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;

// Built before the runtime's members on a fresh thread, so destroyed after them.
struct AtThreadExit {
  std::function<void()> action;
  ~AtThreadExit() {
    if (action) action();
  }
};
thread_local AtThreadExit at_thread_exit;

void on_fresh_thread(std::function<void()> body) {
  std::thread thread(std::move(body));
  thread.join();
}

TEST(RuntimeTeardown, ScopesLeftCurrentAreReleasedAndTheirEffectsEnded) {
  std::atomic<int> cleanups = 0;
  on_fresh_thread([&] {
    using namespace vesk_ui_probe;
    auto s = source(0);
    // Left current on purpose: the thread exits with it installed.
    set_current_owner(OwnerScope{create_scope(OwnerKind::Scope)});
    effect([&, s] {
      s->get();
      on_cleanup([&] { ++cleanups; });
      effect([&] { on_cleanup([&] { ++cleanups; }); });
    });
    // And a callback deferred to a build that never ends.
    push_factory_build();
    defer_to_factory_build_end([&] { ++cleanups; });
  });
  // Dropping the scope ends its effects (their child scopes run their cleanups); the deferred
  // callback is dropped uncalled.
  EXPECT_EQ(cleanups.load(), 2);
}

TEST(RuntimeTeardown, OperationsThatDoNothingAfterTeardown) {
  std::atomic<bool> checked = false;
  on_fresh_thread([&] {
    at_thread_exit.action = [&] {
      end_factory_build();
      checked = !current_factory_frame().has_value();
    };
    push_factory_build();
    current_owner();
  });
  EXPECT_TRUE(checked.load());
}

TEST(RuntimeTeardownDeathTest, TouchingAMemberAfterTeardownStops) {
  EXPECT_DEATH(on_fresh_thread([] {
                 at_thread_exit.action = [] { current_owner(); };
                 current_owner();
               }),
               "cannot access a Thread Local Storage value during or after destruction");
}

}  // namespace
