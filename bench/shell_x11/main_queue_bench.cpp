// A main-queue round trip under the X11 loop against a plain condition-variable ping-pong.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/app/shell_x11/x11_shell.h"
#include "framework/testing/xvfb_server.h"

namespace {

void BM_MainQueueRoundTripUnderX11Loop(benchmark::State& state) {
  auto xvfb = vesk_testing::XvfbServer::start();
  if (!xvfb) {
    state.SkipWithError(xvfb.error().c_str());
    return;
  }
  auto opened = vesk_app::open_x11_event_loop((*xvfb)->display());
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  auto& loop = **opened;
  std::mutex mutex;
  std::condition_variable started;
  bool running = false;
  std::thread main_thread([&] {
    (void)loop.run([&](const vesk_app::ShellEvent& event, vesk_app::ShellEventLoop& target) {
      // The handler raises the flag from inside the running loop, so timing starts after thread
      // start-up and the loop's first turn. It fires again on later turns, where setting the flag
      // and notifying change nothing.
      if (std::holds_alternative<vesk_app::shell_event::AboutToWait>(event)) {
        target.set_control_flow(vesk_app::ControlFlow::wait());
        std::lock_guard lock(mutex);
        running = true;
        started.notify_all();
      }
    });
  });
  {
    std::unique_lock lock(mutex);
    started.wait(lock, [&] { return running; });
  }
  int value = 0;
  for (auto _ : state) {
    // The callable reads `value` by reference and its result is assigned back here, so each trip
    // depends on the one before it.
    value = loop.main_queue().run("bench", [&value] { return value + 1; });
    benchmark::DoNotOptimize(value);
  }
  // The exit request goes through the queue as well, so `run` in the other thread can return and
  // the join can finish. The join must come before the locals the handler captured go out of
  // scope.
  loop.main_queue().run("exit", [&loop] { loop.exit(); });
  main_thread.join();
  // Elapsed time over (iterations / 1e6): microseconds per call.
  state.counters["us_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Real time is needed because this thread spends much of a trip blocked, which its CPU time would
// leave out.
BENCHMARK(BM_MainQueueRoundTripUnderX11Loop)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable changed;
  int ball = 0;  // odd: the other thread's turn
  bool stop = false;
  std::thread other([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      // From ball 0, the timed thread makes it 1 and waits; this thread wakes, makes it 2 and
      // notifies, which ends that iteration. `stop` is part of the predicate because the ball
      // rests on an even number at the end.
      changed.wait(lock, [&] { return stop || ball % 2 == 1; });
      if (stop) return;
      ++ball;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    ++ball;
    changed.notify_all();
    changed.wait(lock, [&] { return ball % 2 == 0; });
  }
  {
    // Setting the flag under the mutex means the other thread can't test the predicate, miss the
    // change and then sleep through the notification.
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  other.join();
  // Elapsed time over (iterations / 1e6): microseconds per call.
  state.counters["us_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

}  // namespace
