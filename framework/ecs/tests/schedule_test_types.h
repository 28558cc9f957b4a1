#pragma once
// Resources, fragments, set labels and a latch for the schedule tests.
#include <chrono>
#include <condition_variable>
#include <array>
#include <cstdint>
#include <string_view>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/timed_wait.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/schedule/label.h"

namespace test {

struct Counter {
  int value = 0;
};
struct A {
  int value = 0;
};
struct B {
  int value = 0;
};
struct C {
  int value = 0;
};
// Names a BatchSplit key.
struct Service {};

enum class SceneSet : std::uint8_t { Spawn, Animate, Propagate, Pick, Extract };
enum class OtherSet : std::uint8_t { First, Second };

// Counts down once per arrival; waits give up after a generous bound instead of hanging a run.
class Latch {
 public:
  explicit Latch(int count) : count_(count) {}
  void count_down() {
    const std::lock_guard lock(mutex_);
    if (--count_ <= 0) changed_.notify_all();
  }
  // True when the count reached zero within `limit`.
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return vesk::wait_for_saturating(changed_, lock, limit, [&] { return count_ <= 0; });
  }
  void arrive_and_wait() {
    count_down();
    (void)wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_;
};

// The order in which systems ran, from any thread.
class RunLog {
 public:
  void add(std::string entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() {
    const std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace test

template <>
struct vesk::TypeName<test::Counter> : vesk::NamedAs<"test::Counter"> {};
template <>
struct vesk::TypeName<test::A> : vesk::NamedAs<"test::A"> {};
template <>
struct vesk::TypeName<test::B> : vesk::NamedAs<"test::B"> {};
template <>
struct vesk::TypeName<test::C> : vesk::NamedAs<"test::C"> {};
template <>
struct vesk::TypeName<test::Service> : vesk::NamedAs<"test::Service"> {};
template <>
struct vesk::TypeName<test::SceneSet> : vesk::NamedAs<"test::SceneSet"> {};
template <>
struct vesk::TypeName<test::OtherSet> : vesk::NamedAs<"test::OtherSet"> {};

template <>
struct vesk_ecs::SetLabelNames<test::SceneSet> {
  static constexpr std::array<std::string_view, 5> names{"Spawn", "Animate", "Propagate", "Pick", "Extract"};
};
template <>
struct vesk_ecs::SetLabelNames<test::OtherSet> {
  static constexpr std::array<std::string_view, 2> names{"First", "Second"};
};
