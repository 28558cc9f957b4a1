#pragma once
// The main-queue rule: native window calls run on the loop's main thread. On that thread an
// operation runs directly (so there is no self-deadlock); from any other thread it is posted to
// the running loop, which is woken, and the caller waits until the main thread has run it. An
// operation that did not complete, or a call from another thread while no loop runs (nothing could
// ever serve it), is a programming error: the program stops with a message naming the operation.
// A caller must not hold a lock the main thread may need.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace vesk_app {

class MainQueue {
 public:
  // Records the calling thread as the main thread.
  void mark_main_thread();
  bool on_main_thread() const;

  // The loop, on its thread before its first iteration: marks that thread as the main thread and
  // starts serving other threads; `wake` (callable from any thread) makes the loop call `drain`.
  void begin_serving(std::function<void()> wake);
  // The loop, when it stops: later calls from other threads stop the program, and operations still
  // queued never complete (their callers stop it).
  void end_serving();
  // The loop, on the main thread: runs every queued operation.
  void drain();

  template <class Operation>
  std::invoke_result_t<Operation&> run(std::string_view operation, Operation&& op) {
    using Result = std::invoke_result_t<Operation&>;
    if (on_main_thread()) return op();
    if constexpr (std::is_void_v<Result>) {
      post_and_wait(operation, [&op] { op(); });
    } else {
      std::optional<Result> slot;
      post_and_wait(operation, [&op, &slot] { slot.emplace(op()); });
      if (!slot) stop(operation, "did not complete");
      return std::move(*slot);
    }
  }

 private:
  struct Pending {
    std::function<void()> op;
    bool done = false;
    bool dropped = false;
  };

  void post_and_wait(std::string_view operation, std::function<void()> op);
  [[noreturn]] static void stop(std::string_view operation, std::string_view why);

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<std::thread::id> main_thread_;
  std::function<void()> wake_;
  bool serving_ = false;
  std::deque<std::shared_ptr<Pending>> queue_;
};

}  // namespace vesk_app
