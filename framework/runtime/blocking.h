#pragma once
// Blocking work awaited from a task:
//
//   auto sync = [&] { return file.sync(); };
//   auto synced = co_await vesk_runtime::run_blocking(handle, std::move(sync));
//
// The work runs on the runtime's blocking pool, so the reactor keeps serving timers and sockets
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

namespace detail {

// Awaits `work` on one of the runtime's pools: the shared body of run_blocking and run_compute.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_on_pool(Handle runtime, WorkPool pool, F work) {
  using T = std::invoke_result_t<F&>;
  // Every co_await of a cancelled coroutine would throw at once; the waits below must not.
  const bool throwing = co_await boost::asio::this_coro::throw_if_cancelled();
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  auto shared = std::make_shared<F>(std::move(work));
  // The job owns a copy of the pointer, so that the work lives as long as the job does.
  auto run = [shared]() -> T { return (*shared)(); };
  auto job = pool == WorkPool::Compute ? runtime.spawn_compute(std::move(run)) : runtime.spawn_blocking(std::move(run));
  // Waits that do not throw: the task must not unwind while the work may still use its data.
  bool aborted = false;
  while (!job.is_finished()) {
    const bool woken = co_await job.finished_notify().wait_or_aborted();
    if (!woken) {
      // A cancelled coroutine's next wait would end at once: clear the cancellation for the
      // rest of the wait, and throw it again after.
      aborted = true;
      co_await boost::asio::this_coro::reset_cancellation_state();
    }
  }
  // An abort that came while no wait was installed is only recorded in the cancellation state.
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (cancellation.cancelled() != boost::asio::cancellation_type::none) aborted = true;
  co_await boost::asio::this_coro::throw_if_cancelled(throwing);
  std::optional<std::expected<T, JoinError>> outcome(job.take_finished());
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

}  // namespace detail

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(Handle runtime, F work) {
  return detail::run_on_pool(std::move(runtime), detail::WorkPool::Blocking, std::move(work));
}

}  // namespace vesk_runtime
