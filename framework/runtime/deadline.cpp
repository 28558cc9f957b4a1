#include "framework/runtime/deadline.h"

#include "framework/runtime/notify.h"

namespace vesk_runtime {

namespace asio = boost::asio;

std::string to_string(Elapsed) { return "deadline has elapsed"; }

namespace detail {

asio::awaitable<void> sleep_until_deadline(std::chrono::steady_clock::time_point deadline) {
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    // "Never": wait on a wake-up nobody sends, so only cancellation ends it.
    Notify never;
    co_await never.wait();
    co_return;
  }
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_at(deadline);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace detail

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace vesk_runtime
