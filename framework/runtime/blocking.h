#pragma once
// Blocking work awaited from a task:
//
//   auto sync = [&] { return file.sync(); };
//   auto synced = co_await vesk_runtime::run_blocking(handle, std::move(sync));
//
// The work runs on the runtime's blocking pool, so the workers keep serving timers and sockets
// while a file syncs or a database waits for its lock. It may borrow the calling task's data: the
// task waits for the work to end also when it is aborted meanwhile, and unwinds only then (the
// abort still ends the task, right after). When the pool does not take the work (the runtime is
// shutting down or gone), it runs on the calling thread instead, so it is never skipped.
#include "framework/runtime/runtime.h"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vesk_runtime {

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(Handle runtime, F work) {
  using T = std::invoke_result_t<F&>;
  auto shared = std::make_shared<F>(std::move(work));
  // The job owns a copy of the pointer, so that the work lives as long as the job does.
  auto job = runtime.spawn_blocking([shared]() -> T { return (*shared)(); });
  bool aborted = false;
  std::optional<std::expected<T, JoinError>> outcome;
  while (!outcome) {
    bool interrupted = false;
    try {
      auto joined = co_await job.join();
      outcome.emplace(std::move(joined));
    } catch (const boost::system::system_error&) {
      interrupted = true;
    }
    if (interrupted) {
      // The work may still borrow our data: wait it out first. A cancelled coroutine's next wait
      // would end at once, so the cancellation is cleared for that wait and thrown again after.
      aborted = true;
      co_await boost::asio::this_coro::reset_cancellation_state();
    }
  }
  if (aborted) throw boost::system::system_error(boost::asio::error::operation_aborted);
  if (!*outcome && outcome->error().is_panic()) throw std::runtime_error(to_string(outcome->error()));
  if (!*outcome) {
    // Refused (shutdown) before it ran: nothing of it has happened yet.
    if constexpr (std::is_void_v<T>) {
      (*shared)();
      co_return;
    } else {
      co_return (*shared)();
    }
  }
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    co_return std::move(**outcome);
  }
}

}  // namespace vesk_runtime
